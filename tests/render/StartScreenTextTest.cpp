// The shipped start screen, built from the repository's data as a first start does, shows its
// localised prompt where the text layout puts it.
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GameObject.h"
#include "flow/CoGame.h"
#include "fs/fileSystem.h"
#include "app/MainLoop.h"
#include "render/CoTextRender.h"
#include "render/FontFace.h"
#include "render/RenderManager.h"
#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "TextReadback.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(StartScreen, ShowsTheLocalisedPromptWhereTheLayoutPutsIt)
{
    ASSERT_TRUE(std::filesystem::exists(HV_SOURCE_DIR "/assets/fonts/DejaVuSans.ttf"))
        << "the font is copied from fonts-dejavu-core by scripts/setup.sh";
    MountedDevTreeCopy tree(HV_SOURCE_DIR);
    startGl({.dataBuild = true});

    {
        ErrorCapture errors;
        // With no current environment left over, the non-null check below shows that the tick
        // itself built one.
        g_currentEnv = nullptr;
        CoGame::tick(); // the first game-flow step loads the start screen
        ASSERT_TRUE(g_currentEnv);
        // The window is read straight after the second frame, before anything else draws into it.
        simulateAndRender(1.0f / 60);
        simulateAndRender(1.0f / 60);
        const WindowPixels window = WindowPixels::read();

        auto& named = g_currentEnv->getEnvDir("/activeLevel")->m_gosByName;
        // Checking for exactly one entry first keeps the operator[] below from inserting an empty
        // pointer and dereferencing null.
        ASSERT_EQ(named.count("startPrompt"), 1u);
        GameObject* prompt = named["startPrompt"].get();
        auto* text = prompt->getComponentOrWarn<CoTextRender>("textRender");
        ASSERT_TRUE(text && text->m_font);
        EXPECT_EQ(text->m_shownText, "Press Enter to start");
        EXPECT_TRUE(text->m_font->m_face->keyOf(text->m_font.get())->colored);

        // The object's position and the component's own alignment are passed so the check lays the
        // text out as the draw did.
        GlyphPixelCheck glyphs = checkGlyphPixels(window, *text->m_font, text->m_shownText,
                                                  goPosition(prompt), text->m_xAlign, text->m_yAlign);
        // Over 300 checked pixels shows the comparison covered the prompt, rather than passing
        // with nothing checked.
        EXPECT_GT(glyphs.checked, 300);
        EXPECT_EQ(glyphs.wrong, 0);
        // The streamed message is evaluated only on failure, when at least one message exists.
        EXPECT_EQ(errors.count(), 0u) << errors.messages()[0];
    }

    // The globals are reset so later tests in the binary start without this environment or config.
    g_currentEnv = nullptr;
    g_config = nullptr;
}

} // namespace
