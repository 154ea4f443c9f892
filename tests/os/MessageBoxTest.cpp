#include "os/DisplayHold.h"
#include "os/DisplayWaits.h"
#include "os/DisplayWatch.h"
#include "os/MessageBox.h"
#include "os/Window.h"

#include "support/FirstConnectionCloser.h"
#include "support/GameWindow.h"
#include "support/OnceAnsweringDisplay.h"
#include "support/OwnXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

TEST(MessageBox, LongLinesAreBrokenAtSpacesAndLongWordsKeptWhole)
{
    struct Case {
        const char* text;
        size_t columns;
        const char* shown;
    };
    const Case cases[] = {
        {"short line", 20, "short line"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"kept\nlines stay lines", 10, "kept\nlines stay\nlines"},
        {"the file /a/very/long/path/name.xml is damaged", 12, "the file\n/a/very/long/path/name.xml\nis damaged"},
        {"/no/space/at/all/in/this/line", 5, "/no/space/at/all/in/this/line"},
        {"ends in a newline\n", 40, "ends in a newline\n"},
        {"", 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::wrapBoxText(c.text, c.columns), c.shown) << c.text;
}

// Shows a box with Retry and Cancel on the display named, answered from a thread of the test's
// (the box holds the calling one) over a connection held throughout (to lookDisplay when given:
// the server behind the display), made before beforeTheBox() is called: Return is pressed once the
// box has been seen up for answerAfterMs. The box's answer; seen tells whether it showed.
os::BoxAnswer showAndAnswerABox(const std::string& display, const std::string& text, bool& seen,
                                const std::function<bool()>& beforeTheBox = {}, int answerAfterMs = 0,
                                const std::string& lookDisplay = {})
{
    seen = false;
    Display* d = XOpenDisplay((lookDisplay.empty() ? display : lookDisplay).c_str());
    if (!d)
        return os::BoxAnswer::NotShown;
    if (beforeTheBox && !beforeTheBox()) {
        XCloseDisplay(d);
        return os::BoxAnswer::NotShown;
    }
    const char* displayBefore = std::getenv("DISPLAY");
    const std::string before = displayBefore ? displayBefore : "";
    setenv("DISPLAY", display.c_str(), 1);
    std::atomic<bool> returned{false}, shown{false};
    std::thread player([&] {
        std::chrono::steady_clock::time_point seenAt{};
        while (!returned) {
            const std::vector<Window> boxes = gamewindow::boxesOn(d);
            if (!boxes.empty()) {
                if (!shown.exchange(true))
                    seenAt = std::chrono::steady_clock::now();
                if (std::chrono::steady_clock::now() - seenAt >= std::chrono::milliseconds(answerAfterMs))
                    gamewindow::pressReturnOn(d, boxes.front());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // A box that never shows leaves the call to give up by itself.
    const os::BoxAnswer answer = os::showRetryCancelBox("fp", text);
    returned = true;
    player.join();
    if (displayBefore)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
    XCloseDisplay(d);
    seen = shown;
    return answer;
}

// Each test begins with a fresh start: no hold, the bound's clock not running.
struct MessageBoxTest : ::testing::Test {
    void SetUp() override
    {
        os::releaseDisplayHold();
        os::DisplayWaits::instance().resetForTests(os::DisplayWaits::kBoundMs);
    }
    void TearDown() override { SetUp(); }
};

// A box is shown over its own connection to the display (SDL's, from a process of its own), which
// a display can close before it is set up: an X server resets as its last client leaves, and
// closes the connections made meanwhile. The box is tried again, and shown. The game holds the
// display already (a box before this one took the hold): the connection closed is the box's own.
TEST_F(MessageBoxTest, ABoxWhoseConnectionTheDisplayClosedIsShownAgain)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server to show a box on";
    ownx::FirstConnectionCloser closer(1);
    ASSERT_TRUE(closer.up()) << "no display of the test's own: " << std::strerror(errno);
    bool seen = false;
    EXPECT_EQ(showAndAnswerABox(closer.display(), "Shown once its display takes the connection.", seen,
                                [&] {
                                    setenv("DISPLAY", closer.display().c_str(), 1);
                                    os::DisplayWaits::Reach reach;
                                    return os::holdDisplay(reach) == os::DisplayHoldResult::Held && closer.arm();
                                }),
              os::BoxAnswer::Retry);
    EXPECT_TRUE(seen) << "the box was not shown";
    EXPECT_EQ(closer.closed(), 1) << "the box made too few connections to the display";
}

// A box shown before the game's window holds the display by a connection of the game's own from
// then on: the box leaving is then not the display's last client leaving, and a bare X server does
// not reset under the window's first connection (it can lose a connection made as it resets). The
// video start makes its connections while the hold lasts, then lets it go.
TEST_F(MessageBoxTest, ABoxBeforeTheWindowHoldsTheDisplayUpToTheVideoStart)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server to show a box on";
    ownx::OwnXServer server;
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    ASSERT_FALSE(os::displayHeld());
    bool seen = false;
    showAndAnswerABox(server.display(), "Shown before the window.", seen);
    ASSERT_TRUE(seen) << "the box was not shown";
    ASSERT_TRUE(os::displayHeld()) << "nothing holds the display after the box";

    const char* displayBefore = std::getenv("DISPLAY");
    const std::string before = displayBefore ? displayBefore : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    std::string error;
    EXPECT_TRUE(os::videoInit(&error)) << error;
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    if (displayBefore)
        setenv("DISPLAY", before.c_str(), 1);
    else
        unsetenv("DISPLAY");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    EXPECT_FALSE(os::displayHeld()) << "the hold outlived the video start";
}

// A box before the window whose own connection the display never answers (it answered the game's
// hold, then no more) is not waited on past the start's bound: its process is killed, the box is
// not shown, and the display is silent from then on, so that the next box is not shown at once.
TEST_F(MessageBoxTest, ABoxTheDisplayNeverAnswersIsCutAtTheBound)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::OnceAnsweringDisplay display(ownx::OnceAnsweringDisplay::First::PassedThrough);
    ASSERT_TRUE(display.up());
    os::DisplayWaits::instance().resetForTests(1500);
    const std::vector<pid_t> childrenBefore = os::DisplayWatch::children();
    // A box that is never cut would wait forever: after a minute the test ends its process itself
    // (from a thread of its own: SDL is called on the test's main thread only).
    std::atomic<bool> returned{false}, rescued{false};
    std::thread rescue([&] {
        const auto t0 = std::chrono::steady_clock::now();
        while (!returned && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (returned)
            return;
        rescued = true;
        for (const pid_t child : os::DisplayWatch::children())
            if (std::find(childrenBefore.begin(), childrenBefore.end(), child) == childrenBefore.end())
                kill(child, SIGKILL);
    });
    bool seen = false;
    const os::BoxAnswer answer =
        showAndAnswerABox(display.display(), "Never shown.", seen, {}, 0, display.serverDisplay());
    const std::vector<pid_t> childrenAfter = os::DisplayWatch::children();
    returned = true;
    rescue.join();
    const bool cameBack = !rescued;
    EXPECT_TRUE(cameBack) << "the box was waited on past the bound";
    EXPECT_EQ(answer, os::BoxAnswer::NotShown);
    EXPECT_FALSE(seen);
    EXPECT_GE(display.taken(), 2) << "the box made no connection of its own";
    EXPECT_TRUE(os::DisplayWaits::instance().silent());
    EXPECT_EQ(childrenAfter, childrenBefore) << "the box's process outlived the box";
}

// The time a box is up is its player's: a box left up longer than the start's bound is not cut,
// and answers what the player chose.
TEST_F(MessageBoxTest, ABoxUpLongerThanTheBoundIsNotCut)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::OwnXServer server;
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    // A bound the box's own start (its process, its connection) keeps well inside under sanitizers
    // on a loaded machine, and a box read for longer.
    os::DisplayWaits::instance().resetForTests(5000);
    bool seen = false;
    EXPECT_EQ(showAndAnswerABox(server.display(), "Read for longer than the bound.", seen, {}, 6500),
              os::BoxAnswer::Retry);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(os::DisplayWaits::instance().silent());
}
