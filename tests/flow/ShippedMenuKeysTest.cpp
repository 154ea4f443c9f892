// The game's own boxes and menus answered from the keyboard, through whole frames in a hidden
// window, the pointer resting where the player left it: Enter takes the answer each shows ringed
// (the clear box's "No", the options menu's close box, the level select's Go, the fail menu's
// retry, the victory menu's go once it shows) and Esc the cancel (the clear box's "No", the
// options menu's close box, the fail menu's way to the level select); the game's log tells each
// answer. Only the screen with the input shows a ring or a lit button, and the builder and the
// battle, which ring nothing, take Enter on no button under the pointer. The options menu's
// buttons and boxes light under the pointer and darken while pressed.
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoShipBuilder.h"
#include "base/Format.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoLevelSelectMenu.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "platform/LoopRequests.h"
#include "platform/Window.h"
#include "render/WoGraphical.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiCheckBox.h"
#include "ui/CoUiDispatch.h"
#include "ui/CoUiTarget.h"

#include "support/LogRecorder.h"
#include "support/ShippedGameTest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kAlpha = "/levels/spLevels/production/01_jungle/01_alpha/level";
// The builder's left bar at (120, 540): its clear button 58 right of it and 490 below, its menu
// button 58 left; the clear box in the screen's middle, its "No" 150 right and 70 below.
const Vec2 kClear(178, 1030), kMenu(62, 1030), kNo(1110, 610);
// The builder's Go! and its bar's tabs (58 either side of the bar, 500 above it) and the pea gun's
// tray slot; the battle's Stop and Fast forward; the level select's Menu.
const Vec2 kGo(1780, 70), kTabStructure(62, 40), kTabGun(178, 40), kPeaGunSlot(65, 150);
const Vec2 kStop(1400, 70), kFastForward(1740, 70), kLevelSelectMenu(190, 70);

