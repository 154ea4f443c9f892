// Starts the game as a developer would on a clean clone (its own process, a fresh save folder, an
// install folder whose data the first start builds from the sources), lets it run past the 100th
// frame and closes its window through the window manager's protocol; ends it the other ways a
// running game is ended from outside (its window destroyed, its X server gone) over a save folder
// it cannot write; and starts it where no display, or a display that misbehaves, is to be had.
#include "support/BoxWatch.h"
#include "support/DevTreeCopy.h"
#include "support/DisplayKeeper.h"
#include "support/EmptyInstall.h"
#include "support/FirstConnectionCloser.h"
#include "support/GameWindow.h"
#include "support/GameStacks.h"
#include "support/OneWayDisplay.h"
#include "support/OwnXServer.h"
#include "support/ResettingDisplay.h"
#include "support/UnwritableDataHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace gamewindow;

// Waits for the game to end by itself, looking tries times 50 ms apart; a game still running then
// is killed, and the answer is false, with where its threads waited in stacks. The exit status
// goes to status.
bool endedByItself(pid_t pid, int tries, int& status, std::string& stacks)
{
    for (int i = 0; i < tries; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stacks = gamestacks::gameStacks(pid);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// A developer's tree for the tests that need a game that keeps running (one without data ends
// soon after its window opens), copied once for the program and removed as it ends: the first
// start over it builds its data, and the starts after find it built.
const std::string& sharedDevTree()
{
    static const std::string tree = makeDevTreeCopy(HV_SOURCE_DIR);
    static const RemoveOnExit cleanup{{tree}};
    return tree;
}

// Waits for the game to run its frames: past the 100th frame, whose statistics it logs. A first
// start over a tree builds the data from the sources first, which takes minutes on a loaded
// machine under the sanitizers. A game that ends meanwhile fails, and so does one that shows no
// frames in four minutes (killed then, with its stacks).
::testing::AssertionResult framesRun(pid_t pid, const std::string& logPath)
{
    for (int i = 0; i < 4800; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (readAll(logPath).find("[render] polys:") != std::string::npos)
            return ::testing::AssertionSuccess();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return ::testing::AssertionFailure() << "the game ended early:\n" << readAll(logPath);
    }
    const std::string stacks = gamestacks::gameStacks(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ::testing::AssertionFailure() << "no frame statistics in four minutes\n" << readAll(logPath) << stacks;
}

TEST(GameRun, StartsRunsAndEndsWhenItsWindowIsClosed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << kNoDisplay;
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    // The first test of the program over the shared tree: its start builds the data, as a first
    // start on a clean clone does.
    const std::string install = sharedDevTree() + "/install";
    RemoveOnExit cleanup{{home}};

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, home, logPath, HV_LSAN_SUPPRESSIONS);
    ASSERT_GE(pid, 0);

    // Past the 100th frame, then close the window.
    ASSERT_TRUE(framesRun(pid, logPath));
    ASSERT_TRUE(closeWindow("Halvoreen", pid));

    int status = -1;
    std::string stacks;
    if (!endedByItself(pid, 600, status, stacks))
        FAIL() << "the game did not end after its window was closed\n" << readAll(logPath) << stacks;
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

// The ways a running game is ended from outside its own screens: its window closed (the close
// box, a desktop's logout), the window destroyed by another program (which the display then
// reports as an error of the game's next drawing), the X server gone (a desktop session that
// ends, a server that crashes), and the display gone while the game was sending to it, which it
// learns from a write that fails rather than from a read.
enum class HowItEnds { WindowClosed, WindowDestroyed, ServerEnded, RequestsCut };

// Another program destroys the game's window on the display.
bool destroyWindow(const std::string& display, pid_t pid)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    const Window w = findWindow(d, DefaultRootWindow(d), "Halvoreen", pid);
    if (w) {
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        XDestroyWindow(d, w);
        XSync(d, False);
        XSetErrorHandler(previous);
    }
    XCloseDisplay(d);
    return w != 0;
}

// A game on an X server of the test's own, over a save folder it cannot write (so that it holds its
// settings), its files in a folder of the test's own, removed however the test ends.
struct GameOnItsOwnServer {
    static std::string madeHome()
    {
        char tmpl[] = "/tmp/hvGameEndXXXXXX";
        return mkdtemp(tmpl);
    }
    // Starts the game (its standard error output to errorPath, where given) and waits until it
    // runs its frames.
    ::testing::AssertionResult runsItsFrames(const std::string& errorPath = {})
    {
        if (!server->up())
            return ::testing::AssertionFailure() << "no display of the test's own: " << std::strerror(errno);
        pid = gamewindow::startGame(HV_GAME_BINARY, sharedDevTree() + "/install", dataHome, logPath,
                                    HV_LSAN_SUPPRESSIONS, {{"DISPLAY", front ? front->display() : server->display()}},
                                    nullptr, -1, errorPath);
        if (pid < 0)
            return ::testing::AssertionFailure() << "the game did not start";
        return framesRun(pid, logPath);
    }
    // Ends the running game that way; fails where there was no window to close or destroy.
    ::testing::AssertionResult endsBy(HowItEnds end)
    {
        if (end == HowItEnds::ServerEnded)
            server.reset();
        else if (end == HowItEnds::RequestsCut) {
            if (!front || front->cut() == 0)
                return ::testing::AssertionFailure() << "no connection of the game's to cut\n" << readAll(logPath);
        } else if (!(end == HowItEnds::WindowClosed ? closeWindow("Halvoreen", pid, server->display())
                                                  : destroyWindow(server->display(), pid)))
            return ::testing::AssertionFailure() << "no window of the game's\n" << readAll(logPath);
        return ::testing::AssertionSuccess();
    }
    // Waits for the game to exit by itself after its end began: its exit status goes to exitStatus,
    // its log to log. A game that runs on is killed, its stacks in the failure.
    ::testing::AssertionResult exitsByItself(int& exitStatus, std::string& log)
    {
        int status = -1;
        std::string stacks;
        if (!endedByItself(pid, 1200, status, stacks))
            return ::testing::AssertionFailure() << "the game ran on\n" << readAll(logPath) << stacks;
        log = readAll(logPath);
        if (!WIFEXITED(status))
            return ::testing::AssertionFailure() << "the game did not exit: status " << status << "\n" << log;
        exitStatus = WEXITSTATUS(status);
        return ::testing::AssertionSuccess();
    }

    const std::string home = madeHome();
    const RemoveOnExit cleanup{{home}};
    const std::string logPath = home + "/out.log";
    const std::string dataHome = unwritableDataHome(home);
    // Last: what went wrong as it started is in errno.
    std::optional<ownx::OwnXServer> server{std::in_place};
    // Where set before the start, the display the game is given, in front of the server.
    std::unique_ptr<ownx::OneWayDisplay> front;
    pid_t pid = -1;
};

struct GameEndCase {
    const char* what;
    HowItEnds end;
    int status;
    // The game's own line on the end, in its log.
    const char* said;
};

// Ends the game that way and checks its end; a failure ends the check of this way only.
void endsGivingWhatItHoldsItsLastTry(const GameEndCase& c)
{
    SCOPED_TRACE(c.what);
    GameOnItsOwnServer game;
    if (c.end == HowItEnds::RequestsCut)
        game.front = std::make_unique<ownx::OneWayDisplay>(*game.server);
    ASSERT_TRUE(game.runsItsFrames());
    ASSERT_TRUE(game.endsBy(c.end));
    int status = -1;
    std::string log;
    ASSERT_TRUE(game.exitsByItself(status, log));
    EXPECT_EQ(status, c.status) << log;
    const size_t said = log.find(c.said);
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_NE(log.find("[fs] 1 saves never written, lost as the game ends: /save/config/config.xml", said),
              std::string::npos)
        << log;
    if (c.status != 0) {
        EXPECT_NE(log.find("Halvoreen: The game lost its display: "), std::string::npos) << log;
    }
}

// However the game ends, what it holds for a save folder it cannot write gets its last try, and
// what that cannot write is named in the log as lost: the settings, which the game saves as it
// starts. An end the display forces on the game says so on the standard error output too.
TEST(GameRun, EveryEndGivesWhatTheGameHoldsItsLastTry)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    const GameEndCase cases[] = {
        {"its window closed", HowItEnds::WindowClosed, 0, "[window] closed: the game ends"},
        {"its window destroyed by another program", HowItEnds::WindowDestroyed, 1,
         "[window] The game lost its display: the display at \""},
        {"the X server ended", HowItEnds::ServerEnded, 1, "[window] The game lost its display: the connection to the display"},
        {"the display gone as the game sent to it", HowItEnds::RequestsCut, 1,
         "[window] The game lost its display: the connection to the display"},
    };
    for (const GameEndCase& c : cases)
        endsGivingWhatItHoldsItsLastTry(c);
}

// Whether the process's main thread waits in a write to its standard error output.
bool waitsWritingItsErrors(pid_t pid)
{
    std::istringstream call(readAll("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number, fd;
    call >> number >> fd;
    return number == std::to_string(SYS_write) && fd == "0x2";
}

// The game's standard error output through a FIFO the test reads: copied as it comes until the
// test holds it, then filled, so that the game's next write to it waits until the test reads it.
class HeldErrorOutput {
public:
    explicit HeldErrorOutput(const std::string& path) : m_path(path)
    {
        if (mkfifo(path.c_str(), 0600) == 0)
            m_reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_reader >= 0)
            m_copy = std::thread([this] {
                while (!m_stop)
                    readSome(50);
            });
    }
    ~HeldErrorOutput()
    {
        stopCopying();
        if (m_reader >= 0)
            close(m_reader);
    }
    bool up() const { return m_reader >= 0; }
    // Fills the FIFO: the game's next write to its errors waits.
    bool hold()
    {
        stopCopying();
        const int writer = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0)
            return false;
        // Whole pages, then single bytes into what is left of the last one.
        const std::string page(4096, '.');
        while (write(writer, page.data(), page.size()) > 0) {
        }
        while (write(writer, ".", 1) > 0) {
        }
        const bool full = errno == EAGAIN;
        close(writer);
        m_text.clear();
        return full;
    }
    // Reads what comes until the game's end closes it, or for a minute at most.
    void readToTheEnd()
    {
        for (int i = 0; i < 1200 && readSome(50) != 0; ++i) {
        }
    }
    // What the game wrote since the hold, past the test's own filling.
    std::string text() const
    {
        const size_t first = m_text.find_first_not_of('.');
        return first == std::string::npos ? std::string() : m_text.substr(first);
    }

private:
    void stopCopying()
    {
        m_stop = true;
        if (m_copy.joinable())
            m_copy.join();
    }
    // What one wait of up to ms milliseconds read: > 0 bytes, 0 at the end, -1 for nothing yet.
    ssize_t readSome(int ms)
    {
        pollfd p{m_reader, POLLIN, 0};
        if (poll(&p, 1, ms) != 1)
            return -1;
        char buffer[4096];
        const ssize_t n = read(m_reader, buffer, sizeof buffer);
        if (n > 0)
            m_text.append(buffer, size_t(n));
        return n < 0 ? -1 : n;
    }

    const std::string m_path;
    int m_reader = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_copy;
    std::string m_text;
};

// The folder made writable while the game ends, once the end has begun (the game's first words on
// it wait on the test): what the game holds is written by the end's last try, not by the tries
// every few seconds while it runs, which came before and failed.
TEST(GameRun, WhatIsHeldIsWrittenByTheEndsLastTryOnceTheFolderIsFreed)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    const GameEndCase cases[] = {
        {"its window destroyed by another program", HowItEnds::WindowDestroyed, 1, ""},
        {"the X server ended", HowItEnds::ServerEnded, 1, ""},
    };
    for (const GameEndCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameOnItsOwnServer game;
        HeldErrorOutput errors(game.home + "/errors");
        ASSERT_TRUE(errors.up()) << std::strerror(errno);
        ASSERT_TRUE(game.runsItsFrames(game.home + "/errors"));
        ASSERT_TRUE(errors.hold());
        ASSERT_TRUE(game.endsBy(c.end));
        bool waits = false;
        for (int i = 0; i < 3000 && !waits; ++i) {
            waits = waitsWritingItsErrors(game.pid);
            int status = 0;
            if (!waits && waitpid(game.pid, &status, WNOHANG) == game.pid)
                FAIL() << "the game ended without a word on its errors\n" << readAll(game.logPath);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!waits) {
            const std::string stacks = gamestacks::gameStacks(game.pid);
            kill(game.pid, SIGKILL);
            waitpid(game.pid, nullptr, 0);
            FAIL() << "the game said nothing of its end in a minute\n" << readAll(game.logPath) << stacks;
        }
        // The folder can be made now: the data home's place is free.
        std::filesystem::remove(game.home + "/file");
        errors.readToTheEnd();

        int status = -1;
        std::string log;
        ASSERT_TRUE(game.exitsByItself(status, log));
        EXPECT_EQ(status, c.status) << log;
        // The write the game waited on was its word on the end.
        EXPECT_EQ(errors.text().rfind("Halvoreen: The game lost its display: ", 0), 0u) << errors.text();
        EXPECT_NE(log.find("[fs] held save written: /save/config/config.xml"), std::string::npos) << log;
        EXPECT_EQ(log.find("lost as the game ends"), std::string::npos) << log;
        EXPECT_NE(readAll(game.dataHome + "/halvoreen/save/config/config.xml").find("<maxFrameRate>"),
                  std::string::npos)
            << log;
    }
}

