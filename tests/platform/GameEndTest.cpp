// The game's one end: the registered steps run once, in order, then the process ends with the
// end's status; an end met while the game ends ends the process where it stands. Each case ends
// a process of its own (a death test), whose steps leave their marks in a file.
#include "base/GameEnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// The file the steps of the ending process write their marks into.
std::string& marksPath()
{
    static std::string path;
    return path;
}

void mark(const char* what)
{
    std::ofstream(marksPath(), std::ios::app) << what;
}

std::string marks()
{
    std::ifstream in(marksPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each end in a fresh run of the program (the steps registered there stay there), which finds
// the test's file by its environment.
class GameEndTest : public ::testing::Test {
protected:
    GameEndTest()
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv("HV_GAME_END_MARKS")) {
            marksPath() = inherited;
            return;
        }
        char tmpl[] = "/tmp/hvGameEndMarksXXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        marksPath() = tmpl;
        setenv("HV_GAME_END_MARKS", tmpl, 1);
        m_ownsMarks = true;
    }
    ~GameEndTest() override
    {
        if (!m_ownsMarks)
            return;
        std::filesystem::remove(marksPath());
        unsetenv("HV_GAME_END_MARKS");
    }

private:
    bool m_ownsMarks = false;
};

// A step that ends the game again (a report's Cancel during the last try, a display lost then)
// ends it at once: the steps after it do not run, none runs twice, the process ends with the
// inner end's status, and exit's own clean-up (which a step still running may need) does not run.
TEST_F(GameEndTest, AStepThatEndsTheGameAgainEndsItAtOnce)
{
    EXPECT_EXIT(
        {
            std::atexit([] { mark("<exit's clean-up>"); });
            atGameEnd([] { mark("first "); });
            atGameEnd([] {
                mark("second ");
                endGame(3);
            });
            atGameEnd([] { mark("third "); });
            endGame(0);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(marks(), "first second ");
}

// An end met during exit's clean-up (the display lost as the libraries let go of it) ends the
// process at once with its status: the steps, which have run, do not run again, and the process
// does not wait on the exit it is in.
TEST_F(GameEndTest, AnEndMetDuringExitsCleanUpEndsTheProcessWhereItStands)
{
    EXPECT_EXIT(
        {
            std::atexit([] {
                mark("<clean-up> ");
                endGame(4);
            });
            atGameEnd([] { mark("step "); });
            endGame(0);
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EQ(marks(), "step <clean-up> ");
}

} // namespace
