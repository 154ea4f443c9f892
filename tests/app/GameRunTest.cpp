// Starts the game as a developer would on a clean clone (its own process, a fresh save folder, an
// install folder whose data the first start builds from the sources), lets it run past the 100th
// frame and closes its window through the window manager's protocol.
#include "support/DevTreeCopy.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool, Status) that gtest's names would run into.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string windowName(Display* d, Window w)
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
long windowPid(Display* d, Window w)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// The window of that title made by that process: tests that run at the same time on the same
// display open hidden windows of the same title.
Window findWindow(Display* d, Window w, const std::string& title, pid_t pid)
{
    if (windowName(d, w) == title && windowPid(d, w) == long(pid))
        return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = findWindow(d, children[i], title, pid);
        if (children)
            XFree(children);
    }
    return found;
}

// What the close box does: a WM_DELETE_WINDOW message to the window.
bool closeWindow(const std::string& title, pid_t pid)
{
    Display* d = XOpenDisplay(nullptr);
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

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GameRun, StartsRunsAndEndsWhenItsWindowIsClosed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    const std::string tree = makeDevTreeCopy(HV_SOURCE_DIR);
    const std::string install = tree + "/install";
    RemoveOnExit cleanup{{home, tree}};

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("CORVATH_DIR", install.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("HALVOREEN_AUTO_RETRY", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Nobody listens on this port: the log goes to standard output.
        setenv("HALVOREEN_CONSOLE_PORT", "1", 1);
        // The system's own libraries (D-Bus behind SDL) keep a few bytes until exit.
        setenv("LSAN_OPTIONS", "suppressions=" HV_LSAN_SUPPRESSIONS, 1);
        FILE* out = std::freopen(logPath.c_str(), "w", stdout);
        if (!out)
            _exit(97);
        dup2(fileno(stdout), 2);
        execl(HV_GAME_BINARY, HV_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(98);
    }

    // Past the 100th frame (the statistics are logged), then close the window.
    bool sawStats = false;
    for (int i = 0; i < 1200 && !sawStats; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sawStats = readAll(logPath).find("[render] polys:") != std::string::npos;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the game ended early:\n" << readAll(logPath);
    }
    ASSERT_TRUE(sawStats) << readAll(logPath);
    ASSERT_TRUE(closeWindow("Halvoreen", pid));

    int status = -1;
    for (int i = 0; i < 600; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the game did not end after its window was closed";
    }
    const std::string log = readAll(logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;

    // The start-up stages in order.
    size_t at = 0;
    for (const char* line : {"[startup] begin", "[startup] time", "[startup] input", "[startup] display",
                             "[startup] registerWndClass", "[startup] createWindow", "[startup] max texture size ",
                             "[startup] shader compile /assets/shaders/main.vert 1",
                             "[startup] shader compile /assets/shaders/main.frag 1", "[fps] ",
                             "[render] polys: "}) {
        size_t next = log.find(line, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = next;
    }
    EXPECT_EQ(log.find("zibError"), std::string::npos) << log;

    // The configuration file holds the keys read at start-up, with their defaults.
    const std::string config = readAll(home + "/halvoreen/save/config/config.xml");
    for (const char* key : {"<maxFrameRate>60</maxFrameRate>", "<mouseControl>true</mouseControl>",
                            "<x>1280</x>", "<y>720</y>", "<fullScreen>false</fullScreen>"})
        EXPECT_NE(config.find(key), std::string::npos) << key << "\n" << config;

    // The first start built the data: templates, assets and the start screen's sprite files.
    for (const char* built : {"/data/objects/levels/startScreen/startScreen.xml", "/data/assets/shaders/main.vert",
                              "/data/assets/text/enStrings.txt", "/data/assets/startScreen/title.png",
                              "/data/assets/spritePack/startScreen/pack.png"})
        EXPECT_TRUE(std::filesystem::exists(install + built)) << built;
}

} // namespace
