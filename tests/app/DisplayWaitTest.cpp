// The real game started on displays of the test's own that never answer, or answer once and then
// no more, or refuse its cookie: no start waits without a bound. It ends by itself once its bound
// passes (the test sets a short one), saying why on the standard error, with a box before its
// window or without; a quit signal sent while it waits ends it at once; a box the player reads
// for longer than the bound is left up.
#include "support/BoxWatch.h"
#include "support/EmptyInstall.h"
#include "support/FreezingDisplay.h"
#include "support/GameStacks.h"
#include "support/GameWindow.h"
#include "support/OnceAnsweringDisplay.h"
#include "support/OwnXServer.h"
#include "support/SilentDisplay.h"
#include "support/UnwritableDataHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace gamewindow;

// The bound the game runs with in these tests, and its words.
constexpr int kTestBoundMs = 3000;
constexpr const char* kTestBoundWords = "did not answer the game's connections in 3 s";
// Long enough that only a quit signal can end the wait in the tests that send one.
constexpr int kSignalTestBoundMs = 600000;

// How a start is made: on which display, with a box before the window (a save folder the game
// cannot write, boxes shown to a player) or not, with which bound and what else in its
// environment.
struct StartOn {
    StartOn(std::string displayName, bool box = false, int bound = kTestBoundMs,
            std::vector<std::pair<std::string, std::string>> more = {})
        : display(std::move(displayName)), boxFirst(box), boundMs(bound), environment(std::move(more))
    {
    }
    std::string display;
    bool boxFirst;
    int boundMs;
    std::vector<std::pair<std::string, std::string>> environment;
};

pid_t startOn(const EmptyInstall& folders, const StartOn& how)
{
    std::vector<std::pair<std::string, std::string>> environment{
        {"DISPLAY", how.display},
        {"WAYLAND_DISPLAY", ""},
        {"HALVOREEN_TEST_DISPLAY_BOUND_MS", std::to_string(how.boundMs)},
        {"HALVOREEN_AUTO_RETRY", how.boxFirst ? "" : "1"}};
    environment.insert(environment.end(), how.environment.begin(), how.environment.end());
    return startGame(HV_GAME_BINARY, folders.install, how.boxFirst ? unwritableDataHome(folders.home) : folders.home,
                     folders.logPath, HV_LSAN_SUPPRESSIONS, environment);
}

// Waits for the game to end by itself within limitS; a game still running then is killed, its
// stacks in the failure. The exit status goes to status.
::testing::AssertionResult endsWithin(pid_t pid, double limitS, int& status, const std::string& logPath)
{
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < limitS) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string stacks = gamestacks::gameStacks(pid);
    for (pid_t child : gamestacks::childrenOf(pid))
        kill(child, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ::testing::AssertionFailure() << "the game still waited after " << limitS << " s\n"
                                         << readAll(logPath) << stacks;
}

// Waits until ready() holds, looking every 20 ms, at most limitS; false when the game ended first
// or the time ran out.
bool waitFor(pid_t pid, const std::function<bool()>& ready, double limitS = 120)
{
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < limitS) {
        if (ready())
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG | WNOWAIT) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The start ends by itself once its bound passes (plus what the start takes before its first try
// and after its cut, which a loaded machine under sanitizers stretches): status 1, the why on the
// standard error.
void expectEndsSayingTheDisplayIsSilent(const StartOn& how)
{
    const EmptyInstall folders;
    const pid_t pid = startOn(folders, how);
    ASSERT_GE(pid, 0);
    int status = -1;
    ASSERT_TRUE(endsWithin(pid, how.boundMs / 1000.0 + 90, status, folders.logPath));
    const std::string log = readAll(folders.logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("Halvoreen: The game cannot open its window: the display at \"" + how.display + "\" " +
                       kTestBoundWords),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("[startup] cw1"), std::string::npos) << "a window was begun\n" << log;
}

TEST(DisplayWait, ALocalDisplayThatAnswersNothingEndsTheStartAtTheBound)
{
    ownx::SilentDisplay display(ownx::SilentDisplay::Transport::Local);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display()));
    EXPECT_GE(display.taken(), 2) << "the game did not ask again on a fresh connection";
}

// A box first: its hold waits under the same bound as the video start's, which then fails at once
// (and the warning box that says why is not shown on a display found silent).
TEST(DisplayWait, ALocalDisplayThatAnswersNothingEndsTheStartAtTheBoundWithABoxFirst)
{
    ownx::SilentDisplay display(ownx::SilentDisplay::Transport::Local);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display(), true));
}

TEST(DisplayWait, ATcpDisplayThatAnswersNothingEndsTheStartAtTheBound)
{
    ownx::SilentDisplay display(ownx::SilentDisplay::Transport::Tcp);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display()));
    EXPECT_GE(display.taken(), 2) << "the game did not ask again on a fresh connection";
}

