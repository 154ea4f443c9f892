#include "base/ErrorReport.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/Timer.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ErrorReport, TheContextIsLoggedBeforeTheMessage)
{
    LogRecorder rec;
    ErrorCapture capture;
    {
        ErrorContext a("Loading GoTempl a : (f.xml:3)\n");
        ErrorContext b("child\n");
        reportError("Requested missing component shape");
    }
    reportError("plain");

    ASSERT_EQ(capture.count(), 2u);
    EXPECT_EQ(capture.texts()[0], "Loading GoTempl a : (f.xml:3)\nchild\nRequested missing component shape");
    EXPECT_EQ(capture.messages()[0], "Requested missing component shape");
    EXPECT_EQ(capture.texts()[1], "plain");
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"zibErrorContext: Loading GoTempl a : (f.xml:3)",
                                                     "zibErrorContext: child",
                                                     "zibError: Requested missing component shape", "zibError: plain"}));
}

TEST(ErrorReport, MultiLineMessageIsLoggedLineByLine)
{
    LogRecorder rec;
    ErrorCapture capture;
    reportError("one\ntwo");
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"one", "two"}));
}

TEST(ErrorReport, AssertionsAreAlwaysEvaluatedAndReported)
{
    ErrorCapture capture;
    int evaluated = 0;
    ZIB_ASSERT(++evaluated == 1);
    EXPECT_EQ(capture.count(), 0u);
    ZIB_ASSERT(++evaluated == 5);
    EXPECT_EQ(evaluated, 2);
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_NE(capture.messages()[0].find("++evaluated == 5"), std::string::npos);
    EXPECT_NE(capture.messages()[0].find("ErrorReportTest.cpp"), std::string::npos);
}

TEST(ErrorReport, WithoutHookTheAutomaticRetryReturns)
{
    // HALVOREEN_AUTO_RETRY is set for every test: the report must return, not wait.
    reportError("nobody answers");
    SUCCEED();
}

// The box belongs to the program, which registers it: it shows the message (the context lines
// are the log's), and only where somebody may answer; Retry goes on, Cancel ends the process with
// status 0, the report being in the log either way.
TEST(ErrorReport, TheRegisteredBoxIsAskedUnlessRetryIsAutomatic)
{
    std::vector<std::string> asked;
    setErrorBox([&asked](const std::string& text) {
        asked.push_back(text);
        return ErrorBoxAnswer::Retry;
    });
    const std::string automatic = std::getenv("HALVOREEN_AUTO_RETRY") ? std::getenv("HALVOREEN_AUTO_RETRY") : "";
    {
        ErrorContext context("Loading GoTempl a\n");
        reportError("answered by itself");
        unsetenv("HALVOREEN_AUTO_RETRY");
        reportError("asked");
        setenv("HALVOREEN_AUTO_RETRY", automatic.c_str(), 1);
    }
    EXPECT_EQ(asked, std::vector<std::string>{"asked"});

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("HALVOREEN_AUTO_RETRY");
            setErrorBox([](const std::string&) { return ErrorBoxAnswer::Cancel; });
            reportError("cancelled");
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    setErrorBox(nullptr);
}

