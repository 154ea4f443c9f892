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

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// In a process of its own (a wait that is never cut would hold the test's): XOpenDisplay on the
// display from a thread of its own while a connection watch lives with the bound given. The exit
// status: 0 when XOpenDisplay came back without a display and the display is silent; the test
// gives the process a minute.
bool xOpenComesBackAfterTheBound(const std::string& display, int boundMs)
{
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        setenv("DISPLAY", display.c_str(), 1);
        os::DisplayWaits::instance().resetForTests(boundMs);
        Display* opened = reinterpret_cast<Display*>(1);
        {
            os::DisplayWatch watch(os::DisplayWatch::Kind::Connection);
            std::thread opener([&] { opened = XOpenDisplay(display.c_str()); });
            opener.join();
        }
        _exit(opened == nullptr && os::DisplayWaits::instance().silent() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DisplayWatch, XlibsWaitForALocalDisplaysAnswerIsCutAtTheBound)
{
    ownx::SilentDisplay silent(ownx::SilentDisplay::Transport::Local);
    ASSERT_TRUE(silent.up());
    EXPECT_TRUE(xOpenComesBackAfterTheBound(silent.display(), 500));
    EXPECT_EQ(silent.taken(), 1);
}

TEST(DisplayWatch, XlibsWaitForATcpDisplaysAnswerIsCutAtTheBound)
{
    ownx::SilentDisplay silent(ownx::SilentDisplay::Transport::Tcp);
    ASSERT_TRUE(silent.up());
    EXPECT_TRUE(xOpenComesBackAfterTheBound(silent.display(), 500));
    EXPECT_EQ(silent.taken(), 1);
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
        connect(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size()));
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