// TERM while the game plays (a session ending, kill's default) is the system's quit request: the
// frame loop ends after its frame, and the game ends its own way, with status 0, saying why. The
// game's own handler takes the signal (SDL's would have turned it into its quit event, which
// the game's events give in the same words).
TEST(GameRun, TermWhileItPlaysIsTheSystemsQuitRequest)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << kNoDisplay;
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    RemoveOnExit cleanup{{home}};

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, sharedDevTree() + "/install", home, logPath,
                                            HV_LSAN_SUPPRESSIONS);
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(framesRun(pid, logPath));
    kill(pid, SIGTERM);
    int status = -1;
    std::string stacks;
    if (!endedByItself(pid, 1200, status, stacks))
        FAIL() << "the game did not end after TERM\n" << readAll(logPath) << stacks;
    const std::string log = readAll(logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("[window] quit requested by the system: the game ends"), std::string::npos) << log;
}

// A start that reaches no display (SDL then falls back to a driver that draws into memory) says
// so and ends, rather than running its frames in a window nobody sees. Over a save folder it
// cannot write, what it holds gets its last try as it ends, as with every other end of the game.
TEST(GameRun, WithoutADisplayItSaysSoAndEnds)
{
    const EmptyInstall folders;
    const std::string& logPath = folders.logPath;
    const std::string& install = folders.install;

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, unwritableDataHome(folders.home), logPath, HV_LSAN_SUPPRESSIONS,
                                            {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    ASSERT_GE(pid, 0);
    // The game's own end; a start that ran on would be stopped after a long while.
    int status = -1;
    std::string stacks;
    if (!endedByItself(pid, 2400, status, stacks))
        FAIL() << "the game ran on without a display:\n" << readAll(logPath) << stacks;
    const std::string log = readAll(logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("The game cannot open its window: no display could be reached"), std::string::npos) << log;
    // Also on the standard error, beside the log: a test that runs the game in its own process
    // and records the log shows it there.
    EXPECT_NE(log.find("Halvoreen: The game cannot open its window: no display could be reached"), std::string::npos) << log;
    EXPECT_EQ(log.find("[fps]"), std::string::npos) << log;
    const size_t ends = log.find("[startup] no window, exiting");
    ASSERT_NE(ends, std::string::npos) << log;
    EXPECT_NE(log.find("[fs] 1 saves never written, lost as the game ends: /save/config/config.xml", ends), std::string::npos)
        << log;
}

// The game played to its end by a player who answers every box it shows at once (Return, its
// default button). The boxes are watched for on the X server the game draws on, by a connection
// of the test's own made once lookReady() allows it; onBox runs as each box shows, before it is
// answered. A game whose log stands still for a minute is given up on, and the failure says where
// its threads wait. The exit status goes to status.
::testing::AssertionResult answerBoxesToTheEnd(pid_t pid, const std::string& logPath, const std::string& lookDisplay,
                                               const std::function<bool()>& lookReady,
                                               const std::function<void(Display*)>& onBox, int& status)
{
    std::unique_ptr<BoxWatch> watch;
    size_t logged = 0;
    auto lastGrowth = std::chrono::steady_clock::now();
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (!watch && lookReady())
            watch = std::make_unique<BoxWatch>(lookDisplay);
        if (watch && watch->display()) {
            if (const Window box = watch->nextBox()) {
                onBox(watch->display());
                pressReturnOn(watch->display(), box);
            }
        }
        const size_t now = readAll(logPath).size();
        if (now != logged) {
            logged = now;
            lastGrowth = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastGrowth > std::chrono::seconds(60)) {
            result = ::testing::AssertionFailure() << "the game stood still\n"
                                                   << readAll(logPath) << gamestacks::gameStacks(pid);
            for (pid_t child : gamestacks::childrenOf(pid))
                kill(child, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    watch.reset();
    XSetErrorHandler(previous);
    return result;
}

// The save folder cannot be written, so the game tells the player so in a box before its window
// opens. Another client holds the display until the box shows, as on a desktop, and lets it go
// then; the box is answered at once. The display resets as its last client leaves, as a bare X
// server does: the box's own connection leaving must not be the last, or the display resets under
// the game's first connection, which it then closes (the game ended saying no display could be
// reached). The game holds the display itself from its box up to its window: the display never
// resets under it, and it opens its window at the first try.
TEST(GameRun, AfterABoxBeforeItsWindowTheDisplayDoesNotResetUnderIt)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    ownx::ResettingDisplay display;
    ASSERT_TRUE(display.up()) << "no display of the test's own: " << std::strerror(errno);
    const EmptyInstall folders;
    const std::string dataHome = unwritableDataHome(folders.home);

    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::string logPath = folders.home + "/start" + std::to_string(start) + ".log";
        DisplayKeeper keeper(display.display());
        ASSERT_TRUE(keeper.up()) << "the test could not hold its display";
        const int closedBefore = display.closedByReset();
        // Boxes shown, not answered by the game itself; an install folder without data: the game
        // ends by itself soon after its window opened, for want of its shaders.
        const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, folders.install, dataHome, logPath, HV_LSAN_SUPPRESSIONS,
                                                {{"DISPLAY", display.display()}, {"HALVOREEN_AUTO_RETRY", ""}});
        ASSERT_GE(pid, 0);
        bool boxBeforeWindow = false;
        int status = -1;
        ASSERT_TRUE(answerBoxesToTheEnd(
            pid, logPath, display.serverDisplay(), [] { return true; },
            [&](Display*) {
                // The game waits on its box: a window it has not begun to make by then comes after.
                if (keeper.up() && readAll(logPath).find("[startup] cw1") == std::string::npos)
                    boxBeforeWindow = true;
                keeper.release();
            },
            status));
        const std::string log = readAll(logPath);
        ASSERT_TRUE(boxBeforeWindow) << "no box before the window\n" << log;
        EXPECT_EQ(display.closedByReset() - closedBefore, 0) << "the display reset under the game\n" << log;
        EXPECT_NE(log.find("[startup] cw27"), std::string::npos) << log;
        EXPECT_EQ(log.find("cannot open its window"), std::string::npos) << log;
        EXPECT_EQ(log.find("trying again"), std::string::npos) << log;
        // Without its shaders the game cannot draw, and ends: the settings it could not save get
        // their last try first, as at every end of the game.
        EXPECT_NE(log.find("[fs] 1 saves never written, lost as the game ends: /save/config/config.xml"),
                  std::string::npos)
            << log;
    }
    // The display did reset, after each game ended.
    EXPECT_GE(display.resets(), 3);
}

