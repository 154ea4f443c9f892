#include "os/Events.h"

#include "os/Window.h"

#include <SDL.h>

namespace os {

bool eventsInit()
{
    return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

int translateKey(int sym, int scancode)
{
    // Digits by their place on the keyboard, so the number row gives 1 to 0 on every layout.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return '0';

    switch (sym) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_CLEAR: return 12;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return 13; // the keypad's enter is the return key to the game
    case SDLK_PAUSE: return 19;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_DELETE: return 127;
    case SDLK_KP_0: return 256;
    case SDLK_KP_1: return 257;
    case SDLK_KP_2: return 258;
    case SDLK_KP_3: return 259;
    case SDLK_KP_4: return 260;
    case SDLK_KP_5: return 261;
    case SDLK_KP_6: return 262;
    case SDLK_KP_7: return 263;
    case SDLK_KP_8: return 264;
    case SDLK_KP_9: return 265;
    case SDLK_KP_PERIOD: return 266;
    case SDLK_KP_DIVIDE: return 267;
    case SDLK_KP_MULTIPLY: return 268;
    case SDLK_KP_MINUS: return 269;
    case SDLK_KP_PLUS: return 270;
    case SDLK_UP: return 273;
    case SDLK_DOWN: return 274;
    case SDLK_RIGHT: return 275;
    case SDLK_LEFT: return 276;
    case SDLK_INSERT: return 277;
    case SDLK_HOME: return 278;
    case SDLK_END: return 279;
    case SDLK_PAGEUP: return 280;
    case SDLK_PAGEDOWN: return 281;
    case SDLK_F1: return 282;
    case SDLK_F2: return 283;
    case SDLK_F3: return 284;
    case SDLK_F4: return 285;
    case SDLK_F5: return 286;
    case SDLK_F6: return 287;
    case SDLK_F7: return 288;
    case SDLK_F8: return 289;
    case SDLK_F9: return 290;
    case SDLK_F10: return 291;
    case SDLK_F11: return 292;
    case SDLK_F12: return 293;
    case SDLK_F13: return 294;
    case SDLK_F14: return 295;
    case SDLK_F15: return 296;
    case SDLK_NUMLOCKCLEAR: return 300;
    case SDLK_CAPSLOCK: return 301;
    case SDLK_SCROLLLOCK: return 302;
    case SDLK_RSHIFT: return 303;
    case SDLK_LSHIFT: return 304;
    case SDLK_RCTRL: return 305;
    case SDLK_LCTRL: return 306;
    // Both alt keys are the left alt to the game.
    case SDLK_RALT:
    case SDLK_LALT: return 308;
    case SDLK_LGUI: return 311;
    case SDLK_RGUI: return 312;
    case SDLK_HELP: return 315;
    case SDLK_PRINTSCREEN: return 316;
    case SDLK_CANCEL: return 318;
    case SDLK_APPLICATION:
    case SDLK_MENU: return 319;
    default: break;
    }
    if (sym >= 'A' && sym <= 'Z')
        return sym - 'A' + 'a';
    if (sym > 32 && sym < 127)
        return sym;
    // The key left of 1 is the backquote whatever the layout prints on it.
    if (scancode == SDL_SCANCODE_GRAVE)
        return 96;
    if (scancode == SDL_SCANCODE_NONUSBACKSLASH)
        return 60;
    return 0;
}

Event translateEvent(const SDL_Event& e)
{
    Event out;
    switch (e.type) {
    case SDL_QUIT:
        out.type = EventType::Quit;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.type = EventType::Close;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            out.type = EventType::Resize;
            out.x = e.window.data1;
            out.y = e.window.data2;
            // The drawable may be larger than the window on high-density displays.
            if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID))
                SDL_GL_GetDrawableSize(w, &out.x, &out.y);
            break;
        }
        case SDL_WINDOWEVENT_ENTER:
            out.type = EventType::PointerEnter;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            out.type = EventType::PointerLeave;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        out.key = translateKey(e.key.keysym.sym, e.key.keysym.scancode);
        out.repeat = e.key.repeat != 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = 0;
        if (e.button.button == SDL_BUTTON_LEFT)
            b = 1;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            b = 2;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            b = 3;
        if (b) {
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
            out.button = b;
            out.x = e.button.x;
            out.y = e.button.y;
            windowToDrawable(e.button.windowID, out.x, out.y);
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int dy = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            dy = -dy;
        if (dy != 0) {
            out.type = EventType::Wheel;
            out.button = dy > 0 ? 4 : 5;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        out.type = EventType::MouseMove;
        out.x = e.motion.x;
        out.y = e.motion.y;
        windowToDrawable(e.motion.windowID, out.x, out.y);
        break;
    default:
        break;
    }
    return out;
}

bool pollEvent(Event& out)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        out = translateEvent(e);
        if (out.type != EventType::None)
            return true;
    }
    return false;
}

} // namespace os
