#include "core/GameObject.h"
#include "os/Events.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "platform/LoopRequests.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "render/CoSpriteRender.h"
#include "support/LogRecorder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the handlers saw, in call order: "action+" for a press, "action-" for a release.
struct Recorder {
    std::vector<std::string> calls;
    InputButtonHandler::Callback on(const std::string& action)
    {
        return [this, action](bool pressed) { calls.push_back(action + (pressed ? "+" : "-")); };
    }
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(os::eventsInit());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        initInput();
        mouseButtons = 0;
        inputQueue.clear();
        owner = new GameObject();
    }
    void TearDown() override
    {
        // Kill every owner so the focus stack and the handler lists let go of them.
        for (auto& g : focusStack())
            if (g->m_owner)
                static_cast<GameObject*>(g->m_owner.get())->kill();
        InputFocusGroup::current();
        globalInputHandlers().clear();
        inputQueue.clear();
    }

    static void pushKey(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, bool repeat = false)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scan;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    }
    static void pushButton(Uint32 type, Uint8 button)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        SDL_PushEvent(&e);
    }
    static void pushWheel(int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        SDL_PushEvent(&e);
    }
    // One frame's input: the window's events, then the poll.
    static void frame()
    {
        pumpMessages();
        pollInput();
    }

    StrongPtr<GameObject> owner;
    Recorder rec;
};

// The window's close box and a quit request from the system (a signal) both end the game after
// the frame, each logged with its cause, so that a game that ends unasked is told apart from one
// that crashed.
TEST_F(InputTest, TheGameSaysWhyItEnds)
{
    const struct {
        Uint32 type;
        Uint8 windowEvent;
        const char* logged;
    } cases[] = {
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, "window: closed: the game ends"},
        {SDL_QUIT, 0, "window: quit requested by the system: the game ends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        LogRecorder log("window");
        SDL_Event e{};
        e.type = c.type;
        e.window.event = c.windowEvent;
        SDL_PushEvent(&e);
        // Said once however many requests come.
        SDL_PushEvent(&e);
        frame();
        EXPECT_TRUE(quitRequested);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{c.logged}));
        quitRequested = false;
    }
}

TEST_F(InputTest, OneKeySendsEveryActionItIsBoundTo)
{
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(owner.get()));
    StrongPtr<InputButtonHandler> select(new InputButtonHandler("buildSelect", group.get(), owner.get(), rec.on("buildSelect"), false));
    StrongPtr<InputButtonHandler> jump(new InputButtonHandler("villageJump", group.get(), owner.get(), rec.on("villageJump"), false));
    StrongPtr<InputButtonHandler> fire(new InputButtonHandler("fire", group.get(), owner.get(), rec.on("fire"), false));

    pushKey(SDL_KEYDOWN, SDLK_j, SDL_SCANCODE_J);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"buildSelect+", "villageJump+", "fire+"}));
    EXPECT_TRUE(inputButton("fire"));
    EXPECT_TRUE(inputButton("villageJump"));
    EXPECT_FALSE(inputButton("buildCancel"));
    EXPECT_EQ(getKeyStates()[106], 1);

    rec.calls.clear();
    pushKey(SDL_KEYDOWN, SDLK_j, SDL_SCANCODE_J, true); // auto-repeat: dropped
    pushKey(SDL_KEYUP, SDLK_j, SDL_SCANCODE_J);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"buildSelect-", "villageJump-", "fire-"}));
    EXPECT_FALSE(inputButton("fire"));
}

// A tap between two frames (a touch screen's, or a quick click) is a press the frame reads held,
// and a release the next frame reads; its events are both delivered in the first.
TEST_F(InputTest, APressReleasedBeforeThePollReadsHeldForThatPollOnly)
{
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(owner.get()));
    StrongPtr<InputButtonHandler> fire(new InputButtonHandler("fire", group.get(), owner.get(), rec.on("fire"), false));
    const std::function<void(Uint32)> taps[] = {
        [](Uint32 type) { pushKey(type, SDLK_j, SDL_SCANCODE_J); },
        [](Uint32 type) { pushButton(type, SDL_BUTTON_LEFT); },
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the J key" : "the left button");
        rec.calls.clear();
        taps[i](i == 0 ? SDL_KEYDOWN : SDL_MOUSEBUTTONDOWN);
        taps[i](i == 0 ? SDL_KEYUP : SDL_MOUSEBUTTONUP);
        frame();
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"fire+", "fire-"}));
        EXPECT_TRUE(inputButton("fire"));
        EXPECT_EQ(getKeyStates()[106], 0);
        EXPECT_EQ(mouseButtons, 0);
        frame();
        EXPECT_FALSE(inputButton("fire"));
        EXPECT_EQ(rec.calls.size(), 2u);
    }
}

