// The game's own hold on an X display: made without Xlib, so that a connection the display never
// answers is given up after a while and made again, a connection it closes is made again, and
// authorised by the user's cookie as Xlib's would be.
#include "os/DisplayHold.h"
#include "os/DisplayWaits.h"

#include "support/FirstConnectionCloser.h"
#include "support/OnceAnsweringDisplay.h"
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

struct DisplayHoldTest : ::testing::Test {
    void SetUp() override
    {
        os::releaseDisplayHold();
        os::DisplayWaits::instance().resetForTests(os::DisplayWaits::kBoundMs);
        os::DisplayWaits::instance().setRetryHook([this](const std::string& why) { retries.push_back(why); });
    }
    void TearDown() override
    {
        os::releaseDisplayHold();
        os::DisplayWaits::instance().setRetryHook({});
        os::DisplayWaits::instance().resetForTests(os::DisplayWaits::kBoundMs);
    }
    std::vector<std::string> retries;
};

// A display can take a connection and never answer it (a server that resets as the connection
// comes): the hold gives that connection up after a while and asks again on a fresh one, instead
// of waiting on the display forever.
TEST_F(DisplayHoldTest, AConnectionTheDisplayNeverAnswersIsGivenUpAndMadeAgain)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server to hold";
    ownx::FirstConnectionCloser swallower(1, ownx::FirstConnectionCloser::Takes::Unanswered);
    ASSERT_TRUE(swallower.up() && swallower.arm()) << "no display of the test's own: " << std::strerror(errno);
    os::DisplayWaits::Reach reach;
    EXPECT_EQ(withDisplay(swallower.display(), "", [&] { return os::holdDisplay(reach); }),
              os::DisplayHoldResult::Held);
    EXPECT_TRUE(os::displayHeld());
    EXPECT_EQ(swallower.closed(), 1);
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_NE(retries[0].find("did not answer in 1000 ms, asking again"), std::string::npos) << retries[0];
    os::releaseDisplayHold();
    EXPECT_FALSE(os::displayHeld());
}

// A display that closes the hold's connection before it answers (as a resetting server does) is
// asked again, not taken for one that refused the game: the hold is then taken.
TEST_F(DisplayHoldTest, AConnectionTheDisplayClosedIsMadeAgain)
{
    if (!ownx::canStartXServer())
        GTEST_SKIP() << "no X server to hold";
    ownx::FirstConnectionCloser closer(2, ownx::FirstConnectionCloser::Takes::Closing);
    ASSERT_TRUE(closer.up() && closer.arm()) << "no display of the test's own: " << std::strerror(errno);
    os::DisplayWaits::Reach reach;
    EXPECT_EQ(withDisplay(closer.display(), "", [&] { return os::holdDisplay(reach); }), os::DisplayHoldResult::Held);
    EXPECT_EQ(closer.closed(), 2);
    EXPECT_EQ(reach.closedRetries(), 2);
}

// A display that answers none of the hold's connections: the hold gives up once the start's bound
// passes, and the display is silent from then on.
TEST_F(DisplayHoldTest, ADisplayThatAnswersNoneIsSilentOnceTheBoundPasses)
{
    os::DisplayWaits::instance().resetForTests(1500);
    ownx::OnceAnsweringDisplay display(ownx::OnceAnsweringDisplay::First::Closed);
    ASSERT_TRUE(display.up());
    os::DisplayWaits::Reach reach;
    EXPECT_EQ(withDisplay(display.display(), "", [&] { return os::holdDisplay(reach); }),
              os::DisplayHoldResult::Stopped);
    EXPECT_TRUE(os::DisplayWaits::instance().silent());
    // The closed one, then a second's wait, then (on a machine not too busy) what was left.
    EXPECT_GE(display.taken(), 2);
}

// A display with access control takes the hold by the cookie of the user's authority file, as it
// takes Xlib's connections; without the cookie it refuses the hold, which is then not held, keeps
// the display's words and does not keep anything waiting.
TEST_F(DisplayHoldTest, ADisplayWithAccessControlTakesTheHoldByTheUsersCookie)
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
        os::DisplayWaits::Reach refused;
        EXPECT_EQ(withDisplay(display.display(), stranger, [&] { return os::holdDisplay(refused); }),
                  os::DisplayHoldResult::Unheld);
        EXPECT_FALSE(os::displayHeld());
        EXPECT_FALSE(os::displayRefusal().empty());
        EXPECT_EQ(refused.closedRetries(), 0) << "a refusal is not a close: asking again changes nothing";
        os::DisplayWaits::Reach taken;
        EXPECT_EQ(withDisplay(display.display(), user, [&] { return os::holdDisplay(taken); }),
                  os::DisplayHoldResult::Held);
        EXPECT_TRUE(os::displayHeld());
        os::releaseDisplayHold();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
