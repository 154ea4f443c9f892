// The watch that bounds what the X library cannot: a thread of the game blocked in Xlib's wait for
// a display's answer comes back once the start's bound passes, or a quit signal comes, because the
// watch shuts down the process's connections to that display.
#include "os/DisplayWaits.h"
#include "os/DisplayWatch.h"

#include "support/SilentDisplay.h"

#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// XOpenDisplay on a silent display from a thread of the test's while a connection watch lives with
// the bound given: whether XOpenDisplay came back, without a display, within a minute and the
// display is then silent. A wait the watch does not cut is ended by the display's closing its end.
bool xOpenComesBackAfterTheBound(std::unique_ptr<ownx::SilentDisplay> display, int boundMs)
{
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    const std::string name = display->display();
    setenv("DISPLAY", name.c_str(), 1);
    os::DisplayWaits::instance().resetForTests(boundMs);
    std::atomic<bool> returned{false};
    Display* opened = nullptr;
    bool cameBack = false;
    {
        os::DisplayWatch watch(os::DisplayWatch::Kind::Connection);
        std::thread opener([&] {
            opened = XOpenDisplay(name.c_str());
            returned = true;
        });
        const auto t0 = std::chrono::steady_clock::now();
        while (!returned && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cameBack = returned;
        display.reset();
        opener.join();
    }
    const bool silent = os::DisplayWaits::instance().silent();
    os::DisplayWaits::instance().resetForTests(os::DisplayWaits::kBoundMs);
    if (before)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (opened)
        XCloseDisplay(opened);
    return cameBack && !opened && silent;
}

TEST(DisplayWatch, XlibsWaitForALocalDisplaysAnswerIsCutAtTheBound)
{
    auto silent = std::make_unique<ownx::SilentDisplay>(ownx::SilentDisplay::Transport::Local);
    ASSERT_TRUE(silent->up());
    EXPECT_TRUE(xOpenComesBackAfterTheBound(std::move(silent), 500));
}

TEST(DisplayWatch, XlibsWaitForATcpDisplaysAnswerIsCutAtTheBound)
{
    auto silent = std::make_unique<ownx::SilentDisplay>(ownx::SilentDisplay::Transport::Tcp);
    ASSERT_TRUE(silent->up());
    EXPECT_TRUE(xOpenComesBackAfterTheBound(std::move(silent), 500));
}

// Only the connections to the display are cut: another socket of the process (the log console's,
// a connection to another display) is left alone.
TEST(DisplayWatch, OnlyTheDisplaysConnectionsAreCut)
{
    ownx::SilentDisplay display(ownx::SilentDisplay::Transport::Local);
    ownx::SilentDisplay other(ownx::SilentDisplay::Transport::Tcp);
    ASSERT_TRUE(display.up() && other.up());
    const auto connectTo = [](const std::string& name) {
        // Made by the test itself: Xlib would wait for an answer that never comes.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + name.substr(name.find(':') + 1);
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        connect(fd, reinterpret_cast<sockaddr*>(&address), length);
        return fd;
    };
    const int toDisplay = connectTo(display.display());
    const int toOther = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(6000 + other.number()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(toOther, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(os::DisplayWatch::cutConnectionsTo(display.display()), 1);
    char byte = 0;
    EXPECT_EQ(recv(toDisplay, &byte, 1, MSG_DONTWAIT), 0) << "the display's connection was not cut";
    EXPECT_EQ(recv(toOther, &byte, 1, MSG_DONTWAIT), -1) << "another connection was cut";
    close(toDisplay);
    close(toOther);
}

} // namespace
