#pragma once
// A test suite over the game's own data, built as a first start does, with the first frame run:
// a mounted copy of the developer's tree, a fresh save folder and an error capture for the whole
// suite; everything the game made is let go at the end.
#include "app/MainLoop.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/WoThinker.h"
#include "flow/CoCutscene.h"
#include "flow/CoGame.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

class ShippedGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startShippedGame(false); }
    // A suite whose window is shown (show) reads the display's pointer as a player's.
    static void startShippedGame(bool show)
    {
        s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
        s_errors = new ErrorCapture;
        startGl({.dataBuild = true, .show = show});
        mainLoop().runFrame();
    }
    static void TearDownTestSuite()
    {
        letGoOfTheGame();
        delete s_errors;
        delete s_tree;
    }

    static CoGame* game() { return CoGame::find(g_currentEnv.get()); }
    // Starts the level of that index (its cutscene skipped) and returns the player's ship.
    static GameObject* enterLevel(int index)
    {
        game()->startLevel(index, true);
        mainLoop().runFrame();
        if (auto* cutscene = componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base"))) {
            cutscene->onSkipPressed();
            for (int i = 0; i < 9 && game()->m_nextLevel.empty(); ++i)
                g_currentEnv->m_woThinker->think(0.25f);
            mainLoop().runFrame();
        }
        return g_currentEnv->findGo("/activeLevel/ship");
    }

    static inline MountedDevTreeCopy* s_tree = nullptr;
    static inline ErrorCapture* s_errors = nullptr;
};
