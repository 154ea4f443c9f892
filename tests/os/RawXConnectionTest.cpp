// The game's own connection to an X display, made without Xlib: where a display's name leads (a
// local socket or TCP), which cookie of the user's authority file it offers (as Xlib's library
// picks it: under this machine's name for a local display), and what it makes of the display's
// answer: set up, refused with the display's own words, closed, or none in the time given.
#include "os/RawXConnection.h"

#include "support/OnceAnsweringDisplay.h"
#include "support/OwnXServer.h"
#include "support/SilentDisplay.h"

#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(RawXConnection, ADisplaysNameLeadsToALocalSocketOrToTcp)
{
    const struct {
        const char* name;
        bool valid;
        bool tcp;
        const char* host;
        const char* number;
    } cases[] = {
        {":0", true, false, "", "0"},
        {":12.1", true, false, "", "12"},
        {"unix:3", true, false, "", "3"},
        {"unix/unix:4.0", true, false, "", "4"},
        {"unix/:5", true, false, "", "5"},
        {"localhost:10.0", true, true, "localhost", "10"},
        {"tcp/localhost:1", true, true, "localhost", "1"},
        {"remote.example:0", true, true, "remote.example", "0"},
        {"inet6/[::1]:7", true, true, "::1", "7"},
        {"127.0.0.1:2", true, true, "127.0.0.1", "2"},
        // Not a display the game can reach: no number, DECnet, another protocol, a port past 65535.
        {":", false, false, "", ""},
        {":x", false, false, "", ""},
        {"", false, false, "", ""},
        {"host::0", false, false, "", ""},
        {"decnet/host:0", false, false, "", ""},
        {"localhost:60000", false, false, "", ""},
    };
    for (const auto& c : cases) {
        os::RawXConnection::Address address;
        const bool valid = os::RawXConnection::parseDisplayName(c.name, address);
        EXPECT_EQ(valid, c.valid) << c.name;
        if (!valid || !c.valid)
            continue;
        EXPECT_EQ(address.tcp, c.tcp) << c.name;
        EXPECT_EQ(address.host, c.host) << c.name;
        EXPECT_EQ(address.number, c.number) << c.name;
    }
}

// A display that takes the connection and never answers, local or on TCP: given up on in the time
// given, not waited on.
TEST(RawXConnection, AConnectionNeverAnsweredIsGivenUpInTheTimeGiven)
{
    for (const auto transport : {ownx::SilentDisplay::Transport::Local, ownx::SilentDisplay::Transport::Tcp}) {
        ownx::SilentDisplay silent(transport);
        ASSERT_TRUE(silent.up()) << "no silent display of the test's own";
        os::RawXConnection connection;
        EXPECT_EQ(connection.open(silent.display(), 300), os::RawXConnection::Result::NoAnswer) << silent.display();
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(silent.taken(), 1) << silent.display();
    }
}

// A connection the display closes before it answers is not a refusal (a server that resets closes
// the connections made meanwhile, and answers the next): it is told as closed.
TEST(RawXConnection, AConnectionClosedBeforeItsAnswerIsClosedNotRefused)
{
    ownx::OnceAnsweringDisplay closing(ownx::OnceAnsweringDisplay::First::Closed);
    ASSERT_TRUE(closing.up());
    os::RawXConnection connection;
    EXPECT_EQ(connection.open(closing.display(), 5000), os::RawXConnection::Result::Closed);
    EXPECT_TRUE(connection.refusal().empty());
}

