#include "os/Events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct KeyCase {
    SDL_Keycode sym;
    SDL_Scancode scan;
    int code;
};

TEST(OsKeys, TranslatesToTheGameKeyCodes)
{
    const KeyCase cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 97},
        {SDLK_z, SDL_SCANCODE_Z, 122},
        {'A', SDL_SCANCODE_A, 97}, // upper case folds to lower
        {SDLK_1, SDL_SCANCODE_1, 49},
        {SDLK_0, SDL_SCANCODE_0, 48},
        {SDLK_AMPERSAND, SDL_SCANCODE_1, 49}, // a layout that prints & on the 1 key
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_TAB, SDL_SCANCODE_TAB, 9},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 127},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 96},
        {SDLK_CARET, SDL_SCANCODE_GRAVE, 94}, // printable keys keep their character
        {0x40000000 | 0x1234, SDL_SCANCODE_GRAVE, 96}, // an unprintable key left of 1 is backquote
        {SDLK_UP, SDL_SCANCODE_UP, 273},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 274},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 275},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 276},
        {SDLK_END, SDL_SCANCODE_END, 279},
        {SDLK_F1, SDL_SCANCODE_F1, 282},
        {SDLK_F9, SDL_SCANCODE_F9, 290},
        {SDLK_F12, SDL_SCANCODE_F12, 293},
        {SDLK_F15, SDL_SCANCODE_F15, 296},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 256},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 270},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 303},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 304},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 305},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 306},
        {SDLK_LALT, SDL_SCANCODE_LALT, 308},
        {SDLK_RALT, SDL_SCANCODE_RALT, 308}, // both alt keys are the left one
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 311},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 316},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(os::translateKey(c.sym, c.scan), c.code) << "keycode " << c.sym;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, int repeat)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scan;
    e.key.repeat = Uint8(repeat);
    return e;
}

TEST(OsEvents, KeysCarryCodeAndRepeat)
{
    os::Event down = os::translateEvent(keyEvent(SDL_KEYDOWN, SDLK_j, SDL_SCANCODE_J, 0));
    EXPECT_EQ(down.type, os::EventType::KeyDown);
    EXPECT_EQ(down.key, 106);
    EXPECT_FALSE(down.repeat);
    os::Event again = os::translateEvent(keyEvent(SDL_KEYDOWN, SDLK_j, SDL_SCANCODE_J, 1));
    EXPECT_TRUE(again.repeat);
    os::Event up = os::translateEvent(keyEvent(SDL_KEYUP, SDLK_j, SDL_SCANCODE_J, 0));
    EXPECT_EQ(up.type, os::EventType::KeyUp);
    EXPECT_EQ(up.key, 106);
}

TEST(OsEvents, MouseButtonsAndWheel)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    os::Event right = os::translateEvent(e);
    EXPECT_EQ(right.type, os::EventType::MouseDown);
    EXPECT_EQ(right.button, 3);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_MIDDLE;
    EXPECT_EQ(os::translateEvent(e).type, os::EventType::MouseUp);
    EXPECT_EQ(os::translateEvent(e).button, 2);
    e.button.button = SDL_BUTTON_X1; // no meaning to the game
    EXPECT_EQ(os::translateEvent(e).type, os::EventType::None);

    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 1;
    w.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    EXPECT_EQ(os::translateEvent(w).type, os::EventType::Wheel);
    EXPECT_EQ(os::translateEvent(w).button, 4); // away from the user
    w.wheel.y = -2;
    EXPECT_EQ(os::translateEvent(w).button, 5);
    w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED; // natural scrolling reports the other sign
    EXPECT_EQ(os::translateEvent(w).button, 4);
    w.wheel.y = 0; // a sideways scroll
    EXPECT_EQ(os::translateEvent(w).type, os::EventType::None);
}

TEST(OsEvents, CloseAndQuit)
{
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_EQ(os::translateEvent(q).type, os::EventType::Quit);
    SDL_Event c{};
    c.type = SDL_WINDOWEVENT;
    c.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(os::translateEvent(c).type, os::EventType::Close);
}

TEST(OsEvents, PollSkipsEventsWithoutMeaning)
{
    ASSERT_TRUE(os::eventsInit());
    SDL_Event other{};
    other.type = SDL_USEREVENT;
    SDL_PushEvent(&other);
    SDL_Event key = keyEvent(SDL_KEYDOWN, SDLK_F12, SDL_SCANCODE_F12, 0);
    SDL_PushEvent(&key);
    os::Event out;
    ASSERT_TRUE(os::pollEvent(out));
    EXPECT_EQ(out.type, os::EventType::KeyDown);
    EXPECT_EQ(out.key, 293);
    EXPECT_FALSE(os::pollEvent(out));
}


// ---- After a box ----

// The window system as the test has it: the buttons SDL holds, the real ones, the pointer.
os::PointerState g_pointer;
os::PointerState testPointer()
{
    return g_pointer;
}

// Each event the game would get, in words.
std::string told(const os::Event& e)
{
    switch (e.type) {
    case os::EventType::KeyDown:
        return "key " + std::to_string(e.key) + " down";
    case os::EventType::KeyUp:
        return "key " + std::to_string(e.key) + " up";
    case os::EventType::MouseDown:
    case os::EventType::MouseUp:
        return "button " + std::to_string(e.button) + (e.type == os::EventType::MouseDown ? " down" : " up") + " at " +
               std::to_string(e.x) + " " + std::to_string(e.y) + (e.onBox ? " on the box" : "");
    case os::EventType::MouseMove:
        return "move to " + std::to_string(e.x) + " " + std::to_string(e.y);
    case os::EventType::Wheel:
        return "wheel " + std::to_string(e.button);
    default:
        return "other";
    }
}

