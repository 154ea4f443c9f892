/*
 * Runs the real main loop over a copy of the development tree, whose data is built as on a first
 * start, with two small probe levels added: flowA asks for flowB from its first think, and flowB
 * binds "buildSelect". The suite mounts the tree and starts GL once; each test resets the global
 * current environment and fast-forward object and turns the frame-rate overlay off. One test
 * checks that a level request made in a think takes effect before the next frame reads input; the
 * other checks where the overlay sits and how often its figure changes.
 */
#include "FlowProbe.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "flow/CoGame.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "app/MainLoop.h"
#include "platform/LoopRequests.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The game's own data built as a first start does, plus two small levels, run through whole
// frames in a hidden window.
class FrameOrderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
        put("levels/flowA/a.xml", "<go name=\"a\"><flowProbe><requestOnThink>/levels/flowB</requestOnThink></flowProbe></go>");
        put("levels/flowB/b.xml", "<go name=\"b\"><flowProbe><bindSelect>true</bindSelect></flowProbe></go>");
        startGl({.dataBuild = true});
        // Keeps the frame limiter from holding each frame long.
        mainLoop().maxFrameRate = 1000;
    }
    static void TearDownTestSuite()
    {
        g_currentEnv = nullptr;
        g_fastForwardGo = nullptr;
        // Dropped before the tree it was read from is deleted.
        g_config = nullptr;
        delete s_tree;
    }
    static void put(const std::string& relative, const std::string& gos)
    {
        // Written below the copy's template folder, where level paths such as "/levels/flowA" are
        // found.
        std::filesystem::path p = s_tree->m_tree + "/objects/" + relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "<gos>" << gos << "</gos>";
    }
    void SetUp() override
    {
        g_fastForwardGo = nullptr;
        g_currentEnv = nullptr;
        flowLog().clear();
        // The overlay test turns it on itself.
        g_config->setBool("drawFps", false);
    }
    void TearDown() override
    {
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
        g_fastForwardGo = nullptr;
    }

    // Queued in SDL; the next runFrame reads it as player input.
    static void pushReturn(Uint32 type)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        SDL_PushEvent(&e);
    }

    static MountedDevTreeCopy* s_tree;
};
MountedDevTreeCopy* FrameOrderTest::s_tree;

TEST_F(FrameOrderTest, ARequestFromAThinkIsCarriedOutBeforeTheNextFramesInput)
{
    ErrorCapture errors;
    // The first frame loads the start screen.
    mainLoop().runFrame();
    ASSERT_TRUE(g_currentEnv);
    EXPECT_EQ(g_currentEnv->getEnvDir("/activeLevel")->m_gosByName.count("startScreen"), 1u);

    CoGame::loadLevel("/levels/flowA", {}, nullptr);
    flowLog().clear();
    mainLoop().runFrame();
    EXPECT_EQ(flowLog(), (std::vector<std::string>{"think a"}));
    // Pressed between the frames: the next frame's input already reaches the new level.
    pushReturn(SDL_KEYDOWN);
    // Within this frame b starts and the press reaches b's handler before b thinks, so the request
    // from a's think was carried out before this frame's input.
    mainLoop().runFrame();
    // The release is only queued; the handler logs presses only.
    pushReturn(SDL_KEYUP);
    EXPECT_EQ(flowLog(), (std::vector<std::string>{"think a", "start b", "select b", "think b"}));
    mainLoop().runFrame();
    EXPECT_EQ(flowLog().back(), "think b");
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(FrameOrderTest, TheFrameRateOverlayCountsThinkPasses)
{
    g_config->setBool("drawFps", true);
    mainLoop().runFrame();
    GameObject* game = CoGame::findGameGo(g_currentEnv.get());
    ASSERT_NE(game, nullptr);
    CoGame* coGame = game->getComponentOrWarn<CoGame>();
    GameObject* overlay = coGame->m_fpsDisplay.get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->m_parent, game);
    EXPECT_EQ(goPosition(overlay), Vec2(1800, 1000));
    EXPECT_EQ(overlay->getComponentOrWarn<CoRenderLayer>()->m_layer, 100000.0f);
    CoTextRender* text = overlay->getComponentOrWarn<CoTextRender>();
    EXPECT_TRUE(text->m_font);
    // With one think pass per frame the figure stays "0.0" through the ninth frame and changes on
    // the tenth, once ten passes are counted.
    for (int frame = 2; frame <= 9; ++frame)
        mainLoop().runFrame();
    EXPECT_EQ(text->m_text, "0.0");
    mainLoop().runFrame();
    EXPECT_NE(text->m_text, "0.0");

    // Five passes a frame under fast-forward: two frames make the ten passes of one figure.
    g_config->setBool("drawFps", true);
    CoGame::loadLevel("/levels/startScreen", {}, nullptr);
    coGame = CoGame::find(g_currentEnv.get());
    StrongPtr<GameObject> button(new GameObject());
    // Any non-null object here runs five passes a frame: the index reaches 5 after one frame and
    // wraps to 0, with a new figure, after the second.
    g_fastForwardGo = button;
    mainLoop().runFrame();
    EXPECT_EQ(coGame->m_fpsIndex, 5);
    EXPECT_EQ(coGame->m_fpsDisplay->getComponentOrWarn<CoTextRender>()->m_text, "0.0");
    mainLoop().runFrame();
    EXPECT_EQ(coGame->m_fpsIndex, 0);
    EXPECT_NE(coGame->m_fpsDisplay->getComponentOrWarn<CoTextRender>()->m_text, "0.0");
}

} // namespace