TEST(DisplayWait, ATcpDisplayThatAnswersNothingEndsTheStartAtTheBoundWithABoxFirst)
{
    ownx::SilentDisplay display(ownx::SilentDisplay::Transport::Tcp);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display(), true));
}

// The game's hold is answered; the video start's own connection (Xlib's, under SDL) never is.
TEST(DisplayWait, ADisplayThatAnswersItsFirstConnectionAndNoMoreEndsTheStartAtTheBound)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::OnceAnsweringDisplay display(ownx::OnceAnsweringDisplay::First::PassedThrough);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display()));
    EXPECT_GE(display.taken(), 2) << "the video start made no connection of its own";
}

// The hold is answered; the box's own connection never is: the box is cut at the bound, and the
// start ends.
TEST(DisplayWait, ADisplayThatAnswersItsFirstConnectionAndNoMoreEndsTheStartAtTheBoundWithABoxFirst)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::OnceAnsweringDisplay display(ownx::OnceAnsweringDisplay::First::PassedThrough);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display(), true));
    EXPECT_GE(display.taken(), 2) << "the box made no connection of its own";
}

// Every connection is set up, and then the display answers nothing more: Xlib waits in the round
// trip it makes inside its XOpenDisplay.
TEST(DisplayWait, ADisplayThatAnswersTheSetupAndNothingMoreEndsTheStartAtTheBound)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::FreezingDisplay display;
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display()));
    EXPECT_GE(display.setUp(), 2) << "the video start's own connection was not set up";
}

TEST(DisplayWait, ADisplayThatAnswersTheSetupAndNothingMoreEndsTheStartAtTheBoundWithABoxFirst)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::FreezingDisplay display;
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display(), true));
}

// The display answers the setup and the first round trip, then nothing more: Xlib has opened its
// connection, and waits on it in a round trip of SDL's video start, which the cut ends through the
// X library's IO-error handler. The start still ends as any start cut at its bound does.
TEST(DisplayWait, ADisplayThatStandsStillOnAnOpenConnectionEndsTheStartAtTheBound)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::FreezingDisplay display(1);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display()));
}

// The display closes the first connection (as a resetting server does) and takes the next without
// answering it: the closed one is asked again, not taken for a refusal, and the one never answered
// is waited on no longer than the bound.
TEST(DisplayWait, ADisplayThatClosesTheFirstConnectionAndAnswersNoneAfterEndsTheStartAtTheBound)
{
    ownx::OnceAnsweringDisplay display(ownx::OnceAnsweringDisplay::First::Closed);
    ASSERT_TRUE(display.up());
    expectEndsSayingTheDisplayIsSilent(StartOn(display.display()));
    EXPECT_GE(display.taken(), 2) << "the game did not ask again after the close";
}

// A quit signal while the start waits on the display ends it at once, as the system's quit request
// does: status 0, and the log says what ended it. The bound here is ten minutes: only the signal
// can end the start in the test's time. waits() tells when the game waits.
void expectASignalEndsTheWait(const std::string& display, bool boxFirst, int signal, const std::function<bool()>& waits)
{
    const EmptyInstall folders;
    const pid_t pid = startOn(folders, StartOn(display, boxFirst, kSignalTestBoundMs));
    ASSERT_GE(pid, 0);
    if (!waitFor(pid, waits)) {
        int status = -1;
        (void)endsWithin(pid, 0, status, folders.logPath);
        FAIL() << "the game did not come to its wait\n" << readAll(folders.logPath);
    }
    kill(pid, signal);
    int status = -1;
    ASSERT_TRUE(endsWithin(pid, 60, status, folders.logPath)) << "after the signal";
    const std::string log = readAll(folders.logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    EXPECT_NE(log.find("[window] quit requested by the system (" + name + ") while the game started: the game ends"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Halvoreen: The game was asked to quit (" + name + ") while it started."), std::string::npos)
        << log;
    // A box the signal closed is not told as one that could not be shown, after which the game
    // would have played on.
    EXPECT_EQ(log.find("No box could be shown"), std::string::npos) << log;
    EXPECT_EQ(log.find("the report answers Retry"), std::string::npos) << log;
}

TEST(DisplayWait, TermEndsAStartWaitingForTheDisplaysAnswer)
{
    ownx::SilentDisplay display(ownx::SilentDisplay::Transport::Local);
    ASSERT_TRUE(display.up());
    expectASignalEndsTheWait(display.display(), false, SIGTERM, [&] { return display.taken() >= 1; });
}

// The signal comes once the game waits on its second connection to a display that answered the
// first (the game's hold) and answers no more.
void expectASignalEndsTheWaitAfterTheFirstAnswer(bool boxFirst, int signal)
{
    ownx::OnceAnsweringDisplay display(ownx::OnceAnsweringDisplay::First::PassedThrough);
    ASSERT_TRUE(display.up());
    expectASignalEndsTheWait(display.display(), boxFirst, signal, [&] { return display.taken() >= 2; });
}

// Ctrl-C in a terminal.
TEST(DisplayWait, IntEndsAStartWaitingInXlibForTheDisplaysAnswer)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    expectASignalEndsTheWaitAfterTheFirstAnswer(false, SIGINT);
}

// The box before the window waits on a connection the display never answers: TERM kills the box's
// process, and the start ends.
TEST(DisplayWait, TermEndsAStartWhoseBoxTheDisplayNeverAnswers)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    expectASignalEndsTheWaitAfterTheFirstAnswer(true, SIGTERM);
}

// A box up before the window, its player reading it: TERM closes the box (its process is killed)
// and ends the start.
TEST(DisplayWait, TermClosesABoxUpBeforeTheWindowAndEndsTheStart)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::OwnXServer server;
    ASSERT_TRUE(server.up());
    BoxWatch watch(server.display());
    ASSERT_NE(watch.display(), nullptr);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    expectASignalEndsTheWait(server.display(), true, SIGTERM, [&] { return watch.nextBox() != 0; });
    XSync(watch.display(), False);
    EXPECT_TRUE(boxesOn(watch.display()).empty()) << "the box outlived the game";
    XSetErrorHandler(previous);
}

