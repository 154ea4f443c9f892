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

TEST(ErrorReport, ContextLinesPrecedeTheMessageAndOnlyTheMessageIsLogged)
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
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"zibError: Requested missing component shape", "zibError: plain"}));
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

// The box belongs to the program, which registers it: it sees the full text, and only where
// somebody may answer; Retry goes on, Cancel ends the process with status 0.
TEST(ErrorReport, TheRegisteredBoxIsAskedUnlessRetryIsAutomatic)
{
    std::vector<std::string> asked;
    setErrorBox([&asked](const std::string& text) {
        asked.push_back(text);
        return false;
    });
    const std::string automatic = std::getenv("HALVOREEN_AUTO_RETRY") ? std::getenv("HALVOREEN_AUTO_RETRY") : "";
    {
        ErrorContext context("Loading GoTempl a\n");
        reportError("answered by itself");
        unsetenv("HALVOREEN_AUTO_RETRY");
        reportError("asked");
        setenv("HALVOREEN_AUTO_RETRY", automatic.c_str(), 1);
    }
    EXPECT_EQ(asked, std::vector<std::string>{"Loading GoTempl a\nasked"});

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("HALVOREEN_AUTO_RETRY");
            setErrorBox([](const std::string&) { return true; });
            reportError("cancelled");
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    setErrorBox(nullptr);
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
