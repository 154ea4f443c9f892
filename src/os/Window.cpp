#include "os/Window.h"

#include "os/DisplayHold.h"
#include "os/DisplayWaits.h"
#include "os/DisplayWatch.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace os {

namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
int g_cursorShowCount = 0;

void applyCursorShowCount()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(g_cursorShowCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

// The window icon, drawn here rather than shipped: a balloon lifting a small wooden hull.
std::vector<uint32_t> iconPixels(int size)
{
    std::vector<uint32_t> px(size * size, 0);
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x >= 0 && y >= 0 && x < size && y < size)
            px[y * size + x] = 0xFF000000u | (uint32_t(b) << 16) | (uint32_t(g) << 8) | r;
    };
    const float s = size / 32.0f;
    // Balloon: a shaded disc.
    const float cx = 16 * s, cy = 11 * s, rad = 9.5f * s;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            if (d <= rad) {
                float light = 1.0f - 0.45f * ((dx + dy) / (2 * rad) + 0.5f);
                put(x, y, uint8_t(230 * light), uint8_t(70 * light), uint8_t(50 * light));
            }
        }
    // Ropes from the balloon down to the hull.
    for (int y = int(19 * s); y < int(24 * s); ++y) {
        put(int(10 * s), y, 60, 45, 30);
        put(int(21 * s), y, 60, 45, 30);
    }
    // Hull: a trapezoid of planks.
    for (int y = int(24 * s); y < int(30 * s); ++y) {
        int inset = int((y - 24 * s) * 0.8f);
        for (int x = int(5 * s) + inset; x < int(27 * s) - inset; ++x) {
            bool seam = (y - int(24 * s)) % std::max(1, int(2 * s)) == 0;
            put(x, y, seam ? 110 : 150, seam ? 70 : 95, seam ? 35 : 50);
        }
    }
    return px;
}

void setIcon(SDL_Window* w)
{
    const int size = 32;
    std::vector<uint32_t> px = iconPixels(size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), size, size, 32, size * 4,
                                                              SDL_PIXELFORMAT_ABGR8888);
    if (surface) {
        SDL_SetWindowIcon(w, surface);
        SDL_FreeSurface(surface);
    }
}

// A compatibility-profile format: 24-bit colour, 16-bit depth, double buffered, and 4 samples
// when asked for.
void setGlAttributes(bool multisample)
{
    // The renderer uses fixed-function state and client-side index arrays: a legacy
    // (compatibility) context, no version asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

} // namespace

bool glRendererNameIsSoftware(const char* renderer)
{
    if (!renderer)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(renderer, name))
            return true;
    return false;
}

bool currentGlRendererAccelerated()
{
    // GLX_MESA_query_renderer's GLX_RENDERER_ACCELERATED_MESA. A driver without the query answers
    // false (the dispatcher's stub) and leaves the value alone.
    using QueryInteger = int (*)(int attribute, unsigned int* value);
    constexpr int kRendererAccelerated = 0x8186;
    auto query = reinterpret_cast<QueryInteger>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    unsigned int accelerated = 0;
    if (query && query(kRendererAccelerated, &accelerated))
        return accelerated != 0;
    using GetString = const GLubyte* (*)(GLenum name);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* renderer = getString ? getString(GL_RENDERER) : nullptr;
    return renderer && !glRendererNameIsSoftware(reinterpret_cast<const char*>(renderer));
}

bool glRendererAccelerated()
{
    // The window's connections are the start's too: their waits are cut at its bound.
    DisplayWatch watch(DisplayWatch::Kind::Connection);
    setGlAttributes(false);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return false;
    bool accelerated = false;
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        accelerated = currentGlRendererAccelerated();
        // The game's context, if any, is current again.
        SDL_GL_MakeCurrent(g_window, g_context);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    return accelerated;
}

namespace {

// SDL's drivers that draw into memory, where it falls back when no display answers.
bool drawsNowhere(const char* driver)
{
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

std::string noDisplayText()
{
    const char* display = SDL_getenv("DISPLAY");
    if (!display)
        return "no display could be reached (DISPLAY is not set)";
    if (!*display)
        return "no display could be reached (DISPLAY is empty)";
    // The display answered the game's own connection with a no: it was reached, and said why.
    const std::string refusal = displayRefusal();
    if (!refusal.empty())
        return "the display at \"" + std::string(display) + "\" refused the game's connection: " + refusal;
    return "no display could be reached at \"" + std::string(display) + "\"";
}

bool startVideo(std::string* error, DisplayWaits::Reach& reach)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to a driver that draws into memory: the game would run its
    // frames in a window nobody can see. Such a driver counts only when it was asked for by name.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!drawsNowhere(SDL_GetCurrentVideoDriver()) || (asked && *asked)) {
        applyCursorShowCount();
        return true;
    }
    const std::string fellBackTo = SDL_GetCurrentVideoDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    const std::string drivers = DisplayWaits::namedDisplayDrivers();
    if (drivers.empty()) {
        if (error)
            *error = noDisplayText();
        return false;
    }
    // A display that refused the game's own connection answered: the refusal is its last word
    // (asking again gets it again, and the X library prints it each time), and its words say why.
    if (!displayRefusal().empty()) {
        if (error)
            *error = noDisplayText();
        return false;
    }
    // The display may have closed the connection for a moment only: it is asked again, now only
    // by the drivers of the displays the environment names, so that SDL says why it could not
    // reach them instead of falling back.
    std::string said = "it fell back to \"" + fellBackTo + "\"";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    int tries = 1;
    bool started = false;
    while (!started && reach.againAfterClosed(noDisplayText() + " (SDL: " + said + ")")) {
        ++tries;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!started)
            said = SDL_GetError();
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) {
        applyCursorShowCount();
        return true;
    }
    if (error)
        *error = noDisplayText() + (tries > 1 ? " in " + std::to_string(tries) + " tries" : std::string()) +
                 " (SDL: " + said + ")";
    return false;
}

} // namespace

