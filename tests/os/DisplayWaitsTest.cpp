// The one rule every wait of the start on the display follows: its waits for an answer double from
// a second, never past the start's bound; a closed connection is tried again five times at most,
// each pause a tenth of a second longer; once the bound passes the display is silent, and every try
// fails at once with the same why; the time a box is up, the player's, does not count.
#include "os/DisplayHold.h"
#include "os/DisplayWaits.h"
#include "os/MessageBox.h"
#include "os/Window.h"

#include "support/SilentDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using WaitsClock = std::chrono::steady_clock;

double secondsSinceWaits(WaitsClock::time_point t0)
{
    return std::chrono::duration<double>(WaitsClock::now() - t0).count();
}

// Keeps an environment variable as it was, whatever the test sets it to.
struct KeptVariable {
    explicit KeptVariable(const char* variable) : name(variable), had(std::getenv(variable) != nullptr)
    {
        if (had)
            value = std::getenv(variable);
    }
    ~KeptVariable()
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
    const char* name;
    bool had;
    std::string value;
};

struct DisplayWaitsTest : ::testing::Test {
    void SetUp() override
    {
        os::DisplayWaits::instance().setRetryHook([this](const std::string& why) { retries.push_back(why); });
    }
    void TearDown() override
    {
        os::DisplayWaits::instance().setRetryHook({});
        os::DisplayWaits::instance().resetForTests(os::DisplayWaits::kBoundMs);
    }
    std::vector<std::string> retries;
};

TEST_F(DisplayWaitsTest, TheWaitForAnAnswerDoublesFromASecondAndStopsAtTheBound)
{
    os::DisplayWaits::instance().resetForTests(60000);
    os::DisplayWaits::Reach reach;
    std::vector<int> waits;
    for (int connection = 0; connection < 7; ++connection) {
        waits.push_back(reach.answerWaitMs());
        ASSERT_TRUE(reach.againAfterUnanswered("the display", waits.back()));
    }
    const std::vector<int> doubling{1000, 2000, 4000, 8000, 16000, 32000};
    EXPECT_EQ(std::vector<int>(waits.begin(), waits.begin() + 6), doubling);
    // The seventh would be 64 s: it is cut to what is left of the minute.
    EXPECT_LE(waits[6], 60000);
    EXPECT_GT(waits[6], 59000);
    ASSERT_EQ(retries.size(), 7u);
    EXPECT_EQ(retries[0], "the display did not answer in 1000 ms, asking again");
}

TEST_F(DisplayWaitsTest, AClosedConnectionIsTriedAgainFiveTimesWithGrowingPauses)
{
    os::DisplayWaits::instance().resetForTests(60000);
    os::DisplayWaits::Reach reach;
    const auto t0 = WaitsClock::now();
    int again = 0;
    while (reach.againAfterClosed("the display closed it"))
        ++again;
    EXPECT_EQ(again, 5);
    // 0.1 + 0.2 + 0.3 + 0.4 + 0.5 s.
    EXPECT_GE(secondsSinceWaits(t0), 1.5);
    EXPECT_EQ(reach.closedRetries(), 5);
    ASSERT_EQ(retries.size(), 5u);
    EXPECT_EQ(retries[0], "the display closed it, trying again");
    // Another try to reach the display has retries of its own.
    os::DisplayWaits::Reach next;
    EXPECT_TRUE(next.againAfterClosed("again"));
}

TEST_F(DisplayWaitsTest, OnceTheBoundPassedTheDisplayIsSilentAndEveryTryFailsAtOnce)
{
    auto display = std::make_unique<ownx::SilentDisplay>(ownx::SilentDisplay::Transport::Local);
    ASSERT_TRUE(display->up());
    const KeptVariable kept("DISPLAY");
    setenv("DISPLAY", display->display().c_str(), 1);
    os::DisplayWaits& waits = os::DisplayWaits::instance();
    waits.resetForTests(300);
    os::DisplayWaits::Reach reach;
    EXPECT_EQ(reach.answerWaitMs(), 300) << "the first wait is cut to the bound";
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(reach.answerWaitMs(), 0);
    EXPECT_FALSE(reach.againAfterUnanswered(display->display(), 300));
    EXPECT_TRUE(waits.silent());
    EXPECT_EQ(waits.whyNotTried(),
              "the display at \"" + display->display() + "\" did not answer the game's connections in 0.3 s");
    // A later try of any kind gives up at once (it waits for nothing, and tries nothing again),
    // with the same why.
    const size_t toldBefore = retries.size();
    os::DisplayWaits::Reach later;
    EXPECT_FALSE(later.againAfterClosed("closed"));
    EXPECT_EQ(os::holdDisplay(later), os::DisplayHoldResult::Stopped);
    std::string error;
    EXPECT_FALSE(os::videoInit(&error));
    EXPECT_EQ(error, waits.whyNotTried());
    // A box is not shown: its own connection would wait on the display, with no hold to tell
    // whether the box is up. One that does not come back is let go by the display's end.
    std::atomic<bool> boxReturned{false};
    os::BoxAnswer answer = os::BoxAnswer::Retry;
    std::thread box([&] {
        answer = os::showRetryCancelBox("fp", "not shown on a silent display");
        boxReturned = true;
    });
    const auto t0 = WaitsClock::now();
    while (!boxReturned && secondsSinceWaits(t0) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(boxReturned) << "the box waited on a silent display";
    display.reset();
    box.join();
    EXPECT_EQ(answer, os::BoxAnswer::NotShown);
    EXPECT_EQ(retries.size(), toldBefore);
}

TEST_F(DisplayWaitsTest, TheTimeABoxIsUpIsThePlayersNotTheBounds)
{
    os::DisplayWaits& waits = os::DisplayWaits::instance();
    waits.resetForTests(400);
    EXPECT_GT(waits.msLeft(), 0);
    waits.boxSeenUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_GT(waits.msLeft(), 0) << "the box's time was counted";
    waits.boxGone();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(waits.msLeft(), 0);
}

// A start without a display says which way it has none: DISPLAY not set at all, or set empty.
TEST_F(DisplayWaitsTest, ADisplayNotSetAndAnEmptyOneAreToldApart)
{
    const KeptVariable display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::string error;
    unsetenv("DISPLAY");
    EXPECT_FALSE(os::videoInit(&error));
    EXPECT_EQ(error, "no display could be reached (DISPLAY is not set)");
    setenv("DISPLAY", "", 1);
    EXPECT_FALSE(os::videoInit(&error));
    EXPECT_EQ(error, "no display could be reached (DISPLAY is empty)");
}

} // namespace
