#pragma once
#include <string>

namespace os {

// The game's one window with its OpenGL context (SDL2). Only one window exists at a time.

// Starts SDL's video subsystem; false with the reason when there is no display (also when only a
// driver that shows nothing on any display could start, unless SDL_VIDEODRIVER names it, and when
// the display stays silent or a quit signal came: see DisplayWaits.h, whose rule its waits
// follow). The display is held by the game while SDL connects.
bool videoInit(std::string* error);

struct GlWindowParams {
    const char* title = "";
    int width = 1280;  // client size, ignored in full screen
    int height = 720;
    bool fullScreen = false; // borderless over the whole desktop, display mode unchanged
    bool show = true;
    bool multisample = true; // 4 samples; the caller retries without when this fails
};

// Whether the GL renderer draws on graphics hardware, asked of a plain context in a hidden window
// of its own that is gone again on return. False when no context can be made.
bool glRendererAccelerated();
// The same question of the current context. Mesa answers it for each of its renderers, software
// ones included; a driver that cannot say is taken at its renderer's name.
bool currentGlRendererAccelerated();
// Whether a renderer name (GL_RENDERER) is one of Mesa's software rasterisers.
bool glRendererNameIsSoftware(const char* renderer);

// Creates the window and a compatibility-profile context (24-bit colour, 16-bit depth, double
// buffered) and makes the context current. False (nothing left behind) with the reason. The first
// window made ends the start (DisplayWaits).
bool createGlWindow(const GlWindowParams& params, std::string* error);
bool hasGlWindow();
void showWindow();
void swapWindow();

// The GL drawable size in pixels.
void windowClientSize(int& width, int& height);
void desktopSize(int& width, int& height);
// The part of the window's display that windows may take (the whole display less its panels).
void displayUsableBounds(int& x, int& y, int& width, int& height);
// Frame sizes around the client area (0 where the window system does not tell).
void windowBorders(int& left, int& top, int& right, int& bottom);

// Full screen covers the window's display; leaving it keeps the window where it was until
// setWindowGeometry places it.
void setWindowFullScreen(bool fullScreen);
// Windowed geometry: client size and the position of the client area.
void setWindowGeometry(int x, int y, int width, int height);

// The system pointer keeps a show count, as the window system's own does: each show adds one,
// each hide takes one away, and the pointer is shown while the count is 0 or more. Returns the
// new count. A count changed before video starts takes effect when it starts.
int showSystemCursor(bool show);
int systemCursorShowCount();
// Keeps mouse events coming while a button is held outside the window.
void captureMouse(bool capture);
// The pointer in client pixels (may lie outside the window while captured).
void mousePosition(int& x, int& y);
// A point in the coordinates of a window (by SDL window id; 0: the game's window) to drawable
// pixels, which differ on high-density displays.
void windowToDrawable(unsigned windowId, int& x, int& y);

} // namespace os
