#include "platform/Window.h"

#include "os/DisplayLoss.h"
#include "os/DisplayWaits.h"
#include "os/Events.h"
#include "os/MessageBox.h"
#include "os/QuitSignals.h"
#include "os/Window.h"
#include "platform/Config.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "base/GameEnd.h"
#include "base/Log.h"
#include "platform/LoopRequests.h"
#include "platform/Screen.h"
#include "base/Format.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool g_pointerOverClient = false;

void startupLog(const char* text)
{
    logFormat("startup", text);
}

void warningBox(const char* text)
{
    // Unattended runs have nobody to close a box: the log has the text.
    logFormat("startup", "%s", text);
    const char* unattended = std::getenv("HALVOREEN_AUTO_RETRY");
    if (!unattended || !*unattended || std::string(unattended) == "0")
        os::showWarningBox("Error", text);
}

} // namespace

bool pointerOverClient()
{
    return g_pointerOverClient;
}

bool createGameWindow(bool show, bool multisample, std::string* why)
{
    // "fullScreen" reads false while the window is made, so the size the window reports on the
    // way is remembered even in full screen (a full-screen start stores the desktop size).
    bool full = g_config->getBool("fullScreen", false);
    g_config->setBool("fullScreen", false);

    os::GlWindowParams params;
    params.title = "Halvoreen";
    params.fullScreen = full;
    params.show = show;
    params.multisample = multisample;
    if (full) {
        os::desktopSize(params.width, params.height);
    } else {
        params.width = g_config->getInt("screenSize.x", 1280);
        params.height = g_config->getInt("screenSize.y", 720);
    }
    startupLog("cw1");
    std::string error;
    bool ok = os::createGlWindow(params, &error);
    startupLog("cw9");
    if (!ok) {
        startupLog("cw10");
        logFormat("startup", "%s", error);
        if (why)
            *why = error;
        // The caller may try again with another format: it must see the same setting.
        g_config->setBool("fullScreen", full);
        return false;
    }
    startupLog("cw25");
    int w = 0, h = 0;
    os::windowClientSize(w, h);
    setScreenSize(float(w), float(h));
    if (show)
        startupLog("cw26");
    startupLog("cw27");
    g_config->setBool("fullScreen", full);
    return true;
}

[[noreturn]] void endWithoutWindow(const std::string& why)
{
    // Nothing can be drawn without a window and a GL context: the game would run unseen. Why it
    // ends goes to the standard error as well, where whoever started it looks first (the log may
    // go to a console, and the box may not be seen).
    const std::string text = "The game cannot open its window: " + why + ".\nIt ends now.";
    std::fprintf(stderr, "Halvoreen: %s\n", text.c_str());
    std::fflush(stderr);
    warningBox(text.c_str());
    logFormat("startup", "no window, exiting");
    endGame(1);
}

[[noreturn]] void endForQuitSignal()
{
    // The system asked the game to quit while it waited (on the display as it started, or on a
    // box, which the signal closed): as the quit request the frame loop takes, the game ends with
    // status 0, and says what ended it.
    const std::string name = os::QuitSignals::name(os::QuitSignals::pending());
    const bool starting = !os::DisplayWaits::instance().started();
    const std::string text =
        "The game was asked to quit (" + name + ")" + (starting ? " while it started" : "") + ".\nIt ends now.";
    std::fprintf(stderr, "Halvoreen: %s\n", text.c_str());
    std::fflush(stderr);
    logFormat("window", "quit requested by the system (%s)%s: the game ends", name,
              starting ? " while the game started" : "");
    endGame(0);
}

namespace {

// A start that cannot go on: a quit signal, or no window for why.
[[noreturn]] void endStart(const std::string& why)
{
    if (os::QuitSignals::pending())
        endForQuitSignal();
    const std::string cut = os::DisplayWaits::instance().whyNotTried();
    endWithoutWindow(cut.empty() ? why : cut);
}

} // namespace

void endForLostDisplay(const std::string& what)
{
    // The game's own watch cut the start's wait on the display: the start ends as it does for
    // any other reason.
    if (os::QuitSignals::pending() || !os::DisplayWaits::instance().started())
        endStart(what);
    // No box: the display is what failed.
    const std::string text = "The game lost its display: " + what + ".\nIt ends now.";
    std::fprintf(stderr, "Halvoreen: %s\n", text.c_str());
    std::fflush(stderr);
    logFormat("window", "%s", text);
    endGame(1);
}

