#include "os/Events.h"

#include <SDL.h>
#include <gtest/gtest.h>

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

} // namespace
