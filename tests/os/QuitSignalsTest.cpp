// The system's quit signals are the game's: TERM, INT and HUP neither end the game where it stands
// nor are lost. The frame loop reads the first as the system's quit request, once; a child the
// game forked (the box's process) that gets one just ends. A program of its own: the signal, once
// taken, stands for the rest of the run.
#include "os/DisplayWaits.h"
#include "os/Events.h"
#include "os/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(QuitSignals, TermIsTheSystemsQuitRequestGivenOnceAndEndsEveryWaitOnTheDisplay)
{
    os::QuitSignals::install();
    ASSERT_EQ(os::QuitSignals::pending(), 0);

    // A child forked from the game: the signal ends it, with the status a shell gives it.
    const pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    ASSERT_GT(child, 0);
    kill(child, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int look = 0; look < 1000 && !ended; ++look) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            usleep(10000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the child lived on after the signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(os::QuitSignals::pending(), 0) << "the child's signal reached the game";

    // The game itself lives on, and is asked to quit.
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(os::QuitSignals::pending(), SIGTERM);
    char byte = 0;
    EXPECT_EQ(read(os::QuitSignals::wakeFd(), &byte, 1), 1) << "the watch is not woken";
    os::Event event;
    ASSERT_TRUE(os::pollEvent(event));
    EXPECT_EQ(event.type, os::EventType::Quit);
    EXPECT_FALSE(os::pollEvent(event) && event.type == os::EventType::Quit) << "the quit request came twice";
    EXPECT_EQ(os::DisplayWaits::instance().whyNotTried(), "the game was asked to quit (SIGTERM)");
}

} // namespace
