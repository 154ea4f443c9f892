// Starts the game as a developer would on a clean clone (its own process, a fresh save folder, an
// install folder whose data the first start builds from the sources), lets it run past the 100th
// frame and closes its window through the window manager's protocol.
#include "support/DevTreeCopy.h"
#include "support/GameWindow.h"
#include "support/OwnXServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace gamewindow;

// Waits for the game to end by itself, looking tries times 50 ms apart; a game still running then
// is killed, and the answer is false. The exit status goes to status.
bool endedByItself(pid_t pid, int tries, int& status)
{
    for (int i = 0; i < tries; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

TEST(GameRun, StartsRunsAndEndsWhenItsWindowIsClosed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << kNoDisplay;
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    const std::string tree = makeDevTreeCopy(HV_SOURCE_DIR);
    const std::string install = tree + "/install";
    RemoveOnExit cleanup{{home, tree}};

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, home, logPath, HV_LSAN_SUPPRESSIONS);
    ASSERT_GE(pid, 0);

    // Past the 100th frame (the statistics are logged), then close the window. The first start
    // builds the data from the sources, which takes minutes on a loaded machine under sanitizers.
    bool sawStats = false;
    for (int i = 0; i < 4800 && !sawStats; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sawStats = readAll(logPath).find("[render] polys:") != std::string::npos;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the game ended early:\n" << readAll(logPath);
    }
    ASSERT_TRUE(sawStats) << readAll(logPath);
    ASSERT_TRUE(closeWindow("Halvoreen", pid));

    int status = -1;
    if (!endedByItself(pid, 600, status))
        FAIL() << "the game did not end after its window was closed";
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
    // The game says why it ended.
    EXPECT_NE(log.find("[window] closed: the game ends"), std::string::npos) << log;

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

// A start that reaches no display (SDL then falls back to a driver that draws into memory) says
// so and ends, rather than running its frames in a window nobody sees.
TEST(GameRun, WithoutADisplayItSaysSoAndEnds)
{
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    const std::string install = home + "/install/";
    std::filesystem::create_directories(install);
    RemoveOnExit cleanup{{home}};

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, home, logPath, HV_LSAN_SUPPRESSIONS,
                                            {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    ASSERT_GE(pid, 0);
    // The game's own end; a start that ran on would be stopped after a long while.
    int status = -1;
    if (!endedByItself(pid, 2400, status))
        FAIL() << "the game ran on without a display:\n" << readAll(logPath);
    const std::string log = readAll(logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("The game cannot open its window: no display could be reached"), std::string::npos) << log;
    // Also on the standard error, beside the log: a test that runs the game in its own process
    // and records the log shows it there.
    EXPECT_NE(log.find("Halvoreen: The game cannot open its window: no display could be reached"), std::string::npos) << log;
    EXPECT_EQ(log.find("[fps]"), std::string::npos) << log;
}

// The windows of the window system's boxes the game shows: the error report's box ("fp") and the
// warning box ("Error").
std::vector<Window> boxesOn(Display* d)
{
    std::vector<Window> boxes;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            // The box names itself in UTF-8, which XFetchName does not read.
            XTextProperty name{};
            std::string text;
            if (XGetWMName(d, children[i], &name) && name.value) {
                text.assign(reinterpret_cast<const char*>(name.value), name.nitems);
                XFree(name.value);
            }
            XWindowAttributes a{};
            if ((text == "fp" || text == "Error") && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                boxes.push_back(children[i]);
        }
        if (children)
            XFree(children);
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    return boxes;
}

// Answers the box the game shows on the display, as a player at once presses Return over it.
// Whether there was one.
bool answerABox(Display* d)
{
    const std::vector<Window> boxes = boxesOn(d);
    if (boxes.empty())
        return false;
    XWindowAttributes a{};
    XGetWindowAttributes(d, boxes.front(), &a);
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(d, boxes.front(), DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
    // Without a window manager nobody gives the box the keyboard: the player's click on it.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSetInputFocus(d, boxes.front(), RevertToPointerRoot, CurrentTime);
    const KeyCode enter = XKeysymToKeycode(d, XK_Return);
    XTestFakeKeyEvent(d, enter, True, CurrentTime);
    XTestFakeKeyEvent(d, enter, False, CurrentTime);
    XSync(d, False);
    return true;
}

// The CPU this test may run on first: the game and its display are held to it.
int firstOwnCpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return 0;
}

// A game started from the calling thread while it is held to one CPU runs on that CPU alone.
struct HeldToCpu {
    explicit HeldToCpu(int cpu)
    {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~HeldToCpu() { sched_setaffinity(0, sizeof m_before, &m_before); }
    cpu_set_t m_before{};
};

// A save folder the game cannot write, whatever rights the test runs with: the data home lies
// below a plain file, so that no folder can be made there.
std::string unwritableDataHome(const std::string& home)
{
    std::ofstream(home + "/file") << "a file where the game's data folder would be";
    return home + "/file/data";
}

// The save folder cannot be written, so the game tells the player so in a box before its window
// opens, and the box is answered at once. The box's connection is then the display's last client,
// and a bare X server resets as it leaves: the game's first connection, made just then, was
// closed before it was set up, and the game ended saying no display could be reached (about one
// start in ten on one busy core). Every start opens its window.
TEST(GameRun, AfterABoxBeforeItsWindowEveryStartOpensItsWindow)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    const int cpu = firstOwnCpu();
    ownx::OwnXServer server({}, cpu);
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string install = home + "/install/";
    std::filesystem::create_directories(install);
    RemoveOnExit cleanup{{home}};
    const std::string dataHome = unwritableDataHome(home);

    constexpr int kStarts = 20;
    std::vector<std::string> failed;
    int askedAgain = 0;
    for (int start = 1; start <= kStarts; ++start) {
        const std::string logPath = home + "/start" + std::to_string(start) + ".log";
        pid_t pid = -1;
        {
            HeldToCpu held(cpu);
            // Boxes shown, not answered by the game itself; an install folder without data: the
            // game ends by itself soon after its window opened, for want of its shaders.
            pid = gamewindow::startGame(HV_GAME_BINARY, install, dataHome, logPath, HV_LSAN_SUPPRESSIONS,
                                        {{"DISPLAY", server.display()}, {"HALVOREEN_AUTO_RETRY", ""}});
        }
        ASSERT_GE(pid, 0);
        // Every box it shows is answered as soon as it shows, until the game has ended; a game
        // whose log stands still for a long while is given up on. The test looks at the display
        // only from the game's report (logged as its box opens) until the box is answered, and
        // leaves it then, as a player's desktop tool would: looking all the while, the test's own
        // connection would leave the display last (which resets it) at any moment, and could take
        // the box's connection down with the game's.
        int status = -1;
        size_t logged = 0, reportsSeen = 0;
        auto lastGrowth = std::chrono::steady_clock::now();
        bool ended = false;
        bool boxBeforeWindow = false;
        Display* looking = nullptr;
        while (!ended) {
            const std::string log = readAll(logPath);
            if (!looking && log.find("[zibError]", reportsSeen) != std::string::npos)
                looking = XOpenDisplay(server.display().c_str());
            // The game waits on the box it shows: a window it has not begun to make by then comes
            // after the box.
            if (looking && answerABox(looking)) {
                XCloseDisplay(looking);
                looking = nullptr;
                reportsSeen = log.size();
                if (log.find("[startup] cw1") == std::string::npos)
                    boxBeforeWindow = true;
            }
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (log.size() != logged) {
                logged = log.size();
                lastGrowth = std::chrono::steady_clock::now();
            } else if (!ended && std::chrono::steady_clock::now() - lastGrowth > std::chrono::seconds(120)) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                FAIL() << "start " << start << ": the game stood still\n" << readAll(logPath);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (looking)
            XCloseDisplay(looking);
        const std::string log = readAll(logPath);
        ASSERT_TRUE(boxBeforeWindow) << "no box before the window\n" << log;
        if (log.find("[startup] cw27") == std::string::npos || log.find("cannot open its window") != std::string::npos)
            failed.push_back("start " + std::to_string(start) + ":\n" + log);
        if (log.find("trying again") != std::string::npos)
            ++askedAgain;
    }
    std::printf("[game run] %d of %d starts asked their display again\n", askedAgain, kStarts);
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << kStarts << " starts did not open their window; the first:\n"
                                << failed.front();
}

// A display that closes the game's first connection before it is set up (as an X server that
// resets does) makes SDL fall back to a driver that draws nowhere: the game asks the display again
// and opens its window. The display here is a server that does not listen on its abstract socket,
// where X clients knock first, and the test does: it takes the first connection, reads its set-up
// request and closes it; later connections find the abstract socket shut and go on to the
// server's own.
TEST(GameRun, ADisplayThatClosesTheFirstConnectionIsAskedAgain)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    ownx::OwnXServer server({"-nolisten", "local"});
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    const std::string install = home + "/install/";
    std::filesystem::create_directories(install);
    RemoveOnExit cleanup{{home}};

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(server.number());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
    ASSERT_EQ(listen(listener, 4), 0);

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, home, logPath, HV_LSAN_SUPPRESSIONS,
                                            {{"DISPLAY", server.display()}});
    ASSERT_GE(pid, 0);
    // The first connection: its set-up request read, then closed, and no other taken here.
    size_t setupBytes = 0;
    pollfd p{listener, POLLIN, 0};
    for (int i = 0; i < 2400 && setupBytes == 0; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the game ended before it asked the display:\n" << readAll(logPath);
        if (poll(&p, 1, 50) == 1) {
            const int connection = accept(listener, nullptr, nullptr);
            ASSERT_GE(connection, 0);
            pollfd q{connection, POLLIN, 0};
            char request[4096];
            if (poll(&q, 1, 60000) == 1)
                setupBytes = size_t(std::max<ssize_t>(read(connection, request, sizeof request), 0));
            close(connection);
        }
    }
    close(listener);
    ASSERT_GT(setupBytes, 0u) << "the game made no connection to the display:\n" << readAll(logPath);

    // The game's own end: without data it ends soon after its window opened.
    int status = -1;
    if (!endedByItself(pid, 2400, status))
        FAIL() << "the game did not end:\n" << readAll(logPath);
    const std::string log = readAll(logPath);
    EXPECT_NE(log.find("[startup] no display could be reached at \"" + server.display() + "\" (SDL: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("trying again"), std::string::npos) << log;
    EXPECT_NE(log.find("[startup] cw27"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot open its window"), std::string::npos) << log;
}

} // namespace
