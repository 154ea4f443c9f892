// Starts the game as a developer would on a clean clone (its own process, a fresh save folder, an
// install folder whose data the first start builds from the sources), lets it run past the 100th
// frame and closes its window through the window manager's protocol.
#include "support/DevTreeCopy.h"
#include "support/GameWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace gamewindow;

// Waits for the game to end by itself, looking tries times 50 ms apart; a game still running then
// is killed, and the answer is false. The exit status goes to status.
bool endedByItself(pid_t pid, int tries, int& status)
{
    for (int i = 0; i < tries; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

TEST(GameRun, StartsRunsAndEndsWhenItsWindowIsClosed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << kNoDisplay;
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    const std::string tree = makeDevTreeCopy(HV_SOURCE_DIR);
    const std::string install = tree + "/install";
    RemoveOnExit cleanup{{home, tree}};

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, home, logPath, HV_LSAN_SUPPRESSIONS);
    ASSERT_GE(pid, 0);

    // Past the 100th frame (the statistics are logged), then close the window. The first start
    // builds the data from the sources, which takes minutes on a loaded machine under sanitizers.
    bool sawStats = false;
    for (int i = 0; i < 4800 && !sawStats; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sawStats = readAll(logPath).find("[render] polys:") != std::string::npos;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the game ended early:\n" << readAll(logPath);
    }
    ASSERT_TRUE(sawStats) << readAll(logPath);
    ASSERT_TRUE(closeWindow("Halvoreen", pid));

    int status = -1;
    if (!endedByItself(pid, 600, status))
        FAIL() << "the game did not end after its window was closed";
    const std::string log = readAll(logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;

    // The start-up stages in order.
    size_t at = 0;
    for (const char* line : {"[startup] begin", "[startup] time", "[startup] input", "[startup] display",
                             "[startup] registerWndClass", "[startup] createWindow", "[startup] max texture size ",
                             "[startup] shader compile /assets/shaders/main.vert 1",
                             "[startup] shader compile /assets/shaders/main.frag 1", "[fps] ",
                             "[render] polys: "}) {
        size_t next = log.find(line, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = next;
    }
    EXPECT_EQ(log.find("zibError"), std::string::npos) << log;
    // The game says why it ended.
    EXPECT_NE(log.find("[window] closed: the game ends"), std::string::npos) << log;

    // The configuration file holds the keys read at start-up, with their defaults.
    const std::string config = readAll(home + "/halvoreen/save/config/config.xml");
    for (const char* key : {"<maxFrameRate>60</maxFrameRate>", "<mouseControl>true</mouseControl>",
                            "<x>1280</x>", "<y>720</y>", "<fullScreen>false</fullScreen>"})
        EXPECT_NE(config.find(key), std::string::npos) << key << "\n" << config;

    // The first start built the data: templates, assets and the start screen's sprite files.
    for (const char* built : {"/data/objects/levels/startScreen/startScreen.xml", "/data/assets/shaders/main.vert",
                              "/data/assets/text/enStrings.txt", "/data/assets/startScreen/title.png",
                              "/data/assets/spritePack/startScreen/pack.png"})
        EXPECT_TRUE(std::filesystem::exists(install + built)) << built;
}

// A start that reaches no display (SDL then falls back to a driver that draws into memory) says
// so and ends, rather than running its frames in a window nobody sees.
TEST(GameRun, WithoutADisplayItSaysSoAndEnds)
{
    char tmpl[] = "/tmp/hvGameRunXXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string logPath = home + "/out.log";
    const std::string install = home + "/install/";
    std::filesystem::create_directories(install);
    RemoveOnExit cleanup{{home}};

    const pid_t pid = gamewindow::startGame(HV_GAME_BINARY, install, home, logPath, HV_LSAN_SUPPRESSIONS,
                                            {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    ASSERT_GE(pid, 0);
    // The game's own end; a start that ran on would be stopped after a long while.
    int status = -1;
    if (!endedByItself(pid, 2400, status))
        FAIL() << "the game ran on without a display:\n" << readAll(logPath);
    const std::string log = readAll(logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("The game cannot open its window: no display could be reached"), std::string::npos) << log;
    EXPECT_EQ(log.find("[fps]"), std::string::npos) << log;
}

} // namespace