// A display that loses the game's first connections: it closes them before they are set up (as an
// X server that resets does), or it takes one and never answers it (as a server can do with a
// connection made as it resets), which left the game waiting forever. The game asks the display
// again on a fresh connection and opens its window there. The display here is a server that does
// not listen on its abstract socket, where X clients knock first, and the test does: it takes the
// first connections there, then stops, so that later connections go on to the server's own socket.
// The game's window is looked for on that server while a box of the game's waits on it (the game
// then waits too, its window open). The logged line says how the connection was lost.
void expectTheWindowAfterLostConnections(int connections, ownx::FirstConnectionCloser::Takes takes, const char* logged)
{
    ownx::FirstConnectionCloser closer(connections, takes);
    ASSERT_TRUE(closer.up() && closer.arm()) << "no display of the test's own: " << std::strerror(errno);
    const EmptyInstall folders;
    const std::string& logPath = folders.logPath;

    // Boxes shown, not answered by the game itself: without data a report box comes once the
    // window is open.
    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, folders.install, folders.home, logPath,
                                            HV_LSAN_SUPPRESSIONS,
                                            {{"DISPLAY", closer.display()}, {"HALVOREEN_AUTO_RETRY", ""}});
    ASSERT_GE(pid, 0);
    int status = -1;
    bool windowShown = false;
    // Looks once the display has taken its connections: before, it would take the test's own.
    ASSERT_TRUE(answerBoxesToTheEnd(
        pid, logPath, closer.display(), [&] { return closer.closed() >= connections; },
        [&](Display* look) {
            const Window w = findWindow(look, DefaultRootWindow(look), "Halvoreen", pid);
            XWindowAttributes a{};
            if (w && XGetWindowAttributes(look, w, &a) && a.map_state == IsViewable)
                windowShown = true;
        },
        status));
    const std::string log = readAll(logPath);
    EXPECT_EQ(closer.closed(), connections) << "the game did not come back to the display:\n" << log;
    EXPECT_NE(log.find(logged), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot open its window"), std::string::npos) << log;
    EXPECT_TRUE(windowShown) << "the game's window is not on its display\n" << log;
}

// Three closed connections, each made again after a short pause.
TEST(GameRun, ADisplayThatClosesTheFirstConnectionsIsAskedAgain)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    expectTheWindowAfterLostConnections(3, ownx::FirstConnectionCloser::Takes::Closing,
                                        "closed the game's connection, trying again");
}

TEST(GameRun, ADisplayThatNeverAnswersTheFirstConnectionIsAskedAgain)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << kNoDisplay;
    expectTheWindowAfterLostConnections(1, ownx::FirstConnectionCloser::Takes::Unanswered,
                                        "did not answer in 1000 ms, asking again");
}

} // namespace