// The pointer moves, presses, moves on and a key is pressed, all between two frames: each handler
// call reads the pointer where its event happened, not where the frame finds it. The log tells
// each press and release the game got, in their order, a button's with where the game saw the
// pointer.
TEST_F(InputTest, EachQueuedCallReadsThePointerOfItsEvent)
{
    LogRecorder log("input");
    const ViewportRect saved = viewportRect;
    viewportRect = ViewportRect{0, 0, float(kDesignWidth), float(kDesignHeight)};
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(owner.get()));
    std::vector<Vec2> seen;
    StrongPtr<InputButtonHandler> select(new InputButtonHandler(
        "buildSelect", group.get(), owner.get(), [&](bool) { seen.push_back(inputMouse()); }, false));
    auto pointerEvent = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    };
    pointerEvent(SDL_MOUSEMOTION, 100, 200);
    pointerEvent(SDL_MOUSEBUTTONDOWN, 100, 200);
    pointerEvent(SDL_MOUSEBUTTONUP, 300, 400);
    pointerEvent(SDL_MOUSEMOTION, 500, 600);
    pushKey(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    frame();
    ASSERT_EQ(seen.size(), 3u);
    const Vec2 expected[] = {Vec2(100, 200), Vec2(300, 400), Vec2(500, 600)};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LT(length(seen[i] - expected[i]), 1e-3f) << i;
    // Out of the handlers, the pointer is the frame's.
    EXPECT_EQ(inputMouse(), cursorPos());
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"button 1 down at 100 200", "button 1 up at 300 400", "key 13 down"}));

    // Without a mouse event since the last poll, a press reads the pointer that poll read.
    seen.clear();
    mousePosition = Vec2(7, 8);
    pushKey(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
    frame();
    EXPECT_EQ(seen, (std::vector<Vec2>{Vec2(7, 8)}));
    viewportRect = saved;
}

// Each call also knows whether a key or a mouse button made its event (a key takes a screen's
// focus where the mouse clicks at the pointer).
TEST_F(InputTest, MouseButtonsAndKeysShareAnAction)
{
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(owner.get()));
    StrongPtr<InputButtonHandler> fire(new InputButtonHandler("fire", group.get(), owner.get(), rec.on("fire"), false));
    StrongPtr<InputButtonHandler> pan(new InputButtonHandler("mousePan", group.get(), owner.get(), rec.on("mousePan"), false));
    std::vector<bool> byKey;
    StrongPtr<InputButtonHandler> source(
        new InputButtonHandler("fire", group.get(), owner.get(), [&](bool) { byKey.push_back(inputByKey()); }, false));

    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    pushKey(SDL_KEYDOWN, SDLK_j, SDL_SCANCODE_J);
    frame();
    EXPECT_TRUE(inputButton("fire"));
    EXPECT_EQ(mouseCaptureCount(), 1);

    // Releasing one of the two sends a release, yet the action is still held by the other.
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    frame();
    EXPECT_TRUE(inputButton("fire"));
    EXPECT_EQ(mouseCaptureCount(), 0);
    pushKey(SDL_KEYUP, SDLK_j, SDL_SCANCODE_J);
    frame();
    EXPECT_FALSE(inputButton("fire"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"fire+", "fire+", "fire-", "fire-"}));
    EXPECT_EQ(byKey, (std::vector<bool>{false, true, false, true}));
    EXPECT_FALSE(inputByKey());

    // "mousePan" has no key: only the middle button holds it.
    rec.calls.clear();
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    frame();
    EXPECT_TRUE(inputButton("mousePan"));
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE);
    frame();
    EXPECT_FALSE(inputButton("mousePan"));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"mousePan+", "mousePan-"}));
}

TEST_F(InputTest, AWheelNotchIsAPressAndARelease)
{
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(owner.get()));
    StrongPtr<InputButtonHandler> in(new InputButtonHandler("cameraZoomIn", group.get(), owner.get(), rec.on("in"), false));
    StrongPtr<InputButtonHandler> out(new InputButtonHandler("cameraZoomOut", group.get(), owner.get(), rec.on("out"), false));
    pushWheel(1);
    pushWheel(-1);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"in+", "in-", "out+", "out-"}));
    EXPECT_EQ(mouseButtons, 0);
    EXPECT_EQ(mouseCaptureCount(), 0);
    EXPECT_FALSE(inputButton("cameraZoomIn"));
}