// Sends to a peer that has closed its end, in a process of its own with SIGPIPE at its default:
// whether the process lived to tell that the send failed.
bool sendToAClosedPeerLeavesTheSenderAlive()
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            _exit(3);
        close(ends[1]);
        const char bytes[64] = {};
        _exit(os::RawXConnection::sendAll(ends[0], bytes, sizeof bytes) ? 2 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(RawXConnection, ASendToADisplayThatClosedTheConnectionFailsWithoutSigpipe)
{
    EXPECT_TRUE(sendToAClosedPeerLeavesTheSenderAlive());
}

// A folder of the test's own, with authority files written by xauth, removed as the test ends.
struct CookieFolder {
    CookieFolder()
    {
        char name[] = "/tmp/hvCookieXXXXXX";
        path = mkdtemp(name);
    }
    ~CookieFolder() { std::filesystem::remove_all(path); }
    // Writes a cookie for any display of any host (the server's file takes every entry's cookie).
    bool wildcard(const std::string& file, const std::string& cookie) const
    {
        const std::string line = "ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 " + cookie;
        return std::system(("echo '" + line + "' | xauth -q -f " + file + " nmerge - 2>/dev/null").c_str()) == 0;
    }
    // Writes a cookie under this machine's name and the display's number only, as a desktop's
    // authority file holds it (FamilyLocal and the host name).
    bool underThisMachine(const std::string& file, int number, const std::string& cookie) const
    {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        return std::system(("xauth -q -f " + file + " add " + host + "/unix:" + std::to_string(number) +
                            " MIT-MAGIC-COOKIE-1 " + cookie + " 2>/dev/null")
                               .c_str()) == 0;
    }
    std::string path;
};

// Runs with XAUTHORITY set for the call.
template <class Call>
auto withAuthority(const std::string& authority, Call call)
{
    const char* before = std::getenv("XAUTHORITY");
    const std::string kept = before ? before : "";
    setenv("XAUTHORITY", authority.c_str(), 1);
    auto result = call();
    if (before)
        setenv("XAUTHORITY", kept.c_str(), 1);
    else
        unsetenv("XAUTHORITY");
    return result;
}

bool haveXauth()
{
    return ownx::canStartXServer() && std::system("command -v xauth > /dev/null 2>&1") == 0;
}

// A desktop's authority file holds the cookie under this machine's name: the connection is set up
// by it, locally and over TCP to this machine's loopback, as Xlib's would be.
TEST(RawXConnection, TheCookieIsFoundUnderThisMachinesName)
{
    if (!haveXauth())
        GTEST_SKIP() << "no X server or xauth";
    const CookieFolder folder;
    const std::string server = folder.path + "/server", user = folder.path + "/user";
    ASSERT_TRUE(folder.wildcard(server, "00112233445566778899aabbccddeeff"));
    // Never reset: the first connection leaving would otherwise reset the server under the second.
    ownx::OwnXServer display({"-auth", server, "-listen", "tcp", "-noreset"});
    ASSERT_TRUE(display.up()) << "Xvfb did not start";
    ASSERT_TRUE(folder.underThisMachine(user, display.number(), "00112233445566778899aabbccddeeff"));
    for (const std::string& name : {display.display(), "localhost:" + std::to_string(display.number())}) {
        os::RawXConnection connection;
        EXPECT_EQ(withAuthority(user, [&] { return connection.open(name, 10000); }), os::RawXConnection::Result::Open)
            << name << ": " << connection.refusal();
        EXPECT_TRUE(connection.watchesWindows()) << name;
    }
}

// A display that refuses the cookie answers why, in its own words: the connection is refused (not
// closed, not unanswered), and the words are kept for the player.
TEST(RawXConnection, ADisplayThatRefusesTheCookieSaysWhy)
{
    if (!haveXauth())
        GTEST_SKIP() << "no X server or xauth";
    const CookieFolder folder;
    const std::string server = folder.path + "/server", user = folder.path + "/user";
    ASSERT_TRUE(folder.wildcard(server, "00112233445566778899aabbccddeeff"));
    ownx::OwnXServer display({"-auth", server});
    ASSERT_TRUE(display.up()) << "Xvfb did not start";
    ASSERT_TRUE(folder.underThisMachine(user, display.number(), "ffeeddccbbaa99887766554433221100"));
    os::RawXConnection connection;
    EXPECT_EQ(withAuthority(user, [&] { return connection.open(display.display(), 10000); }),
              os::RawXConnection::Result::Refused);
    EXPECT_NE(connection.refusal().find("MIT-MAGIC-COOKIE-1"), std::string::npos) << connection.refusal();
}

// The hold hears of every window made on the display: a box of the game's, drawn over a connection
// of its own, shows there once the display answered it.
TEST(RawXConnection, TheConnectionHearsOfAWindowMadeOnTheDisplay)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server";
    ownx::OwnXServer server({"-noreset"});
    ASSERT_TRUE(server.up());
    os::RawXConnection connection;
    ASSERT_EQ(connection.open(server.display(), 10000), os::RawXConnection::Result::Open);
    EXPECT_FALSE(connection.windowMadeSince());
    Display* other = XOpenDisplay(server.display().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(other, w);
    XSync(other, False);
    bool heard = false;
    for (int look = 0; look < 200 && !heard; ++look) {
        heard = connection.windowMadeSince();
        if (!heard)
            usleep(10000);
    }
    EXPECT_TRUE(heard);
    XCloseDisplay(other);
}

} // namespace