// A display that refuses the game's cookie (a desktop's authority file holds a stale one under this
// machine's name) was reached: the game says it refused, and why, in the display's own words.
TEST(DisplayWait, ADisplayThatRefusesTheCookieIsToldAsRefusingIt)
{
    if (!ownx::canStartXServer() || std::system("command -v xauth > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no X server or xauth";
    const EmptyInstall folders;
    const std::string serverCookies = folders.home + "/server", userCookies = folders.home + "/user";
    const std::string line =
        "ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 00112233445566778899aabbccddeeff";
    ASSERT_EQ(std::system(("echo '" + line + "' | xauth -q -f " + serverCookies + " nmerge - 2>/dev/null").c_str()), 0);
    ownx::OwnXServer server({"-auth", serverCookies});
    ASSERT_TRUE(server.up());
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    ASSERT_EQ(std::system(("xauth -q -f " + userCookies + " add " + host + "/unix:" + std::to_string(server.number()) +
                           " MIT-MAGIC-COOKIE-1 ffeeddccbbaa99887766554433221100 2>/dev/null")
                              .c_str()),
              0);
    // The game's own bound: the refusal, not the bound, must end the start however slow it runs.
    const pid_t pid = startOn(folders, StartOn(server.display(), false, 60000, {{"XAUTHORITY", userCookies}}));
    ASSERT_GE(pid, 0);
    int status = -1;
    ASSERT_TRUE(endsWithin(pid, 90, status, folders.logPath));
    const std::string log = readAll(folders.logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("Halvoreen: The game cannot open its window: the display at \"" + server.display() +
                       "\" refused the game's connection: Invalid MIT-MAGIC-COOKIE-1 key"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("no display could be reached"), std::string::npos) << log;
}

// The time a box before the window is up is its player's: a box read for longer than the bound is
// left up, and once answered the start goes on to its window.
TEST(DisplayWait, ABoxReadLongerThanTheBoundIsLeftUp)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::OwnXServer server;
    ASSERT_TRUE(server.up());
    const EmptyInstall folders;
    // A bound that the rest of the start (the video start and the window, under sanitizers on a
    // loaded machine) keeps well inside, and a box read for longer.
    constexpr int kBoundMs = 15000;
    const pid_t pid = startOn(folders, StartOn(server.display(), true, kBoundMs));
    ASSERT_GE(pid, 0);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    {
        BoxWatch watch(server.display());
        ASSERT_NE(watch.display(), nullptr);
        // The first box is read for longer than the bound; every later one is answered at once. Without
        // data the game ends by itself soon after its window opened, for want of its shaders.
        int boxes = 0;
        std::chrono::steady_clock::time_point firstSeen{};
        Window first = 0;
        int status = -1;
        bool ended = false;
        const auto t0 = std::chrono::steady_clock::now();
        while (!ended && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(180)) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (const Window box = watch.nextBox()) {
                if (boxes++ == 0) {
                    first = box;
                    firstSeen = std::chrono::steady_clock::now();
                } else {
                    pressReturnOn(watch.display(), box);
                }
            }
            if (first && std::chrono::steady_clock::now() - firstSeen > std::chrono::milliseconds(kBoundMs + 2000)) {
                EXPECT_FALSE(boxesOn(watch.display()).empty()) << "the box was cut while its player read it\n"
                                                               << readAll(folders.logPath);
                pressReturnOn(watch.display(), first);
                first = 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            ASSERT_TRUE(endsWithin(pid, 0, status, folders.logPath));
        }
        ASSERT_GE(boxes, 1) << "no box before the window\n" << readAll(folders.logPath);
    }
    XSetErrorHandler(previous);
    const std::string log = readAll(folders.logPath);
    EXPECT_NE(log.find("[startup] cw27"), std::string::npos) << log;
    EXPECT_EQ(log.find("did not answer"), std::string::npos) << log;
}

} // namespace