TEST_F(InputTest, CaptureLastsUntilTheLastButtonIsReleased)
{
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    frame();
    EXPECT_EQ(mouseCaptureCount(), 1);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    frame();
    EXPECT_EQ(mouseCaptureCount(), 0);
}

TEST_F(InputTest, WithoutAFocusGroupKeysChangeStateButQueueNothing)
{
    StrongPtr<InputButtonHandler> global(new InputButtonHandler("fire", nullptr, owner.get(), rec.on("fire"), false));
    pushKey(SDL_KEYDOWN, SDLK_j, SDL_SCANCODE_J);
    frame();
    EXPECT_TRUE(inputButton("fire"));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_FALSE(inputButton("noSuchAction"));
    pushKey(SDL_KEYUP, SDLK_j, SDL_SCANCODE_J);
    frame();
}

TEST_F(InputTest, PressOnlyHandlersAndInactiveOwners)
{
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(owner.get()));
    StrongPtr<GameObject> child(new GameObject());
    owner->addChild(child.get());
    child->m_parent = owner.get();
    StrongPtr<InputButtonHandler> once(new InputButtonHandler("buildSelect", group.get(), owner.get(), rec.on("once"), true));
    StrongPtr<InputButtonHandler> quiet(new InputButtonHandler("buildSelect", group.get(), child.get(), rec.on("child"), false));

    pushKey(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    pushKey(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"once+", "child+", "child-"}));

    // An inactive parent silences the child's handler; the events are lost, not postponed.
    rec.calls.clear();
    owner->setActive(false);
    pushKey(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    frame();
    owner->setActive(true);
    frame();
    EXPECT_TRUE(rec.calls.empty());
    pushKey(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
    frame();
}

TEST_F(InputTest, OnlyTheTopGroupAndTheGlobalHandlersHearEvents)
{
    StrongPtr<GameObject> menuOwner(new GameObject());
    StrongPtr<GameObject> deadOwner(new GameObject());
    StrongPtr<InputFocusGroup> game(new InputFocusGroup(owner.get()));
    StrongPtr<InputFocusGroup> dead(new InputFocusGroup(deadOwner.get()));
    StrongPtr<InputFocusGroup> menu(new InputFocusGroup(menuOwner.get()));
    StrongPtr<InputButtonHandler> a(new InputButtonHandler("buildCancel", game.get(), owner.get(), rec.on("game"), false));
    StrongPtr<InputButtonHandler> b(new InputButtonHandler("buildCancel", dead.get(), deadOwner.get(), rec.on("dead"), false));
    StrongPtr<InputButtonHandler> c(new InputButtonHandler("buildCancel", menu.get(), menuOwner.get(), rec.on("menu"), false));
    StrongPtr<InputButtonHandler> g(new InputButtonHandler("buildCancel", nullptr, owner.get(), rec.on("global"), false));

    // A dead group under the live top stays where it is.
    deadOwner->kill();
    EXPECT_EQ(InputFocusGroup::current(), menu.get());
    EXPECT_EQ(focusStack().size(), 3u);
    EXPECT_TRUE(menu->hasFocus());
    EXPECT_FALSE(game->hasFocus());

    pushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"menu+", "global+"}));

    // Once the menu's owner dies, the dead group below is popped too and the game has the focus.
    rec.calls.clear();
    menuOwner->kill();
    pushKey(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"game-", "global-"}));
    EXPECT_EQ(focusStack().size(), 1u);
    EXPECT_TRUE(game->hasFocus());
}

// When a level is put down its objects are all killed: the groups, handlers and cursor objects
// they left anywhere in the lists go, and their owners with them, while who has the focus stays.
TEST_F(InputTest, ReleasingDeadOwnersLetsGoOfThemWhereverTheyStand)
{
    StrongPtr<GameObject> menuOwner(new GameObject());
    StrongPtr<InputFocusGroup> game(new InputFocusGroup(owner.get()));
    WeakPtr<GameObject> oldScreen, oldDebugKey, oldCursor;
    {
        StrongPtr<GameObject> screen(new GameObject()), debugKey(new GameObject()), cursor(new GameObject());
        oldScreen = WeakPtr<GameObject>(screen.get());
        oldDebugKey = WeakPtr<GameObject>(debugKey.get());
        oldCursor = WeakPtr<GameObject>(cursor.get());
        // Each is held only by the lists: a group and its handler, a handler without a group for an
        // action nobody presses, a cursor object.
        StrongPtr<InputFocusGroup> group(new InputFocusGroup(screen.get()));
        new InputButtonHandler("buildCancel", group.get(), screen.get(), rec.on("old"), false);
        new InputButtonHandler("cheatRealLevelSelect", nullptr, debugKey.get(), rec.on("old"), false);
        pushCursorGo(cursor.get());
        for (GameObject* g : {screen.get(), debugKey.get(), cursor.get()})
            g->kill();
    }
    StrongPtr<InputFocusGroup> menu(new InputFocusGroup(menuOwner.get()));
    StrongPtr<InputButtonHandler> m(new InputButtonHandler("buildCancel", menu.get(), menuOwner.get(), rec.on("menu"), false));
    StrongPtr<InputButtonHandler> g(new InputButtonHandler("buildCancel", nullptr, owner.get(), rec.on("global"), false));
    ASSERT_EQ(focusStack().size(), 3u);
    ASSERT_TRUE(oldScreen.get() && oldDebugKey.get() && oldCursor.get());

    releaseDeadInputOwners();
    EXPECT_EQ(focusStack().size(), 2u);
    EXPECT_EQ(oldScreen.get(), nullptr);
    EXPECT_EQ(oldDebugKey.get(), nullptr);
    EXPECT_EQ(oldCursor.get(), nullptr);
    EXPECT_EQ(globalInputHandlers().count("cheatRealLevelSelect"), 0u);
    EXPECT_TRUE(menu->hasFocus());
    pushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"menu+", "global+"}));
    pushKey(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X);
    frame();
}