std::vector<std::string> pollAll()
{
    std::vector<std::string> out;
    os::Event e;
    while (os::pollEvent(e))
        out.push_back(told(e));
    return out;
}

void pushButton(Uint32 type, int button, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = Uint8(button);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// The events layer with the test's window system; what the game was told is held is let go of
// before and after.
class AfterBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(os::eventsInit());
        os::setPointerStateSource(testPointer);
        g_pointer = os::PointerState{};
        os::resyncAfterBox();
        pollAll();
    }
    void TearDown() override
    {
        g_pointer = os::PointerState{};
        os::resyncAfterBox();
        pollAll();
        os::setPointerStateSource(nullptr);
    }
};

os::PointerState pointer(unsigned sdlHeld, unsigned held, bool overWindow, int x = 0, int y = 0)
{
    os::PointerState p;
    p.sdlHeld = sdlHeld;
    p.held = held;
    p.overWindow = overWindow;
    p.x = x;
    p.y = y;
    return p;
}

// The left button pressed on the game's window when a box opens. Let go on the box, it is
// released to the game at once; SDL, which never saw that release, would drop the next press as
// no change, so that press comes from the window system's state (or, a click quicker than a
// frame, just before its release). Held through the box, its release comes as it always does.
TEST_F(AfterBox, AButtonLetGoOnTheBoxIsReleasedAndTheNextClickIsTakenTheFirstTime)
{
    struct Step {
        os::PointerState pointer;
        int releasedAtX = -1, releasedAtY = -1; // SDL gives a release there
        std::vector<std::string> told;
    };
    struct Case {
        const char* way;
        os::PointerState atBox;
        std::vector<std::string> toldAtBox;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"pressed and held on the window, let go there",
         pointer(1, 0, true, 300, 200),
         {"button 1 up at 300 200 on the box"},
         {{pointer(1, 1, true, 50, 60), -1, -1, {"button 1 down at 50 60"}},
          {pointer(1, 1, true, 52, 62), -1, -1, {}},
          {pointer(0, 0, true, 55, 65), 55, 65, {"button 1 up at 55 65"}}}},
        {"clicked between two frames",
         pointer(1, 0, true, 300, 200),
         {"button 1 up at 300 200 on the box"},
         {{pointer(0, 0, true, 70, 80), 70, 80, {"button 1 down at 70 80", "button 1 up at 70 80"}}}},
        {"pressed off the window, then on it",
         pointer(1, 0, false, 300, 200),
         {"button 1 up at 300 200 on the box"},
         {{pointer(1, 1, false, 900, 900), -1, -1, {}},
          {pointer(1, 0, true, 20, 30), -1, -1, {}},
          {pointer(1, 1, true, 20, 30), -1, -1, {"button 1 down at 20 30"}},
          {pointer(0, 0, true, 25, 35), 25, 35, {"button 1 up at 25 35"}}}},
        {"held through the box",
         pointer(1, 1, true, 300, 200),
         {},
         {{pointer(1, 1, true, 40, 40), -1, -1, {}}, {pointer(0, 0, true, 40, 40), 40, 40, {"button 1 up at 40 40"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        g_pointer = pointer(1, 1, true, 10, 10);
        pushButton(SDL_MOUSEBUTTONDOWN, 1, 10, 10);
        EXPECT_EQ(pollAll(), std::vector<std::string>{"button 1 down at 10 10"});
        g_pointer = c.atBox;
        os::resyncAfterBox();
        EXPECT_EQ(pollAll(), c.toldAtBox);
        for (const Step& step : c.steps) {
            g_pointer = step.pointer;
            if (step.releasedAtX >= 0)
                pushButton(SDL_MOUSEBUTTONUP, 1, step.releasedAtX, step.releasedAtY);
            EXPECT_EQ(pollAll(), step.told);
        }
    }
}

// While a box is up the input is its: keys and buttons pressed then were the box's and are
// dropped, the pointer's moves kept. The game is told the release of every key it holds, as SDL
// lets go of the keys when a box opens, and of the buttons that are up.
TEST_F(AfterBox, WhatWasPressedWhileTheBoxWasUpIsDroppedAndWhatTheGameHeldIsReleased)
{
    SDL_Event a = keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0);
    SDL_PushEvent(&a);
    g_pointer = pointer(4, 4, true, 10, 10);
    pushButton(SDL_MOUSEBUTTONDOWN, 3, 10, 10);
    EXPECT_EQ(pollAll(), (std::vector<std::string>{"key 97 down", "button 3 down at 10 10"}));

    SDL_Event b = keyEvent(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B, 0);
    SDL_PushEvent(&b);
    pushButton(SDL_MOUSEBUTTONDOWN, 2, 400, 300);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_PushEvent(&wheel);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 5;
    move.motion.y = 6;
    SDL_PushEvent(&move);
    g_pointer = pointer(0, 0, true, 5, 6);
    os::resyncAfterBox();
    EXPECT_EQ(pollAll(), (std::vector<std::string>{"key 97 up", "button 3 up at 5 6 on the box", "move to 5 6"}));
}

} // namespace
