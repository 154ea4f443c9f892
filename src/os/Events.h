#pragma once

union SDL_Event;

namespace os {

// Window events in the game's terms. Keys carry the game's key codes: the SDL 1.2 key numbering
// (lower-case ASCII for printable keys, 256 to 272 the keypad, 273 to 276 the arrows, 282 to 296
// F1 to F15, 303 to 308 shift, control and alt; 0 for a key without a code).
enum class EventType {
    None,
    Close,        // the window's close box or Alt+F4
    Quit,         // a quit request from the system: a signal (SIGINT, SIGTERM), the session ending
    Resize,       // x, y: the new drawable size in pixels
    KeyDown,      // key; repeat is set for auto-repeats
    KeyUp,        // key
    MouseDown,    // button 1 left, 2 middle, 3 right; x, y where it happened, in drawable pixels
    MouseUp,      // button; x, y
    Wheel,        // button 4 (away from the user) or 5 (towards)
    MouseMove,    // x, y in drawable pixels (the window's pixels on most displays)
    PointerEnter, // the pointer came over the client area
    PointerLeave,
};

struct Event {
    EventType type = EventType::None;
    int key = 0;
    bool repeat = false;
    int button = 0;
    int x = 0;
    int y = 0;
    // MouseUp: the button was let go while a box was up, on the box and not on the game's window.
    bool onBox = false;
};

// Starts SDL's event queue (also without a window, for tests).
bool eventsInit();
// Takes the next event that the game has a meaning for; false when the queue is empty.
bool pollEvent(Event& out);
// One SDL event in the game's terms; type None for events the game ignores.
Event translateEvent(const SDL_Event& e);
// An SDL key (keycode and scancode) to the game's key code; 0 when it has none.
int translateKey(int sdlKeycode, int sdlScancode);

// After a box: while it was up the window system gave the input to it, not to the game's window.
// What was pressed meanwhile was the box's and is dropped. Every key the game was told is held
// is released (SDL lets go of the keys as a box opens) and every mouse button it was told is held
// that is up now, the latter as a MouseUp with onBox set. A button whose release went to the box is
// still down to SDL, which would take its next press for no change and drop it: that press is read
// from the window system's own state (pollEvent), so the next click is taken the first time.
void resyncAfterBox();

// The mouse buttons (bit b - 1 for button b, 1 to 3) as SDL holds them and as the window system
// has them, and the pointer's place in drawable pixels while it is over the game's window.
struct PointerState {
    unsigned sdlHeld = 0;
    unsigned held = 0;
    bool overWindow = false;
    int x = 0;
    int y = 0;
};
// Tests stand in for SDL and the window system here; null gives SDL's answers back.
using PointerStateSource = PointerState (*)();
void setPointerStateSource(PointerStateSource source);

} // namespace os