TEST_F(InputTest, DeadHandlersAreDroppedByTheNextEventOfTheirAction)
{
    StrongPtr<GameObject> other(new GameObject());
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(owner.get()));
    StrongPtr<InputButtonHandler> gone(new InputButtonHandler("cameraCycle", group.get(), other.get(), rec.on("gone"), false));
    StrongPtr<InputButtonHandler> cut(new InputButtonHandler("cameraCycle", group.get(), owner.get(), rec.on("cut"), false));
    StrongPtr<InputButtonHandler> stays(new InputButtonHandler("cameraCycle", group.get(), owner.get(), rec.on("stays"), false));
    other->kill();
    cut->disconnect();
    EXPECT_TRUE(gone->isDead());
    EXPECT_TRUE(cut->isDead());
    EXPECT_EQ(group->m_handlers["cameraCycle"].size(), 3u);
    pushKey(SDL_KEYDOWN, SDLK_TAB, SDL_SCANCODE_TAB);
    pushKey(SDL_KEYUP, SDLK_TAB, SDL_SCANCODE_TAB);
    frame();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"stays+", "stays-"}));
    EXPECT_EQ(group->m_handlers["cameraCycle"].size(), 1u);
}

TEST_F(InputTest, TheLastActiveCursorObjectIsTheActiveOne)
{
    StrongPtr<GameObject> first(new GameObject());
    StrongPtr<GameObject> second(new GameObject());
    pushCursorGo(first.get());
    pushCursorGo(second.get());
    EXPECT_EQ(activeCursorGo(), second.get());
    second->setActive(false);
    EXPECT_EQ(activeCursorGo(), first.get());
    second->setActive(true);
    second->kill();
    EXPECT_EQ(activeCursorGo(), first.get());
    EXPECT_EQ(cursorGos().size(), 1u);
    first->kill();
    EXPECT_EQ(activeCursorGo(), nullptr);
    EXPECT_FALSE(hasCursorGo());
}

} // namespace

namespace {

TEST_F(InputTest, ACursorObjectsOwnSpriteIsHidden)
{
    // Only the system pointer is shown: the object's sprite is scaled to nothing, tint or not.
    StrongPtr<GameObject> plain(new GameObject());
    StrongPtr<GameObject> tinted(new GameObject());
    StrongPtr<GameObject> bare(new GameObject());
    for (GameObject* g : {plain.get(), tinted.get()})
        g->addComponent("spriteRender", StrongPtr<Component>(new CoSpriteRender()));
    auto sprite = [](GameObject* g) { return static_cast<CoSpriteRender*>(g->m_components.at("spriteRender").get()); };
    sprite(tinted.get())->m_colorScale = Vec4{0.5f, 0.25f, 1, 0.75f};
    sprite(tinted.get())->m_colorAdd = Vec4{0.1f, 0, 0, 0};
    for (GameObject* g : {plain.get(), tinted.get(), bare.get()})
        pushCursorGo(g);
    EXPECT_EQ(sprite(plain.get())->m_colorScale, (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(sprite(tinted.get())->m_colorScale, (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(sprite(tinted.get())->m_colorAdd, (Vec4{0.1f, 0, 0, 0}));
    EXPECT_EQ(activeCursorGo(), bare.get());
    for (GameObject* g : {plain.get(), tinted.get(), bare.get()})
        g->kill();
    EXPECT_EQ(activeCursorGo(), nullptr);
}

} // namespace