// A box that cannot be shown (no display, the window system refuses) answers Retry; the player
// who started the game from a terminal still reads the report there, with what the game did in
// the box's place rather than the words of buttons nobody saw, and the log says so. A box shown
// has its buttons' words after the message, and so has the log.
TEST(ErrorReport, AReportWhoseBoxCannotBeShownGoesToTheStandardErrorOutput)
{
    std::vector<std::string> shown;
    ErrorBoxAnswer answer = ErrorBoxAnswer::NotShown;
    setErrorBox([&](const std::string& text) {
        shown.push_back(text);
        return answer;
    });
    const std::string automatic = std::getenv("HALVOREEN_AUTO_RETRY") ? std::getenv("HALVOREEN_AUTO_RETRY") : "";
    unsetenv("HALVOREEN_AUTO_RETRY");
    LogRecorder rec("zibError");
    const std::string message = "The settings file /x/config.xml\ncannot be saved.";
    const std::string choices = "Retry: play on.\nCancel: end the game now.";
    const struct {
        const char* what;
        std::string choices;
    } cases[] = {{"a report with its buttons' words", choices}, {"a plain report", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        ::testing::internal::CaptureStderr();
        reportError(message, c.choices);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "Halvoreen: " + message +
                           "\nNo box could be shown: the game took Retry by itself and plays on.\n");
        EXPECT_TRUE(rec.contains("zibError: The report box could not be shown; the report answers Retry."))
            << ::testing::PrintToString(rec.lines());
        // The log has the report as a box would have shown it.
        EXPECT_TRUE(rec.contains("zibError: cannot be saved.")) << ::testing::PrintToString(rec.lines());
        EXPECT_EQ(rec.contains("zibError: Retry: play on."), !c.choices.empty()) << ::testing::PrintToString(rec.lines());
    }

    // Shown: the box and the log have the buttons' words; the standard error output nothing.
    answer = ErrorBoxAnswer::Retry;
    shown.clear();
    rec.clear();
    ::testing::internal::CaptureStderr();
    reportError(message, choices);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown, std::vector<std::string>{message + "\n" + choices});
    EXPECT_TRUE(rec.contains("zibError: Cancel: end the game now.")) << ::testing::PrintToString(rec.lines());
    setenv("HALVOREEN_AUTO_RETRY", automatic.c_str(), 1);
    setErrorBox(nullptr);
}

// Code that tells the player about a fault in its own words holds the reports its work raises:
// they are logged as they come, never shown, and handed back (or shown after all) when it asks.
TEST(ErrorReport, HeldReportsAreLoggedAndKeptForTheirHolder)
{
    LogRecorder rec("zibError");
    ErrorCapture capture;
    {
        HeldReports outer;
        reportError("outer one");
        {
            HeldReports inner;
            reportError("Bad File at /save/x, 0 1 1: os path /home/x");
            EXPECT_EQ(inner.end(), std::vector<std::string>{"Bad File at /save/x, 0 1 1: os path /home/x"});
            reportError("after the inner one ended");
        }
        EXPECT_EQ(outer.messages(), (std::vector<std::string>{"outer one", "after the inner one ended"}));
        EXPECT_EQ(capture.count(), 0u);
        logFollowingError("follows");
        outer.release();
        reportError("after the hold");
    }
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"outer one", "after the inner one ended", "after the hold"}));
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"outer one", "Bad File at /save/x, 0 1 1: os path /home/x",
                                                     "after the inner one ended", "follows", "after the hold"}));
    // A hold that ends is dropped, also out of order.
    auto* first = new HeldReports;
    HeldReports second;
    delete first;
    reportError("held by the second");
    EXPECT_EQ(second.messages(), std::vector<std::string>{"held by the second"});
}

TEST(Paths, SplitPath)
{
    struct {
        const char* path;
        std::vector<std::string> parts;
    } cases[] = {
        {"/levels/spLevels/production", {"levels", "spLevels", "production"}},
        {"a//b/", {"a", "b"}},
        {"", {}},
        {"/", {}},
        {"../x", {"..", "x"}},
    };
    std::vector<std::string> out{"stale"};
    for (auto& c : cases) {
        splitPath(c.path, out);
        EXPECT_EQ(out, c.parts) << c.path;
    }
}

TEST(Timer, MillisecondsSinceStart)
{
    initTimer();
    EXPECT_LE(elapsedMilliseconds(), 1u);
    int64_t t0 = perfCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double ms = perfCounterToMs(perfCounter() - t0);
    EXPECT_GE(ms, 49.0);
    EXPECT_GE(elapsedMilliseconds(), 49u);
}

} // namespace
