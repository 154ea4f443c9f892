#include "os/Events.h"

#include "os/QuitSignals.h"
#include "os/Window.h"

#include <SDL.h>

#include <deque>
#include <set>

namespace os {

namespace {

// What the game has been told is held: keys by the game's code, mouse buttons as bit b - 1.
std::set<int> g_keysTold;
unsigned g_buttonsTold = 0;
// Buttons SDL still holds though the window system has them up (their release went to a box):
// SDL drops their next press, whose release it then gives as a change.
unsigned g_staleButtons = 0;
// Of those, the ones whose new press the game has been given from the window system's state.
unsigned g_stalePressGiven = 0;
// Events made here, given before SDL's next ones.
std::deque<Event> g_made;
PointerStateSource g_pointerSource = nullptr;

constexpr unsigned kHeldButtonMask = 0x7;

unsigned buttonBit(int button)
{
    return button >= 1 && button <= 3 ? 1u << (button - 1) : 0u;
}

PointerState sdlPointerState()
{
    PointerState s;
    s.sdlHeld = SDL_GetMouseState(&s.x, &s.y) & kHeldButtonMask;
    // The window system's own answer, as of the last pump: SDL's state may miss what went to a box.
    s.held = SDL_GetGlobalMouseState(nullptr, nullptr) & kHeldButtonMask;
    SDL_Window* focus = SDL_GetMouseFocus();
    s.overWindow = focus != nullptr;
    windowToDrawable(focus ? SDL_GetWindowID(focus) : 0, s.x, s.y);
    return s;
}

PointerState pointerState()
{
    return g_pointerSource ? g_pointerSource() : sdlPointerState();
}

// Keeps what the game is told is held.
void note(const Event& e)
{
    switch (e.type) {
    case EventType::KeyDown:
        g_keysTold.insert(e.key);
        break;
    case EventType::KeyUp:
        g_keysTold.erase(e.key);
        break;
    case EventType::MouseDown:
        g_buttonsTold |= buttonBit(e.button);
        break;
    case EventType::MouseUp:
        g_buttonsTold &= ~buttonBit(e.button);
        break;
    default:
        break;
    }
}

Event mouseEventAt(EventType type, int button, int x, int y)
{
    Event e;
    e.type = type;
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
}

} // namespace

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
    // The game's own handler took the system's quit signal (SDL's then has none to turn into
    // SDL_QUIT): it is the system's quit request, given once.
    if (QuitSignals::takeQuitRequest()) {
        out = Event{};
        out.type = EventType::Quit;
        return true;
    }
    for (;;) {
        if (!g_made.empty()) {
            out = g_made.front();
            g_made.pop_front();
            note(out);
            return true;
        }
        SDL_Event e;
        if (!SDL_PollEvent(&e))
            break;
        const Event got = translateEvent(e);
        if (got.type == EventType::None)
            continue;
        const unsigned bit = got.type == EventType::MouseUp ? buttonBit(got.button) : 0u;
        if (g_staleButtons & bit) {
            // SDL holds the button no more. The press it dropped comes first, where the button was
            // let go, unless the window system's state gave it already.
            g_staleButtons &= ~bit;
            if (!(g_stalePressGiven & bit))
                g_made.push_back(mouseEventAt(EventType::MouseDown, got.button, got.x, got.y));
            g_stalePressGiven &= ~bit;
            g_made.push_back(got);
            continue;
        }
        out = got;
        note(out);
        return true;
    }
    // A press that SDL dropped shows only in the window system's state, once SDL's queue is read.
    if (const unsigned waiting = g_staleButtons & ~g_stalePressGiven) {
        const PointerState s = pointerState();
        const unsigned pressed = waiting & s.held;
        if (pressed && s.overWindow) {
            for (int button = 1; button <= 3; ++button)
                if (pressed & buttonBit(button)) {
                    g_stalePressGiven |= buttonBit(button);
                    out = mouseEventAt(EventType::MouseDown, button, s.x, s.y);
                    note(out);
                    return true;
                }
        }
    }
    return false;
}

void resyncAfterBox()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    // What the window system queued while the box was up.
    SDL_PumpEvents();
    // Keys: SDL lets go of them all, as it does when a box opens. Its releases are dropped with
    // the keys, buttons and wheel notches given while the box was up, which were the box's (a
    // window system that left the keyboard with the game's window queued them here); the game is
    // told the releases of what it holds below.
    SDL_ResetKeyboard();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL);
    for (int key : g_keysTold) {
        Event up;
        up.type = EventType::KeyUp;
        up.key = key;
        g_made.push_back(up);
    }
    const PointerState s = pointerState();
    for (int button = 1; button <= 3; ++button) {
        const unsigned bit = buttonBit(button);
        if ((g_buttonsTold & bit) && !(s.held & bit)) {
            Event up = mouseEventAt(EventType::MouseUp, button, s.x, s.y);
            up.onBox = true;
            g_made.push_back(up);
        }
    }
    const unsigned stale = s.sdlHeld & ~s.held;
    g_staleButtons |= stale;
    g_stalePressGiven &= ~stale;
}

void setPointerStateSource(PointerStateSource source)
{
    g_pointerSource = source;
}

} // namespace os
