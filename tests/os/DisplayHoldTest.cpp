// The game's own hold on an X display: made without Xlib, so that a connection the display never
// answers is given up after a while, and authorised by the user's cookie as Xlib's would be.
#include "os/DisplayHold.h"
#include "os/RawXConnection.h"

#include "support/OwnXServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(DisplayHold, ALocalDisplaysNumberIsReadFromItsName)
{
    const struct {
        const char* name;
        const char* number;
    } cases[] = {
        {":0", "0"}, {":12.1", "12"}, {"unix:3", "3"}, {"unix/unix:4.0", "4"},
        // Not local: another host, a network protocol, or no number.
        {"remote:0", ""}, {"tcp/localhost:1", ""}, {"localhost:10.0", ""}, {":", ""}, {":x", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::RawXConnection::localDisplayNumber(c.name), c.number) << c.name;
}

// Runs with DISPLAY (and, given, XAUTHORITY) set for the call, as the game's environment names them.
template <class Call>
auto withDisplay(const std::string& display, const std::string& authority, Call call)
{
    const std::string before = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const char* authorityBefore = std::getenv("XAUTHORITY");
    const std::string authorityKept = authorityBefore ? authorityBefore : "";
    setenv("DISPLAY", display.c_str(), 1);
    if (!authority.empty())
        setenv("XAUTHORITY", authority.c_str(), 1);
    auto result = call();
    setenv("DISPLAY", before.c_str(), 1);
    if (authorityBefore)
        setenv("XAUTHORITY", authorityKept.c_str(), 1);
    else
        unsetenv("XAUTHORITY");
    return result;
}

// A display can take a connection and never answer it (a server that resets as the connection
// comes): the hold gives that connection up after a while and asks again on a fresh one, instead
// of waiting on the display forever.
TEST(DisplayHold, AConnectionTheDisplayNeverAnswersIsGivenUpAndMadeAgain)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server to hold";
    ownx::FirstConnectionCloser swallower(1, ownx::FirstConnectionCloser::Takes::Unanswered);
    ASSERT_TRUE(swallower.up() && swallower.arm()) << "no display of the test's own: " << std::strerror(errno);
    std::vector<std::string> retries;
    const os::DisplayHoldResult held = withDisplay(swallower.display(), "", [&] {
        return os::holdDisplay([&](const std::string& why) { retries.push_back(why); });
    });
    EXPECT_EQ(held, os::DisplayHoldResult::Held);
    EXPECT_TRUE(os::displayHeld());
    EXPECT_EQ(swallower.closed(), 1);
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_NE(retries[0].find("did not answer in 1000 ms, asking again"), std::string::npos) << retries[0];
    os::releaseDisplayHold();
    EXPECT_FALSE(os::displayHeld());
}

// A display with access control takes the hold by the cookie of the user's authority file, as it
// takes Xlib's connections; without the cookie it refuses the hold, which is then not held and
// does not keep anything waiting.
TEST(DisplayHold, ADisplayWithAccessControlTakesTheHoldByTheUsersCookie)
{
    if (!ownx::canStartXServer() || std::system("command -v xauth > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no X server or xauth";
    char folder[] = "/tmp/hvHoldXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string server = std::string(folder) + "/server", user = std::string(folder) + "/user",
                      stranger = std::string(folder) + "/stranger";
    // One cookie for any display of any host (family "wild"), as the server and the user hold it.
    const auto writeCookie = [](const std::string& file, const std::string& cookie) {
        const std::string line = "ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 " + cookie;
        return std::system(("echo '" + line + "' | xauth -q -f " + file + " nmerge - 2>/dev/null").c_str()) == 0;
    };
    ASSERT_TRUE(writeCookie(server, "00112233445566778899aabbccddeeff"));
    ASSERT_TRUE(writeCookie(user, "00112233445566778899aabbccddeeff"));
    ASSERT_TRUE(writeCookie(stranger, "ffeeddccbbaa99887766554433221100"));
    {
        ownx::OwnXServer display({"-auth", server});
        ASSERT_TRUE(display.up()) << "Xvfb did not start";
        EXPECT_EQ(withDisplay(display.display(), stranger, [] { return os::holdDisplay(); }),
                  os::DisplayHoldResult::Unheld);
        EXPECT_FALSE(os::displayHeld());
        EXPECT_EQ(withDisplay(display.display(), user, [] { return os::holdDisplay(); }), os::DisplayHoldResult::Held);
        EXPECT_TRUE(os::displayHeld());
        os::releaseDisplayHold();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