void initDisplay(bool show)
{
    startupLog("registerWndClass");
    os::setDisplayLossHandler(&endForLostDisplay);
    std::string error;
    if (!os::videoInit(&error)) {
        logFormat("startup", "%s", error);
        endStart(error);
    }
    startupLog("createWindow");
    // Multisampling only where the renderer is accelerated: a software rasteriser would grant it
    // and spend most of every frame on it.
    if (os::glRendererAccelerated()) {
        if (createGameWindow(show, true))
            return;
        // The display has no multisampled format: the plain one.
        startupLog("wgl choose pixel format failed");
    }
    std::string plainError;
    if (createGameWindow(show, false, &plainError))
        return;
    endStart("the display gave it no OpenGL window (" + plainError + ")");
}

void handleWindowEvent(const os::Event& e)
{
    switch (e.type) {
    case os::EventType::Resize:
        setScreenSize(float(e.x), float(e.y));
        break;
    case os::EventType::Close:
    case os::EventType::Quit:
        // Said once, with its cause: a game that ends unasked is then told apart from a crash.
        if (!quitRequested)
            logFormat("window", "%s", e.type == os::EventType::Close ? "closed: the game ends"
                                                                     : "quit requested by the system: the game ends");
        quitRequested = true;
        break;
    case os::EventType::KeyDown:
        // Holding a key gives one press; the repeats are dropped.
        if (!e.repeat)
            onKeyDown(e.key);
        break;
    case os::EventType::KeyUp:
        onKeyUp(e.key);
        break;
    case os::EventType::MouseDown:
    case os::EventType::MouseUp:
    case os::EventType::Wheel:
        mouseMessage(e);
        break;
    case os::EventType::MouseMove:
        onPointerMove(windowToDesign(Vec2(float(e.x), float(e.y))));
        // The pointer moving over the client area asks after the cursor object, as the window
        // does whenever it sets the pointer shape.
        if (g_pointerOverClient)
            hasCursorGo();
        break;
    case os::EventType::PointerEnter:
        g_pointerOverClient = true;
        break;
    case os::EventType::PointerLeave:
        g_pointerOverClient = false;
        break;
    case os::EventType::None:
        break;
    }
}

void pumpMessages()
{
    if (g_pointerOverClient)
        hasCursorGo();
    os::Event e;
    while (os::pollEvent(e))
        handleWindowEvent(e);
}

void swapBuffers()
{
    os::swapWindow();
}

ScreenRect windowedPlacement(int width, int height, const ScreenRect& usable, int left, int top, int right, int bottom)
{
    // One axis: the client's start and length for the frame's offset before and after it.
    auto place = [](int length, int areaStart, int areaLength, int before, int after, int& start) {
        length = std::clamp(length, 1, std::max(areaLength - before - after, 1));
        const int outer = length + before + after;
        int frame = areaStart + 80;
        if (frame + outer > areaStart + areaLength)
            frame = areaStart + areaLength - outer;
        start = std::max(frame, areaStart) + before;
        return length;
    };
    ScreenRect r;
    r.width = place(width, usable.x, usable.width, left, right, r.x);
    r.height = place(height, usable.y, usable.height, top, bottom, r.y);
    return r;
}

void applyFullScreen()
{
    bool full = g_config->getBool("fullScreen", false);
    if (full) {
        os::setWindowFullScreen(true);
        return;
    }
    os::setWindowFullScreen(false);
    // The remembered client size again, the whole window on the display; the resize that follows
    // stores the client size, which is the remembered one whenever it fits.
    int left = 0, top = 0, right = 0, bottom = 0;
    os::windowBorders(left, top, right, bottom);
    ScreenRect usable;
    os::displayUsableBounds(usable.x, usable.y, usable.width, usable.height);
    const ScreenRect r = windowedPlacement(g_config->getInt("screenSize.x", 1280), g_config->getInt("screenSize.y", 720),
                                           usable, left, top, right, bottom);
    os::setWindowGeometry(r.x, r.y, r.width, r.height);
}
