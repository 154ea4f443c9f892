#include "base/GameEnd.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/EnvDir.h"
#include "core/TemplDir.h"
#include "flow/CoGame.h"
#include "fs/fileSystem.h"
#include "os/Window.h"
#include "platform/Config.h"
#include "app/MainLoop.h"
#include "platform/Input.h"
#include "platform/LoopRequests.h"
#include "support/LogRecorder.h"
#include "platform/Screen.h"
#include "base/Timer.h"
#include "platform/Window.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"

#include "fs/FsTestTree.h"
#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(FrameLimiter, WaitsWholeMillisecondsPerFrame)
{
    const struct {
        int rate, wait;
    } cases[] = {{60, 16}, {144, 6}, {1000, 1}, {1001, 0}, {5000, 0}, {1, 1000}, {0, 16}, {-30, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(frameWaitMs(c.rate), c.wait) << "rate " << c.rate;
    EXPECT_EQ(sanitizeFrameRate(0), 60);
    EXPECT_EQ(sanitizeFrameRate(144), 144);
}

// Quit (the options menu's, or the window closed) ends the game through its one end: once the
// frame loop has put its level down, the steps registered for the end (the last try of what the
// save folder could not take) run before the process ends with status 0. A death test, so run
// before the tests below start the GL driver's threads, which a forked process lacks.
TEST(MainLoopDeathTest, AQuitEndsTheGameThroughItsEnd)
{
    FsTestTree tree;
    g_config = new Config("/config/config.xml");
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            atGameEnd([] { std::fputs("the game's end ran its steps\n", stderr); });
            quitRequested = true;
            mainLoop().runMainLoop();
        },
        ::testing::ExitedWithCode(0), "the game's end ran its steps");
    g_config = nullptr;
}

// One hidden window with its GL context and the renderer's resources, shared by the tests.
class FrameLoopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The game's data, built from the repository's sources as a first start does.
        s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
        startGl({.dataBuild = true});
    }
    static void TearDownTestSuite()
    {
        g_currentEnv = nullptr;
        g_fastForwardGo = nullptr;
        g_config = nullptr;
        delete s_tree;
    }
    void SetUp() override
    {
        std::fill(std::begin(keyStates), std::end(keyStates), 0);
        g_fastForwardGo = nullptr;
        g_currentEnv = new Env(StrongPtr<TemplDir>(new TemplDir()));
    }

    static MountedDevTreeCopy* s_tree;
};
MountedDevTreeCopy* FrameLoopTest::s_tree;

TEST_F(FrameLoopTest, PassesFollowF12BackquoteAndFastForward)
{
    const float dt = 1.0f / 60;
    simulateAndRender(dt);
    EXPECT_FLOAT_EQ(g_currentEnv->m_time, dt);

    keyStates[kKeyF12] = 1; // frozen: no pass, the clock stands still, the screen still draws
    simulateAndRender(dt);
    EXPECT_FLOAT_EQ(g_currentEnv->m_time, dt);
    keyStates[kKeyBackquote] = 1; // F12 wins over fast-forward
    simulateAndRender(dt);
    EXPECT_FLOAT_EQ(g_currentEnv->m_time, dt);

    keyStates[kKeyF12] = 0;
    simulateAndRender(dt);
    EXPECT_FLOAT_EQ(g_currentEnv->m_time, 6 * dt);
    keyStates[kKeyBackquote] = 0;

    StrongPtr<GameObject> hud(new GameObject());
    g_fastForwardGo = hud;
    EXPECT_EQ(simulationPasses(), 5);
    hud->kill();
    EXPECT_EQ(simulationPasses(), 1);
}

TEST_F(FrameLoopTest, RenderLeavesTheLetterboxAndTheGreyForTheNextFrame)
{
    setScreenSize(1280, 1024);
    simulateAndRender(1.0f / 60);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 152);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 720);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.3f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    // The projection maps the design area's corners onto the clip square, y downward.
    Vec3 topLeft = renderManager()->m_projection.transformPoint(Vec3(0, 0, 0));
    Vec3 bottomRight = renderManager()->m_projection.transformPoint(Vec3(1920, 1080, 0));
    EXPECT_FLOAT_EQ(topLeft.x(), -1);
    EXPECT_FLOAT_EQ(topLeft.y(), 1);
    EXPECT_FLOAT_EQ(bottomRight.x(), 1);
    EXPECT_FLOAT_EQ(bottomRight.y(), -1);
    // The "new" world is drawn with the camera of "default".
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
    world->m_center = Vec2(100, 200);
    world->m_zoom = 2;
    simulateAndRender(1.0f / 60);
    EXPECT_EQ(g_currentEnv->getWoGraphical("new")->m_center, Vec2(100, 200));
    EXPECT_EQ(g_currentEnv->getWoGraphical("new")->m_zoom, 2.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FrameLoopTest, EveryHundredthFrameLogsTheStatistics)
{
    g_currentEnv = nullptr; // the first frame's game-flow step makes the first level
    mainLoop().maxFrameRate = 1000;
    std::vector<std::string> stats;
    {
        LogRecorder rec;
        for (int frame = 1; frame <= 200; ++frame) {
            mainLoop().runFrame();
            for (const LogRecorder::Line& l : rec.entries())
                if (l.category == "fps" || l.category == "render")
                    stats.push_back(std::to_string(frame) + " " + l.category);
            rec.clear();
        }
    }
    // The first level is the start screen, with the game object of "/templs/game/game".
    ASSERT_TRUE(g_currentEnv);
    EXPECT_NE(CoGame::findGameGo(g_currentEnv.get()), nullptr);
    EXPECT_EQ(g_currentEnv->getEnvDir("/activeLevel")->m_gosByName.count("startScreen"), 1u);
    EXPECT_EQ(stats, (std::vector<std::string>{"100 fps", "100 render", "200 fps", "200 render"}));
}

TEST_F(FrameLoopTest, ARequestedLevelIsLoadedByTheNextGameFlowStep)
{
    ErrorCapture errors;
    g_currentEnv = nullptr;
    CoGame::tick();
    StrongPtr<Env> first = g_currentEnv;
    ASSERT_TRUE(first);
    StrongPtr<GameObject> firstGame(CoGame::findGameGo(first.get()));
    ASSERT_TRUE(firstGame);

    int loaded = 0;
    // A path that names no directory is no error: the level is the game object alone.
    firstGame->getComponentOrWarn<CoGame>()->requestLevel("/levels/nothingHere", [&] {
        ++loaded;
        EXPECT_NE(g_currentEnv, first);
    });
    EXPECT_EQ(g_currentEnv, first); // only recorded
    CoGame::tick();
    EXPECT_EQ(loaded, 1);
    ASSERT_NE(g_currentEnv, first);
    EXPECT_TRUE(firstGame->isDestroyed());
    GameObject* game = CoGame::findGameGo(g_currentEnv.get());
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->getComponentOrWarn<CoGame>()->m_nextLevel.empty());

    StrongPtr<Env> second = g_currentEnv;
    CoGame::tick(); // no request: nothing changes
    EXPECT_EQ(g_currentEnv, second);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace
