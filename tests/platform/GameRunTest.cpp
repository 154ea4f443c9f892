// Starts the game as a player would (its own process, a fresh save folder), lets it run past the
// 100th frame and closes its window through the window manager's protocol.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool, Status) that gtest's names would run into.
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

Window findWindow(Display* d, Window w, const std::string& title)
{
    if (windowName(d, w) == title)
        return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = findWindow(d, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

// What the close box does: a WM_DELETE_WINDOW message to the window.
bool closeWindow(const std::string& title)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    Window w = findWindow(d, DefaultRootWindow(d), title);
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

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("CORVATH_DIR", HV_INSTALL_DIR, 1);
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
    ASSERT_TRUE(closeWindow("Halvoreen"));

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

    std::filesystem::remove_all(home);
}

} // namespace
