// The shipped start screen, built from the repository's data as a first start does, shows its
// sprites.
#include "core/Env.h"
#include "core/EnvDir.h"
#include "flow/CoGame.h"
#include "fs/fileSystem.h"
#include "app/MainLoop.h"
#include "platform/Screen.h"
#include "render/CoSpriteRender.h"
#include "render/CoSpriteSource.h"
#include "render/RenderManager.h"

#include "GlTestSetup.h"
#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(StartScreen, ShowsTheShippedSprites)
{
    MountedDevTreeCopy tree(HV_SOURCE_DIR);
    startGl({.dataBuild = true}); // the sprite files and packs
    {
        ErrorCapture errors;
        TestFramebuffer fb(1280, 720);
        g_currentEnv = nullptr;
        CoGame::tick(); // the first game-flow step loads the start screen
        ASSERT_TRUE(g_currentEnv);
        // The art objects all show an image.
        int sprites = 0;
        for (const auto& [name, go] : g_currentEnv->getEnvDir("/activeLevel")->m_gosByName)
            if (auto* source = go->hasComponent("spriteSource") ? go->getComponentOrWarn<CoSpriteSource>() : nullptr) {
                EXPECT_NE(source->currentImage(), nullptr) << name;
                ++sprites;
            }
        EXPECT_GE(sprites, 4);
        simulateAndRender(1.0f / 60);
        simulateAndRender(1.0f / 60);
        fb.read();
        // The sky covers what the clear colour would show, and the ship's balloon is red.
        for (auto [x, y] : {std::pair{60.0f, 60.0f}, {1860.0f, 700.0f}, {60.0f, 1020.0f}}) {
            Rgba sky = fb.atDesign(x, y);
            EXPECT_FALSE(near(sky, Rgba{77, 77, 77, 255}, 6)) << x << "," << y << ": " << sky;
        }
        Rgba balloon = fb.atDesign(960, 555);
        EXPECT_TRUE(balloon.r > 150 && balloon.g < 120 && balloon.b < 120) << balloon;
        EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
    g_config = nullptr;
}

} // namespace
