// Starts the game as a developer would on a clean clone (its own process, a fresh save folder, an
// install folder whose data the first start builds from the sources), lets it run past the 100th
// frame and closes its window through the window manager's protocol.
#include "support/DevTreeCopy.h"
#include "support/GameWindow.h"
#include "support/OwnXServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sched.h>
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

// A folder of the test's own (removed however the test ends) with an install folder without
// data, over which the game gets as far as its window and ends soon after, and its log's path.
struct EmptyInstall {
    EmptyInstall() : home(madeHome()), logPath(home + "/out.log"), install(home + "/install/"), cleanup{{home}}
    {
        std::filesystem::create_directories(install);
    }
    static std::string madeHome()
    {
        char tmpl[] = "/tmp/hvGameRunXXXXXX";
        return mkdtemp(tmpl);
    }
    const std::string home, logPath, install;
    RemoveOnExit cleanup;
};

// A start that reaches no display (SDL then falls back to a driver that draws into memory) says
// so and ends, rather than running its frames in a window nobody sees.
TEST(GameRun, WithoutADisplayItSaysSoAndEnds)
{
    const EmptyInstall folders;
    const std::string& home = folders.home;
    const std::string& logPath = folders.logPath;
    const std::string& install = folders.install;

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

// Runs look() in a process of its own and gives it up after ten seconds: a bare X server that
// resets as a connection comes can lose that connection, and its client then waits forever.
// Whether look() answered true in time.
bool lookAtTheDisplay(const std::function<bool()>& look)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(look() ? 0 : 1);
    if (pid < 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether a box the game shows is on the display; answer: it is answered as a player at once
// presses Return over it. A connection is made for each look and closed again, as a desktop tool's
// would be, and each such connection that leaves the display without a client resets it (a bare X
// server does).
bool lookForABox(const std::string& display, bool answer)
{
    return lookAtTheDisplay([&] {
        Display* d = XOpenDisplay(display.c_str());
        // A server that resets refuses connections for a moment: the next look tries again.
        if (!d)
            return false;
        const std::vector<Window> boxes = boxesOn(d);
        if (!boxes.empty() && answer)
            pressReturnOn(d, boxes.front());
        XCloseDisplay(d);
        return !boxes.empty();
    });
}

// A connection to the display held by a process of the test's own while this lives (up() tells
// whether it was made): the display does not reset meanwhile.
class DisplayKeeper {
public:
    explicit DisplayKeeper(const std::string& display)
    {
        // A connection the display lost as it reset is given up on and made again.
        for (int attempt = 0; attempt < 5 && m_pid < 0; ++attempt) {
            int ends[2];
            if (pipe(ends) != 0)
                return;
            const pid_t pid = fork();
            if (pid == 0) {
                close(ends[0]);
                if (!XOpenDisplay(display.c_str()))
                    _exit(1);
                (void)!write(ends[1], "k", 1);
                for (;;)
                    pause();
            }
            close(ends[1]);
            pollfd p{ends[0], POLLIN, 0};
            char c = 0;
            const bool held = pid > 0 && poll(&p, 1, 10000) == 1 && read(ends[0], &c, 1) == 1;
            close(ends[0]);
            if (held)
                m_pid = pid;
            else if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    ~DisplayKeeper() { release(); }
    DisplayKeeper(const DisplayKeeper&) = delete;
    DisplayKeeper& operator=(const DisplayKeeper&) = delete;

    bool up() const { return m_pid > 0; }
    void release()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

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

// Other work keeping one CPU busy while it lives.
struct BusyCpu {
    explicit BusyCpu(int cpu)
    {
        m_pid = fork();
        if (m_pid == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            volatile unsigned spin = 0;
            for (;;)
                spin = spin + 1;
        }
    }
    ~BusyCpu()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t m_pid = -1;
};

// A save folder the game cannot write, whatever rights the test runs with: the data home lies
// below a plain file, so that no folder can be made there.
std::string unwritableDataHome(const std::string& home)
{
    std::ofstream(home + "/file") << "a file where the game's data folder would be";
    return home + "/file/data";
}

// The save folder cannot be written, so the game tells the player so in a box before its window
// opens, and the box is answered at once; the game and its display share one CPU that other work
// keeps busy. The box's connection, or a look at the display, is then the display's last client,
// and a bare X server resets as it leaves: the game's first connection, made just then, was closed
// before it was set up, and the game ended saying no display could be reached (the old game, in
// about one start in ten); the box itself could be lost the same way. Every start shows its box
// and opens its window. Until the box shows, a connection of the test's keeps the display from
// resetting under the game's first connection: a server can lose a connection made as it resets,
// and nothing a client does then helps, where this test is about what the game causes.
TEST(GameRun, AfterABoxBeforeItsWindowEveryStartOpensItsWindow)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    const int cpu = firstOwnCpu();
    ownx::OwnXServer server({}, cpu);
    const BusyCpu busy(cpu);
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    const EmptyInstall folders;
    const std::string& home = folders.home;
    const std::string& install = folders.install;
    const std::string dataHome = unwritableDataHome(home);

    constexpr int kStarts = 20;
    std::vector<std::string> failed;
    int askedAgain = 0;
    for (int start = 1; start <= kStarts; ++start) {
        const std::string logPath = home + "/start" + std::to_string(start) + ".log";
        DisplayKeeper keeper(server.display());
        ASSERT_TRUE(keeper.up()) << "the test could not hold its display";
        pid_t pid = -1;
        {
            HeldToCpu held(cpu);
            // Boxes shown, not answered by the game itself; an install folder without data: the
            // game ends by itself soon after its window opened, for want of its shaders.
            pid = gamewindow::startGame(HV_GAME_BINARY, install, dataHome, logPath, HV_LSAN_SUPPRESSIONS,
                                        {{"DISPLAY", server.display()}, {"HALVOREEN_AUTO_RETRY", ""}});
        }
        ASSERT_GE(pid, 0);
        // Every box it shows is answered as soon as it shows, the display looked at fifty times a
        // second until the game has ended; a game whose log stands still for a long while is given
        // up on. The keeper goes as the first box shows, which is answered at the next look.
        int status = -1;
        size_t logged = 0;
        auto lastGrowth = std::chrono::steady_clock::now();
        bool ended = false;
        bool boxBeforeWindow = false;
        while (!ended) {
            // The game waits on the box it shows: a window it has not begun to make by then comes
            // after the box.
            if (lookForABox(server.display(), !keeper.up())) {
                keeper.release();
                if (readAll(logPath).find("[startup] cw1") == std::string::npos)
                    boxBeforeWindow = true;
            }
            ended = waitpid(pid, &status, WNOHANG) == pid;
            const size_t now = readAll(logPath).size();
            if (now != logged) {
                logged = now;
                lastGrowth = std::chrono::steady_clock::now();
            } else if (!ended && std::chrono::steady_clock::now() - lastGrowth > std::chrono::seconds(120)) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                FAIL() << "start " << start << ": the game stood still\n" << readAll(logPath);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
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
    ownx::FirstConnectionCloser closer;
    ASSERT_TRUE(closer.up() && closer.arm()) << "no display of the test's own: " << std::strerror(errno);
    const EmptyInstall folders;
    const std::string& home = folders.home;
    const std::string& logPath = folders.logPath;
    const std::string& install = folders.install;

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, home, logPath, HV_LSAN_SUPPRESSIONS,
                                            {{"DISPLAY", closer.display()}});
    ASSERT_GE(pid, 0);
    // The game's own end: without data it ends soon after its window opened.
    int status = -1;
    if (!endedByItself(pid, 2400, status))
        FAIL() << "the game did not end:\n" << readAll(logPath);
    const std::string log = readAll(logPath);
    ASSERT_GT(closer.closed(), 0) << "the game made no connection to the display:\n" << log;
    EXPECT_NE(log.find("[startup] no display could be reached at \"" + closer.display() + "\" (SDL: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("trying again"), std::string::npos) << log;
    EXPECT_NE(log.find("[startup] cw27"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot open its window"), std::string::npos) << log;
}

} // namespace
