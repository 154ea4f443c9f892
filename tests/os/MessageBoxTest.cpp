#include "os/DisplayHold.h"
#include "os/MessageBox.h"
#include "os/Window.h"

#include "support/GameWindow.h"
#include "support/OwnXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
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

// Shows a warning box on the display named, answered as soon as it shows from a thread of the
// test's (the box holds the calling one) over a connection held throughout, made before
// beforeTheBox() is called. Whether it showed.
bool showAndAnswerABox(const std::string& display, const std::string& text, const std::function<bool()>& beforeTheBox = {})
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    if (beforeTheBox && !beforeTheBox()) {
        XCloseDisplay(d);
        return false;
    }
    const std::string before = std::getenv("DISPLAY");
    setenv("DISPLAY", display.c_str(), 1);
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
    os::showWarningBox("Error", text);
    returned = true;
    player.join();
    setenv("DISPLAY", before.c_str(), 1);
    XCloseDisplay(d);
    return seen;
}

// A box is shown over its own connection to the display (SDL's, from a process of its own), which
// a display can close before it is set up: an X server resets as its last client leaves, and
// closes the connections made meanwhile. The box is tried again, and shown. The first connection
// closed is the game's hold on the display, the second the box's own.
TEST(MessageBox, ABoxWhoseFirstConnectionTheDisplayClosedIsShownAgain)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << "no X display to show a box on";
    ownx::FirstConnectionCloser closer(2);
    ASSERT_TRUE(closer.up()) << "no display of the test's own: " << std::strerror(errno);
    EXPECT_TRUE(showAndAnswerABox(closer.display(), "Shown once its display takes the connection.",
                                  [&] { return closer.arm(); }))
        << "the box was not shown";
    EXPECT_EQ(closer.closed(), 2) << "the box made too few connections to the display";
}

// A box shown before the game's window holds the display by a connection of the game's own from
// then on: the box leaving is then not the display's last client leaving, and a bare X server does
// not reset under the window's first connection (it can lose a connection made as it resets). The
// video start makes its connections while the hold lasts, then lets it go.
TEST(MessageBox, ABoxBeforeTheWindowHoldsTheDisplayUpToTheVideoStart)
{
    if (!std::getenv("DISPLAY") || !ownx::canStartXServer())
        GTEST_SKIP() << "no X display to show a box on";
    ownx::OwnXServer server;
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    ASSERT_FALSE(os::displayHeld());
    ASSERT_TRUE(showAndAnswerABox(server.display(), "Shown before the window.")) << "the box was not shown";
    ASSERT_TRUE(os::displayHeld()) << "nothing holds the display after the box";

    const std::string before = std::getenv("DISPLAY");
    setenv("DISPLAY", server.display().c_str(), 1);
    std::string error;
    EXPECT_TRUE(os::videoInit(&error)) << error;
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    setenv("DISPLAY", before.c_str(), 1);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    EXPECT_FALSE(os::displayHeld()) << "the hold outlived the video start";
}
