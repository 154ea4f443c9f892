#pragma once
// The game as its own process in a test: the window it shows on the test's X display (found by
// title and process), closed as the window manager closes it, and the test's folders removed
// however the test ends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's macros collide with names in the tests that include this.
#undef None
#undef Bool
#undef Status
#undef Success

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gamewindow {

// A window test without a display skips with this message; its CTest entry reports "Skipped" when
// the message shows (SKIP_REGULAR_EXPRESSION in tests/app/CMakeLists.txt).
inline constexpr const char* kNoDisplay = "no X display to show the game's window on";

inline std::string windowName(Display* d, Window w)
{
    char* name = nullptr;
    std::string out;
    if (XFetchName(d, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

// The process that made a window (_NET_WM_PID, which SDL sets), or 0.
inline long windowPid(Display* d, Window w)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == 0 /* Success */ &&
        data) {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

inline Window findWindowBelow(Display* d, Window w, const std::string& title, pid_t pid)
{
    if (windowName(d, w) == title && windowPid(d, w) == long(pid))
        return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = findWindowBelow(d, children[i], title, pid);
        if (children)
            XFree(children);
    }
    return found;
}

inline int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The window of that title made by that process: tests that run at the same time on the same
// display open hidden windows of the same title. Their windows may close while the tree is
// walked; the errors that brings are not this test's (Xlib's own handler would end the program).
inline Window findWindow(Display* d, Window w, const std::string& title, pid_t pid)
{
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const Window found = findWindowBelow(d, w, title, pid);
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
}

// The shown top-level windows of one of the titles, read as the window system's boxes name
// themselves: in UTF-8, which XFetchName does not read. Windows that close meanwhile are left out.
inline std::vector<Window> shownTopWindowsNamed(Display* d, const std::vector<std::string>& titles)
{
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            XTextProperty name{};
            std::string text;
            if (XGetWMName(d, children[i], &name) && name.value) {
                text.assign(reinterpret_cast<const char*>(name.value), name.nitems);
                XFree(name.value);
            }
            XWindowAttributes a{};
            if (std::find(titles.begin(), titles.end(), text) != titles.end() &&
                XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
}

// The top-level windows of the window system's boxes the game shows: the error report's box ("fp")
// and the warning box ("Error").
inline std::vector<Window> boxesOn(Display* d)
{
    return shownTopWindowsNamed(d, {"fp", "Error"});
}

// Return pressed over a box, as a player answers it at once (its default button).
inline void pressReturnOn(Display* d, Window box)
{
    XWindowAttributes a{};
    XGetWindowAttributes(d, box, &a);
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(d, box, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
    // Without a window manager nobody gives the box the keyboard: the player's click on it.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSetInputFocus(d, box, RevertToPointerRoot, CurrentTime);
    const KeyCode enter = XKeysymToKeycode(d, XK_Return);
    XTestFakeKeyEvent(d, enter, True, CurrentTime);
    XTestFakeKeyEvent(d, enter, False, CurrentTime);
    XSync(d, False);
}

// What the close box does: a WM_DELETE_WINDOW message to the window, on the display named (by
// default DISPLAY's).
inline bool closeWindow(const std::string& title, pid_t pid, const std::string& display = {})
{
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!d)
        return false;
    Window w = findWindow(d, DefaultRootWindow(d), title, pid);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

// Removes the test's folders however the test ends.
struct RemoveOnExit {
    ~RemoveOnExit()
    {
        for (const std::string& p : paths)
            std::filesystem::remove_all(p);
    }
    std::vector<std::string> paths;
};

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the game binary over an install folder, with home as its data home (the save folder is
// home/halvoreen/save), its log (standard output and error) going to logPath. The process id,
// or -1. With logPipe given, the log goes instead into a pipe whose reading end it receives (the
// test copies it into the file: a limit set on the size of the files the game writes then leaves
// its log whole), and the game ignores SIGXFSZ, so that a write over such a limit fails as on a
// full disk instead of ending it. With cpu given (not -1) the game runs on that CPU alone. With
// errorPath given, the standard error output goes there instead (a FIFO the test reads, say).
inline pid_t startGame(const std::string& binary, const std::string& install, const std::string& home,
                       const std::string& logPath, const std::string& lsanSuppressions,
                       const std::vector<std::pair<std::string, std::string>>& environment = {},
                       int* logPipe = nullptr, int cpu = -1, const std::string& errorPath = {})
{
    int pipeEnds[2] = {-1, -1};
    if (logPipe && pipe(pipeEnds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        if (logPipe) {
            close(pipeEnds[1]);
            *logPipe = pid < 0 ? -1 : pipeEnds[0];
            if (pid < 0)
                close(pipeEnds[0]);
        }
        return pid;
    }
    setenv("CORVATH_DIR", install.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("HALVOREEN_AUTO_RETRY", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Nobody listens on this port: the log goes to standard output.
    setenv("HALVOREEN_CONSOLE_PORT", "1", 1);
    // The system's own libraries (D-Bus behind SDL) keep a few bytes until exit.
    setenv("LSAN_OPTIONS", ("suppressions=" + lsanSuppressions).c_str(), 1);
    // Variables of the game's own environment, over those above: an empty value unsets one.
    for (const auto& [name, value] : environment) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    if (logPipe) {
        close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[1]);
    } else {
        FILE* out = std::freopen(logPath.c_str(), "w", stdout);
        if (!out)
            _exit(97);
        dup2(fileno(stdout), 2);
    }
    if (!errorPath.empty()) {
        const int error = open(errorPath.c_str(), O_WRONLY);
        if (error < 0)
            _exit(95);
        dup2(error, 2);
        close(error);
    }
    if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0)
            _exit(96);
    }
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(98);
}

} // namespace gamewindow