bool videoInit(std::string* error)
{
    DisplayWaits& waits = DisplayWaits::instance();
    DisplayWaits::Reach reach;
    // The display is held while SDL connects to it (a hold a box before the window took already,
    // or one taken now): it cannot reset under those connections.
    bool started = false;
    if (waits.whyNotTried().empty() && holdDisplay(reach) != DisplayHoldResult::Stopped) {
        DisplayWatch watch(DisplayWatch::Kind::Connection);
        started = startVideo(error, reach);
    }
    // From here the game's own video connections keep the display.
    releaseDisplayHold();
    // A wait cut, or not begun, says why rather than what SDL made of the cut.
    const std::string why = waits.whyNotTried();
    if (!why.empty()) {
        if (started)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (error)
            *error = why;
        return false;
    }
    return started;
}

bool createGlWindow(const GlWindowParams& params, std::string* error)
{
    DisplayWatch watch(DisplayWatch::Kind::Connection);
    setGlAttributes(params.multisample);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    flags |= params.show ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    int w = params.width, h = params.height;
    if (params.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        desktopSize(w, h);
    }
    SDL_Window* window = SDL_CreateWindow(params.title, 0, 0, w, h, flags);
    if (!window) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        if (error)
            *error = SDL_GetError();
        SDL_DestroyWindow(window);
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        if (error)
            *error = SDL_GetError();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return false;
    }
    if (g_context)
        SDL_GL_DeleteContext(g_context);
    if (g_window)
        SDL_DestroyWindow(g_window);
    g_window = window;
    g_context = context;
    setIcon(window);
    // The start ends with the window: boxes after it wait for their player unbounded.
    DisplayWaits::instance().startDone();
    return true;
}

bool hasGlWindow()
{
    return g_window != nullptr;
}

void showWindow()
{
    if (g_window)
        SDL_ShowWindow(g_window);
}

void swapWindow()
{
    if (g_window)
        SDL_GL_SwapWindow(g_window);
}

void windowClientSize(int& width, int& height)
{
    width = height = 0;
    if (g_window)
        SDL_GL_GetDrawableSize(g_window, &width, &height);
}

void desktopSize(int& width, int& height)
{
    SDL_DisplayMode mode;
    int display = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        width = 1280;
        height = 720;
    }
}

void displayUsableBounds(int& x, int& y, int& width, int& height)
{
    int display = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r) != 0 || r.w <= 0 || r.h <= 0) {
        r.x = r.y = 0;
        desktopSize(r.w, r.h);
    }
    x = r.x;
    y = r.y;
    width = r.w;
    height = r.h;
}

void windowBorders(int& left, int& top, int& right, int& bottom)
{
    left = top = right = bottom = 0;
    if (!g_window || SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

void setWindowFullScreen(bool fullScreen)
{
    if (!g_window)
        return;
    if (fullScreen && !(SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN)) {
        // The window is put over its display first: without a window manager nobody carries out
        // the full-screen request, and the window would keep its place and size while SDL
        // reports the display's, so that drawing and the pointer would no longer line up.
        const int display = SDL_GetWindowDisplayIndex(g_window);
        SDL_Rect r;
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &r) == 0 && r.w > 0 && r.h > 0) {
            SDL_SetWindowSize(g_window, r.w, r.h);
            SDL_SetWindowPosition(g_window, r.x, r.y);
        }
    }
    SDL_SetWindowFullscreen(g_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void setWindowGeometry(int x, int y, int width, int height)
{
    if (!g_window)
        return;
    SDL_SetWindowSize(g_window, width > 0 ? width : 1, height > 0 ? height : 1);
    SDL_SetWindowPosition(g_window, x, y);
}

int showSystemCursor(bool show)
{
    g_cursorShowCount += show ? 1 : -1;
    applyCursorShowCount();
    return g_cursorShowCount;
}

int systemCursorShowCount()
{
    return g_cursorShowCount;
}

void captureMouse(bool capture)
{
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void windowToDrawable(unsigned windowId, int& x, int& y)
{
    SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : g_window;
    if (!w)
        return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    if (ww > 0 && wh > 0 && (ww != dw || wh != dh)) {
        x = int(int64_t(x) * dw / ww);
        y = int(int64_t(y) * dh / wh);
    }
}

void mousePosition(int& x, int& y)
{
    SDL_GetMouseState(&x, &y);
    windowToDrawable(0, x, y);
}

} // namespace os
