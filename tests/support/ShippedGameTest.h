#pragma once
// A test suite over the game's own data, built as a first start does, with the first frame run:
// a mounted copy of the developer's tree, a fresh save folder and an error capture for the whole
// suite; everything the game made is let go at the end.
#include "app/MainLoop.h"
#include "core/Env.h"
#include "flow/LevelScript.h"
#include "platform/Config.h"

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

    static inline MountedDevTreeCopy* s_tree = nullptr;
    static inline ErrorCapture* s_errors = nullptr;
};
