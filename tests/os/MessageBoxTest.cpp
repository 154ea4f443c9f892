#include "os/MessageBox.h"

#include "support/GameWindow.h"
#include "support/OwnXServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

// A box is shown over its own connection to the display (SDL's, from a process of its own), which
// a display can close before it is set up: an X server resets as its last client leaves, and
// closes the connections made meanwhile. The box is tried again, and shown.
TEST(MessageBox, ABoxWhoseFirstConnectionTheDisplayClosedIsShownAgain)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << "no X display to show a box on";
    ownx::OwnXServer server({"-nolisten", "local"});
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    // The test's own connection is made before the first one is taken.
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_NE(d, nullptr);
    ownx::FirstConnectionCloser closer(server);
    ASSERT_TRUE(closer.listening()) << std::strerror(errno);
    const std::string before = std::getenv("DISPLAY");
    setenv("DISPLAY", server.display().c_str(), 1);

    // Answered as soon as it shows, from a thread of the test's: the box holds the calling one.
    std::atomic<bool> returned{false}, seen{false};
    std::thread player([&] {
        while (!returned) {
            const std::vector<Window> boxes = gamewindow::boxesOn(d);
            if (!boxes.empty()) {
                seen = true;
                gamewindow::pressReturnOn(d, boxes.front());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // A box that never shows leaves the call to give up by itself.
    os::showWarningBox("Error", "Shown once its display takes the connection.");
    returned = true;
    player.join();
    setenv("DISPLAY", before.c_str(), 1);
    XCloseDisplay(d);
    EXPECT_GT(closer.closedSetupBytes(), 0u) << "the box made no connection to the display";
    EXPECT_TRUE(seen) << "the box was not shown";
}
