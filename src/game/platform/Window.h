#pragma once
#include <string>

namespace os {
struct Event;
}

// The game's window and its GL context, and the per-frame message pump.

// Creates the window and the GL context (multisampled when the renderer is accelerated and the
// display offers it). Start-up cannot go on without them: a failure shows a warning box and ends
// the program.
void initDisplay(bool show);
// One window with its current GL context; multisample false uses the plain format. On failure,
// why (when given) gets the window system's reason.
bool createGameWindow(bool show, bool multisample, std::string* why = nullptr);
// Says in a warning box (and the log) that the game cannot open its window, and why, and ends
// the program.
[[noreturn]] void endWithoutWindow(const std::string& why);
// The display failed the game (an error the X library would have ended the process for, or the
// connection to it lost): said on the standard error and in the log, and the game ends its own way.
// A connection the game cut itself while it started (the display silent, or a quit signal) ends
// the start as endWithoutWindow or endForQuitSignal does.
[[noreturn]] void endForLostDisplay(const std::string& what);
// The system asked the game to quit (TERM, INT, HUP) while it waited on the display or on a box:
// said on the standard error and in the log, and the game ends with status 0.
[[noreturn]] void endForQuitSignal();
// What the window does with one event: resize, close, keys, mouse.
void handleWindowEvent(const os::Event& event);
// Empties the event queue once a frame.
void pumpMessages();
void swapBuffers();
// Applies "fullScreen" to the live window (the options menu calls it after changing the key).
// Leaving full screen gives the window the remembered client size ("screenSize.x", "screenSize.y")
// placed by windowedPlacement, so that switching back and forth keeps the remembered size.
void applyFullScreen();

// A rectangle of the screen in pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// Where a window of that client size goes on leaving full screen, as the client area's rectangle:
// its frame (left, top, right and bottom: the window system's borders round the client) at
// (80, 80) of the usable area when the whole window fits there, else moved so that it lies wholly
// on the area; a window larger than the area is cut to the area.
ScreenRect windowedPlacement(int width, int height, const ScreenRect& usable, int left, int top, int right, int bottom);
// Whether the pointer is over the client area.
bool pointerOverClient();