class ShippedMenuKeysTest : public ShippedGameTest {
protected:
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            mainLoop().runFrame();
    }
    // A frame with the pointer at that point of the screen all through it, its think included
    // (the hidden window's own pointer stays where it is): what lights under it. The mouse's
    // presses and releases queued before it land there.
    static void frameAt(const Vec2& p)
    {
        CoGame::tick();
        pumpMessages();
        pollInput();
        mousePosition = p;
        simulateAndRender(mainLoop().fixedFrameTime);
        onPointerMove(p);
    }
    // A key pressed in one frame and let go in the next: 13 Enter, 27 Esc.
    static void key(int code)
    {
        onKeyDown(code);
        frames(1);
        onKeyUp(code);
        frames(1);
    }
    // A key pressed in one frame and let go in the next, the pointer on that point of the screen
    // as the key goes down and up (the hidden window's own pointer stays where it is).
    static void keyAt(int code, const Vec2& p)
    {
        onPointerMove(p);
        onKeyDown(code);
        frames(1);
        onPointerMove(p);
        onKeyUp(code);
        frames(1);
    }
    // The level a key asks for, on its press or its release (each request taken back before the
    // next frame carries it out, so the screen stays); "" for none.
    static std::string levelAskedBy(int code)
    {
        std::string asked;
        for (bool down : {true, false}) {
            (down ? onKeyDown : onKeyUp)(code);
            frames(1);
            asked += game()->m_nextLevel;
            game()->m_nextLevel.clear();
        }
        return asked;
    }
    // A click at a point of the screen, the pointer left there.
    static void click(const Vec2& p)
    {
        onPointerMove(p);
        onMouseDown(1);
        frames(1);
        onPointerMove(p);
        onMouseUp(1);
        frames(1);
    }
    // The first level, straight into building as after a retry.
    static void buildFirstLevel()
    {
        g_skipIntro = true;
        game()->startLevel(0, true);
        // Once the level asked for is loaded: the level before may have had its builder too.
        for (int i = 0; i < 10 && (!game()->m_nextLevel.empty() || !g_currentEnv->findGoWithComponent("shipBuilder")); ++i)
            frames(1);
        g_skipIntro = false;
    }
    static CoBuilderLeftBar* bar()
    {
        return componentOf<CoBuilderLeftBar>(g_currentEnv->findGoWithComponent(CoBuilderLeftBar::elementName()));
    }
    static bool boxOpen() { return bar() && bar()->m_clearConfirm && !bar()->m_clearConfirm->isDestroyed(); }
    // The screen that has the input: the owner of the focus group on top.
    static GameObject* topScreen()
    {
        InputFocusGroup* group = InputFocusGroup::current();
        return group ? dynamic_cast<GameObject*>(group->owner()) : nullptr;
    }
    // The answer Enter takes: marked so, with its ringed look.
    static void expectRinged(GameObject* answer)
    {
        ASSERT_NE(answer, nullptr);
        EXPECT_TRUE(componentOf<CoUiTarget>(answer)->m_focused) << answer->templName();
        EXPECT_TRUE(componentOf<CoAnimator>(answer)->m_hasAnim("focused")) << answer->templName();
    }
    // The look a widget shows: the animation it plays, "" for its art's first frame (the look it
    // asked for is not in its art, as "idle" of most).
    static std::string look(GameObject* widget)
    {
        auto* animator = componentOf<CoAnimator>(widget);
        AnimPlayParams* playing = animator ? animator->m_currentRequest() : nullptr;
        return playing ? playing->name : std::string();
    }
    // A click with the pointer held at that point of the screen all through it.
    static void clickAt(const Vec2& p)
    {
        onPointerMove(p);
        onMouseDown(1);
        frameAt(p);
        onPointerMove(p);
        onMouseUp(1);
        frameAt(p);
    }
    // A point of the screen on a piece of the player's ship in the builder, clear of the builder's
    // controls: the first such from the top.
    static bool pointOnShip(Vec2& out)
    {
        CoShipBuilder* builder = CoShipBuilder::find(g_currentEnv.get());
        GameObject* hud = builder ? builder->m_owner->findChild("hud") : nullptr;
        auto* dispatch = componentOf<CoUiDispatch>(hud);
        if (!dispatch || !builder->m_ship)
            return false;
        WoGraphical* ui = g_currentEnv->getWoGraphical("ui");
        WoGraphical* world = g_currentEnv->getWoGraphical("default");
        for (float y = 100; y < 1080; y += 4)
            for (float x = 300; x < 1900; x += 4) {
                const Vec2 p(x, y);
                GameObject* picked = world->pick(CoBuilderSelectable::elementName(), ui->toSpace("default", p));
                GameObject* piece = picked ? picked->findAncestorWithComponent("piece") : nullptr;
                if (piece && piece->findAncestorWithComponent("ship") == builder->m_ship.get() &&
                    dispatch->targetAt(p) == builder->buildSpace()) {
                    out = p;
                    return true;
                }
            }
        return false;
    }
    // Whether the log holds the line.
    static bool logged(const LogRecorder& log, const std::string& text)
    {
        const std::vector<std::string> texts = log.texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// The clear box holds the builder until it is answered, by Enter, Esc or a click on "No", each of
// which keeps the ship; the options menu opened from the bar closes on Enter.
TEST_F(ShippedMenuKeysTest, TheClearBoxAndTheBuildersOptionsMenu)
{
    buildFirstLevel();
    ASSERT_NE(bar(), nullptr);
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    const size_t pieces = ship->m_children.size();
    const std::string box = "/templs/ui/builderHud/clearConfirm";
    const struct {
        const char* way;
        std::function<void()> answer;
        const char* how;
    } ways[] = {
        {"Enter", [] { key(13); }, "key"},
        {"Esc", [] { key(27); }, "cancel"},
        {"a click on No", [] { click(kNo); }, "click"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        LogRecorder ui("ui");
        click(kClear);
        ASSERT_TRUE(boxOpen());
        EXPECT_TRUE(logged(ui, box + " open: keys take buttonNo, cancel takes buttonNo"));
        expectRinged(bar()->m_clearConfirm->findDescendant("buttonNo"));
        // The bar under it answers nothing: no second box, no options menu.
        StrongPtr<GameObject> first = bar()->m_clearConfirm;
        EXPECT_EQ(topScreen(), first.get());
        click(kClear);
        click(kMenu);
        EXPECT_EQ(bar()->m_clearConfirm, first);
        EXPECT_EQ(topScreen(), first.get());
        w.answer();
        EXPECT_FALSE(boxOpen());
        EXPECT_TRUE(logged(ui, box + ": buttonNo taken by " + w.how)) << ::testing::PrintToString(ui.texts());
        EXPECT_TRUE(logged(ui, box + " closed"));
        EXPECT_TRUE(game()->m_nextLevel.empty());
        EXPECT_EQ(ship->m_children.size(), pieces);
    }

    // The bar answers again: its menu, closed by Enter, its close box ringed.
    LogRecorder ui("ui");
    GameObject* hud = topScreen();
    click(kMenu);
    StrongPtr<GameObject> options(topScreen());
    ASSERT_TRUE(options && options != hud);
    EXPECT_TRUE(options->hasComponent("optionsMenu"));
    expectRinged(options->findChild("buttonClose"));
    {
        // Each of its buttons and boxes lights under the pointer and darkens while pressed, the
        // close box in its ring; a press slid off takes nothing and leaves it at rest.
        const Vec2 panel(1260, 870);
        const struct {
            const char* name;
            Vec2 at;
            std::vector<std::string> looks;
        } widgets[] = {
            {"buttonExitLevel", {960, 570}, {"", "hover", "depressed"}},
            {"buttonCredits", {960, 660}, {"", "hover", "depressed"}},
            {"buttonQuit", {960, 750}, {"", "hover", "depressed"}},
            {"buttonClose", {1290, 210}, {"focused", "focusedHover", "focusedDepressed"}},
            {"checkBoxMuteSound", {760, 290}, {"", "hover", "depressed"}},
            {"checkBoxMuteMusic", {760, 370}, {"", "hover", "depressed"}},
            {"checkBoxFullscreen", {760, 450}, {"", "hover", "depressed"}},
        };
        // What a click would change: the credits open under the menu, a box's tick.
        auto state = [&] {
            std::vector<size_t> out{options->m_children.size()};
            for (const char* box : {"checkBoxMuteSound", "checkBoxMuteMusic", "checkBoxFullscreen"})
                if (auto* check = componentOf<CoUiCheckBox>(options->findChild(box)))
                    out.push_back(check->isChecked() ? 1 : 0);
            return out;
        };
        const std::vector<size_t> before = state();
        ASSERT_EQ(before.size(), 4u);
        for (const auto& w : widgets) {
            SCOPED_TRACE(w.name);
            GameObject* widget = options->findChild(w.name);
            ASSERT_NE(widget, nullptr);
            std::vector<std::string> seen;
            frameAt(panel);
            seen.push_back(look(widget));
            frameAt(w.at);
            seen.push_back(look(widget));
            onMouseDown(1);
            frameAt(w.at);
            seen.push_back(look(widget));
            EXPECT_EQ(seen, w.looks);
            frameAt(panel);
            EXPECT_EQ(look(widget), w.looks[0]) << "held with the pointer off it";
            onMouseUp(1);
            frameAt(panel);
            EXPECT_EQ(look(widget), w.looks[0]);
            EXPECT_EQ(topScreen(), options.get());
            EXPECT_TRUE(game()->m_nextLevel.empty());
        }
        EXPECT_EQ(state(), before) << "the credits opened, or a box changed";
    }
    key(13);
    EXPECT_TRUE(options->isDestroyed());
    EXPECT_EQ(topScreen(), hud);
    // Esc takes the close box too, once.
    click(kMenu);
    StrongPtr<GameObject> again(topScreen());
    ASSERT_TRUE(again && again != hud);
    key(27);
    EXPECT_TRUE(again->isDestroyed());
    EXPECT_EQ(topScreen(), hud);
    const std::string menu = "/swf/ui/options/options", off = " released off it: nothing taken";
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{menu + " open: keys take buttonClose, cancel takes buttonClose",
                                                    menu + ": buttonExitLevel" + off, menu + ": buttonCredits" + off,
                                                    menu + ": buttonQuit" + off, menu + ": buttonClose" + off,
                                                    menu + ": checkBoxMuteSound" + off, menu + ": checkBoxMuteMusic" + off,
                                                    menu + ": checkBoxFullscreen" + off,
                                                    menu + ": buttonClose taken by key", menu + " closed",
                                                    menu + " open: keys take buttonClose, cancel takes buttonClose",
                                                    menu + ": buttonClose taken by cancel", menu + " closed"}));
    EXPECT_TRUE(game()->m_nextLevel.empty());
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// On the level select Enter starts the level at the bottom of the wheel, whatever the pointer is
// over. After a lost battle Esc goes to the level select and Enter tries again; after a won one
// Enter passes over the go button until it shows, then takes it into the closing dialogue.
TEST_F(ShippedMenuKeysTest, TheLevelSelectAndTheBattleMenus)
{
    // Started once, so the level select follows the start screen and the level no cutscene.
    buildFirstLevel();
    game()->gotoLevelSelect(false);
    frames(1);
    ASSERT_NE(topScreen(), nullptr);
    ASSERT_EQ(topScreen()->templName(), "levelSelectMenu");
    {
        LogRecorder ui("ui");
        // The pointer on the Menu button, which a click presses and Enter does not.
        onPointerMove(Vec2(190, 70));
        EXPECT_EQ(levelAskedBy(13), kAlpha);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{"/levels/levelSelectMenu/levelSelectMenu: buttonGo taken by key"}));
        EXPECT_EQ(topScreen()->templName(), "levelSelectMenu");
    }
    {
        // The options menu over it: one ring, its close box's; the level select's Go rings again
        // once the menu is gone.
        GameObject* levelSelect = topScreen();
        CoUiTarget* go = componentOf<CoUiTarget>(levelSelect->findDescendant("buttonGo"));
        ASSERT_NE(go, nullptr);
        EXPECT_TRUE(go->m_focused);
        // Menu, which opens the menu, lies under the pointer all the while: it shows at rest
        // under the menu and lights again once the menu is gone.
        GameObject* menu = levelSelect->findDescendant("buttonMenu");
        ASSERT_NE(menu, nullptr);
        frameAt(kLevelSelectMenu);
        EXPECT_EQ(look(menu), "hover");
        onMouseDown(1);
        frameAt(kLevelSelectMenu);
        onMouseUp(1);
        frameAt(kLevelSelectMenu);
        StrongPtr<GameObject> options(topScreen());
        ASSERT_TRUE(options && options->hasComponent("optionsMenu"));
        expectRinged(options->findChild("buttonClose"));
        EXPECT_FALSE(go->m_focused);
        frameAt(kLevelSelectMenu);
        EXPECT_FALSE(componentOf<CoUiTarget>(menu)->m_hovered);
        EXPECT_EQ(look(menu), "idle");
        onKeyDown(27);
        frameAt(kLevelSelectMenu);
        onKeyUp(27);
        frameAt(kLevelSelectMenu);
        EXPECT_TRUE(options->isDestroyed());
        EXPECT_TRUE(go->m_focused);
        EXPECT_TRUE(componentOf<CoUiTarget>(menu)->m_hovered);
        EXPECT_EQ(look(menu), "hover");
        EXPECT_TRUE(game()->m_nextLevel.empty());
    }

    buildFirstLevel();
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    logic->m_battleOver = true;
    logic->m_loserTeam = 0;
    const struct {
        int key;
        const char* taken;
        std::string next;
    } lost[] = {{27, "buttonQuit taken by cancel", "/levels/levelSelectMenu"}, {13, "buttonRetry taken by key", kAlpha}};
    for (const auto& l : lost) {
        SCOPED_TRACE(l.taken);
        LogRecorder ui("ui");
        logic->endBattle(false);
        StrongPtr<GameObject> menu(topScreen());
        ASSERT_TRUE(menu && menu->templName() == "menu");
        expectRinged(menu->findDescendant("buttonRetry"));
        EXPECT_EQ(levelAskedBy(l.key), l.next);
        EXPECT_TRUE(logged(ui, "/templs/pauseMenus/fail/menu: " + std::string(l.taken))) << ::testing::PrintToString(ui.texts());
        menu->kill();
    }
    g_skipIntro = false;

    // One recorder: a second would take the log from the first.
    LogRecorder log;
    auto talks = [&] {
        for (const std::string& line : log.lines())
            if (line.starts_with("director: text will = "))
                return true;
        return false;
    };
    logic->endBattle(true);
    StrongPtr<GameObject> menu(topScreen());
    ASSERT_TRUE(menu && menu->templName() == "menu");
    GameObject* go = menu->findChild("buttonGo");
    expectRinged(go);
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->isActiveInTree());
    // Held, Enter shows the whole menu at once; its press, before the button showed, took nothing.
    key(13);
    EXPECT_TRUE(go->isActiveInTree());
    EXPECT_FALSE(log.contains("ui: /templs/pauseMenus/victory/menu: buttonGo taken by key"));
    EXPECT_FALSE(talks());
    key(13);
    EXPECT_TRUE(log.contains("ui: /templs/pauseMenus/victory/menu: buttonGo taken by key")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(talks()) << ::testing::PrintToString(log.lines());
    // The dialogue has the input now: the panel under it shows no ring.
    frames(1);
    EXPECT_NE(topScreen(), menu.get());
    EXPECT_FALSE(componentOf<CoUiTarget>(go)->m_focused);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// The builder and the battle ring nothing: Enter, their mouse button for the pieces on the build
// space, presses no button under the pointer. With the pointer on Go!, Clear, Menu, a tab or a
// tray slot the builder stays as it is (no battle, no box, no menu, no piece taken from the tray,
// also while Enter is held there); in battle on Stop it restarts nothing and on Fast forward runs
// nothing fast. On the sky Enter still reaches the grab tool, and the mouse presses every button.
TEST_F(ShippedMenuKeysTest, EnterTakesNoButtonOfTheBuilderOrTheBattleUnderThePointer)
{
    buildFirstLevel();
    ASSERT_NE(bar(), nullptr);
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    const size_t pieces = ship->m_children.size();
    GameObject* builderHud = topScreen();
    ASSERT_TRUE(builderHud && builderHud->hasComponent("uiDispatch"));
    auto* builder = componentOf<CoShipBuilder>(g_currentEnv->findGoWithComponent("shipBuilder"));
    ASSERT_NE(builder, nullptr);
    GameObject* tabGun = bar()->m_owner->findDescendant("tabGun");
    ASSERT_NE(tabGun, nullptr);
    auto unchanged = [&](const char* where) {
        SCOPED_TRACE(where);
        EXPECT_FALSE(CoDirector::isBuildOver(g_currentEnv.get()));
        EXPECT_FALSE(boxOpen());
        EXPECT_EQ(topScreen(), builderHud);
        EXPECT_TRUE(game()->m_nextLevel.empty());
        EXPECT_TRUE(componentOf<CoUiButton>(tabGun)->m_selected);
        EXPECT_EQ(ship->m_children.size(), pieces);
        EXPECT_EQ(builder->getSelected(), nullptr);
    };
    const struct {
        const char* name;
        Vec2 at;
    } builderButtons[] = {{"Go!", kGo}, {"Clear", kClear}, {"Menu", kMenu}, {"the structure tab", kTabStructure},
                          {"the gun tab", kTabGun}, {"the pea gun's slot", kPeaGunSlot}};
    for (const auto& b : builderButtons) {
        keyAt(13, b.at);
        frames(2);
        unchanged(b.name);
    }
    // Held on the slot.
    onPointerMove(kPeaGunSlot);
    onKeyDown(13);
    frames(3);
    unchanged("Enter held on the pea gun's slot");
    onPointerMove(kPeaGunSlot);
    onKeyUp(13);
    frames(2);
    unchanged("Enter let go on the pea gun's slot");
    {
        LogRecorder btg("btg");
        keyAt(13, Vec2(1000, 300));
        EXPECT_TRUE(btg.contains("btg: target 0")) << ::testing::PrintToString(btg.lines());
        unchanged("the sky");
    }

    // The battle, from a click on Go!.
    click(kGo);
    for (int i = 0; i < 10 && !CoDirector::isBuildOver(g_currentEnv.get()); ++i)
        frames(1);
    ASSERT_TRUE(CoDirector::isBuildOver(g_currentEnv.get()));
    frames(2);
    GameObject* battleHud = topScreen();
    ASSERT_TRUE(battleHud && battleHud->findDescendant("buttonStopBattle"));
    keyAt(13, kStop);
    frames(2);
    EXPECT_TRUE(game()->m_nextLevel.empty()) << game()->m_nextLevel;
    onPointerMove(kFastForward);
    onKeyDown(13);
    frames(2);
    EXPECT_FALSE(g_fastForwardGo) << "Enter on Fast forward runs the battle fast";
    onPointerMove(kFastForward);
    onKeyUp(13);
    frames(1);
    EXPECT_EQ(topScreen(), battleHud);
    EXPECT_TRUE(game()->m_nextLevel.empty());
    // The mouse presses them as ever: Stop goes back to building.
    click(kStop);
    EXPECT_FALSE(game()->m_nextLevel.empty());
    game()->m_nextLevel.clear();
    g_skipIntro = false;
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// A box or menu over a screen has the pointer: the screen under it answers none of it, and what
// the pointer held on it when the box opened ends as a drag cut short. Under the builder's options
// menu and its clear box a middle-button drag moves no view, a wheel notch zooms none, a click on
// a piece of the ship selects nothing, and a piece the right button was turning when the box
// opened goes back where it was and turns no more, neither under the box nor once it is answered.
// Under the victory menu a middle-button drag takes no hold of the battle's camera; under the
// level select's options menu the wheel, turned by an arrow key held as the menu opened, stops.
TEST_F(ShippedMenuKeysTest, AScreenUnderABoxOrMenuAnswersNothingOfThePointer)
{
    buildFirstLevel();
    frames(5);
    CoShipBuilder* builder = CoShipBuilder::find(g_currentEnv.get());
    ASSERT_NE(builder, nullptr);
    GameObject* ship = builder->m_ship.get();
    ASSERT_NE(ship, nullptr);
    CoCamera* camera = CoCamera::find(g_currentEnv.get());
    ASSERT_NE(camera, nullptr);
    GameObject* hud = topScreen();
    Vec2 piece;
    ASSERT_TRUE(pointOnShip(piece));
    const Vec2 sky(1500, 300);
    // What the pointer could change: the view, where each piece stands and how it is turned, the
    // grab tool's hold.
    auto builderNow = [&] {
        std::vector<float> out{camera->m_current.x0, camera->m_current.y0, camera->m_current.x1, camera->m_current.y1};
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        for (GameObject* p : pieces) {
            const Mat3 m = p->getPlacement()->parallaxedTransform();
            out.insert(out.end(), {m.m[0], m.m[1], m.m[6], m.m[7]});
        }
        auto* grab = componentOf<CoBuilderToolGrab>(builder->getTool());
        out.push_back(grab ? float(grab->m_state) : -1.0f);
        return out;
    };
    auto expectSame = [](const std::vector<float>& was, const std::vector<float>& now, const char* when) {
        ASSERT_EQ(was.size(), now.size()) << when;
        std::string moved;
        for (size_t i = 0; i < was.size(); ++i)
            if (std::fabs(was[i] - now[i]) > 0.01f)
                moved += formatString(" value %d was %g, is %g;", int(i), was[i], now[i]);
        EXPECT_TRUE(moved.empty()) << when << " (the view's corners, then each piece's turn and place, then the "
                                   << "grab tool's state):" << moved;
    };
    const struct {
        const char* name;
        Vec2 opener;
    } covers[] = {{"the options menu", kMenu}, {"the clear box", kClear}};
    const struct {
        const char* name;
        // Held before the box opens; given under it, then let go.
        std::function<void()> held;
        std::function<void()> under;
    } inputs[] = {
        {"a middle-button drag", nullptr,
         [&] {
             onPointerMove(sky);
             onMouseDown(2);
             for (int i = 0; i <= 10; ++i)
                 frameAt(sky + Vec2(-30.0f * float(i), 15.0f * float(i)));
             onMouseUp(2);
             frameAt(sky);
         }},
        {"a wheel notch in and one out", nullptr,
         [&] {
             for (int button : {4, 5}) {
                 onPointerMove(sky);
                 onMouseDown(button);
                 onMouseUp(button);
                 frameAt(sky);
             }
         }},
        {"a click on a piece of the ship", nullptr, [&] { clickAt(piece); }},
        {"a piece turned by the right button as the box opened",
         [&] {
             onPointerMove(piece);
             onMouseDown(3);
             frameAt(piece);
             ASSERT_EQ(componentOf<CoBuilderToolGrab>(builder->getTool())->m_state, CoBuilderToolGrab::kRotating);
         },
         [&] {
             for (int i = 1; i <= 10; ++i)
                 frameAt(piece + Vec2(40.0f * float(i), -50.0f * float(i)));
             onMouseUp(3);
             frameAt(sky);
         }},
    };
    for (const auto& c : covers)
        for (const auto& in : inputs) {
            SCOPED_TRACE(std::string(in.name) + " under " + c.name);
            builder->select(nullptr);
            frameAt(sky);
            const std::vector<float> was = builderNow();
            if (in.held)
                in.held();
            GameObject* selected = builder->getSelected();
            clickAt(c.opener);
            StrongPtr<GameObject> cover(topScreen());
            ASSERT_TRUE(cover && cover.get() != hud);
            in.under();
            EXPECT_EQ(topScreen(), cover.get());
            expectSame(was, builderNow(), "under the box");
            EXPECT_EQ(builder->getSelected(), selected);
            key(27);
            ASSERT_TRUE(cover->isDestroyed());
            frameAt(sky);
            frameAt(sky + Vec2(200, 100));
            expectSame(was, builderNow(), "once it is answered");
        }

    // The battle won, its menu up.
    click(kGo);
    for (int i = 0; i < 10 && !CoDirector::isBuildOver(g_currentEnv.get()); ++i)
        frames(1);
    ASSERT_TRUE(CoDirector::isBuildOver(g_currentEnv.get()));
    frames(70);
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    logic->m_battleOver = true;
    logic->m_loserTeam = 1;
    logic->endBattle(true);
    StrongPtr<GameObject> victory(topScreen());
    ASSERT_TRUE(victory && victory->templName() == "menu");
    for (int i = 0; i < 70; ++i)
        frameAt(sky);
    ASSERT_FALSE(camera->m_userMoving);
    onPointerMove(sky);
    onMouseDown(2);
    for (int i = 0; i <= 10; ++i) {
        frameAt(sky + Vec2(-30.0f * float(i), 15.0f * float(i)));
        EXPECT_FALSE(camera->m_userMoving) << "a drag under the victory menu holds the camera, frame " << i;
    }
    onMouseUp(2);
    frameAt(sky);
    EXPECT_EQ(topScreen(), victory.get());

    // The level select with three levels open, the right arrow held as its options menu opens.
    game()->gotoLevelSelect(false);
    for (int i = 0; i < 10 && !(topScreen() && topScreen()->templName() == "levelSelectMenu"); ++i)
        frames(1);
    ASSERT_TRUE(topScreen() && topScreen()->templName() == "levelSelectMenu");
    GameObject* levelSelect = topScreen();
    auto* wheel = componentOf<CoLevelSelectMenu>(levelSelect);
    ASSERT_NE(wheel, nullptr);
    wheel->m_maxLevel = 2;
    wheel->m_position = wheel->m_target = 0;
    frameAt(sky);
    onKeyDown(275);
    frameAt(sky);
    EXPECT_EQ(wheel->m_target, 1.0f);
    clickAt(kLevelSelectMenu);
    StrongPtr<GameObject> options(topScreen());
    ASSERT_TRUE(options && options->hasComponent("optionsMenu"));
    for (int i = 0; i < 60; ++i)
        frameAt(sky);
    EXPECT_EQ(wheel->m_target, 1.0f) << "the wheel turned on under the menu";
    onKeyUp(275);
    frameAt(sky);
    key(27);
    ASSERT_TRUE(options->isDestroyed());
    for (int i = 0; i < 60; ++i)
        frameAt(sky);
    EXPECT_EQ(wheel->m_target, 1.0f) << "the wheel turned on once the menu was gone";
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
