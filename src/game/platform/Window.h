#pragma once

namespace os {
struct Event;
}

// The game's window and its GL context, and the per-frame message pump.

// Creates the window and the GL context (multisampled when the display offers it). Start-up
// cannot go on without them: a failure shows a warning box and ends the program.
void initDisplay(bool show);
// One window with its current GL context; multisample false uses the plain format.
bool createGameWindow(bool show, bool multisample);
// What the window does with one event: resize, close, keys, mouse.
void handleWindowEvent(const os::Event& event);
// Empties the event queue once a frame.
void pumpMessages();
void swapBuffers();
// Applies "fullScreen" to the live window (the options menu calls it after changing the key).
void applyFullScreen();
// Whether the pointer is over the client area.
bool pointerOverClient();
