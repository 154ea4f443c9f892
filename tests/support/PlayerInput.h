#pragma once
// A player's input for tests that run the real frame loop in a shown window (GlStart's show):
// keys and mouse buttons handed to SDL as events, and the pointer warped into the window, so the
// game reads them as it reads a player's. The pointer is the display's: a test that uses this
// runs on a display of its own (hv_test's OWN_DISPLAY).
#include "app/MainLoop.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "platform/Cursor.h"
#include "platform/Screen.h"
#include "render/CoSpriteRender.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"

#include <SDL.h>

#include <cmath>
#include <functional>

// The input a player gives: keys and buttons as SDL events, the pointer warped into the window.
class Player {
public:
    static SDL_Window* window()
    {
        // The game's only window.
        for (Uint32 id = 1; id < 16; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                return w;
        return nullptr;
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            mainLoop().runFrame();
    }
    // Runs frames until done() holds, at most limit of them; whether it came to hold.
    static bool framesUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            mainLoop().runFrame();
        }
        return done();
    }
    static void keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode code)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window());
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    // A press and a release, a frame each.
    static void key(SDL_Keycode sym, SDL_Scancode code)
    {
        keyEvent(SDL_KEYDOWN, sym, code);
        frames(1);
        keyEvent(SDL_KEYUP, sym, code);
        frames(1);
    }
    static void enter() { key(SDLK_RETURN, SDL_SCANCODE_RETURN); }
    static void escape() { key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }

    // Window pixels of a point of the 1920 x 1080 design area.
    static SDL_Point toWindow(const Vec2& design)
    {
        return SDL_Point{int(std::lround(viewportRect.x + design.x() * viewportRect.width / float(kDesignWidth))),
                         int(std::lround(viewportRect.y + design.y() * viewportRect.height / float(kDesignHeight)))};
    }
    // Moves the pointer there, and runs frames until the game sees it there.
    static bool moveTo(const Vec2& design)
    {
        const SDL_Point p = toWindow(design);
        SDL_WarpMouseInWindow(window(), p.x, p.y);
        const float tolerance = 1.5f * float(kDesignWidth) / viewportRect.width;
        return framesUntil([&] { return length(cursorPos() - design) <= tolerance; }, 30);
    }
    static void buttonEvent(Uint32 type)
    {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void press()
    {
        buttonEvent(SDL_MOUSEBUTTONDOWN);
        frames(1);
    }
    static void release()
    {
        buttonEvent(SDL_MOUSEBUTTONUP);
        frames(1);
    }
    // Moves onto the point, lets the screen see the hover, then presses and releases.
    static bool click(const Vec2& design)
    {
        if (!moveTo(design))
            return false;
        frames(2);
        press();
        release();
        return true;
    }
    // Drags in steps from where the pointer is to there, with the button held.
    static void dragTo(const Vec2& from, const Vec2& to, int steps)
    {
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * (float(i) / float(steps)));
    }
};

// A point of the design area where the object's drawing covers the pointer: the object's own
// point tests, tried outwards from its placement.
inline bool pointOn(GameObject* go, Vec2& out)
{
    auto* swf = componentOf<CoSwfRender>(go);
    auto* sprite = componentOf<CoSpriteRender>(go);
    CoPlacement* placement = componentOf<CoPlacement>(go);
    if (!placement || (!swf && !sprite))
        return false;
    const Vec2 origin = goPosition(go);
    for (float r = 0; r <= 240; r += 4) {
        const int n = r == 0 ? 1 : int(r);
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n);
            const Vec2 p = origin + Vec2(r * std::cos(a), r * std::sin(a));
            if ((swf && swf->containsPoint(p)) || (sprite && sprite->containsPoint(p))) {
                out = placement->m_spaceName == "default" ? g_currentEnv->getWoGraphical("default")->toSpace("ui", p) : p;
                return true;
            }
        }
    }
    return false;
}
