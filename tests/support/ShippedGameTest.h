#pragma once
// A test suite over the game's own data, built as a first start does, with the first frame run:
// a mounted copy of the developer's tree, a fresh save folder and an error capture for the whole
// suite; everything the game made is let go at the end.
#include "app/MainLoop.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "physical/WoPhysical.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The lines, each ended by a line break: a list of faults as a failure message shows it.
inline std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// The current level's ground body, and the top of it at x: where a ray down from high above first
// meets it (the floor the ships stand on, or a bank rising from it); NaN where there is none.
inline GameObject* groundOfLevel()
{
    return g_currentEnv->findGo("/activeLevel/ground");
}
inline float groundTopAt(float x)
{
    GameObject* body = groundOfLevel();
    std::vector<RayCastHit> hits;
    g_currentEnv->woPhysical()->rayCast(Vec2(x, -20000), Vec2(x, 20000), hits);
    for (const RayCastHit& hit : hits)
        if (body && hit.object == body)
            return -20000 + hit.distance;
    return NAN;
}

class ShippedGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startShippedGame(false); }
    // A suite whose window is shown (show) reads the display's pointer as a player's.
    static void startShippedGame(bool show) { startShippedGame(show, HV_SOURCE_DIR); }
    // The same over another tree's "objects" and "assets" (a variant of the data).
    static void startShippedGame(bool show, const std::string& sourceDir)
    {
        s_tree = new MountedDevTreeCopy(sourceDir);
        s_errors = new ErrorCapture;
        startGl({.dataBuild = true, .show = show});
        mainLoop().runFrame();
    }
    // For the tuning aids: over the tree HV_TREE names when it is set, else over the source tree.
    static void startShippedGameOverTreeOfEnv()
    {
        const char* tree = std::getenv("HV_TREE");
        startShippedGame(false, tree ? tree : HV_SOURCE_DIR);
    }
    static void TearDownTestSuite()
    {
        letGoOfTheGame();
        delete s_errors;
        delete s_tree;
    }

    static CoGame* game() { return CoGame::find(g_currentEnv.get()); }
    static GameObject* ground() { return groundOfLevel(); }
    // Starts the level of that index (its cutscene skipped) and returns the player's ship.
    static GameObject* enterLevel(int index)
    {
        // Looked up without creating: a lookup that creates would put into the level an object
        // it does not hold.
        game()->startLevel(index, true);
        mainLoop().runFrame();
        return g_currentEnv->m_rootDir->findGo("/activeLevel/ship", false);
    }

    // The level's starting ship in place of the player's copy of it, as the builder's clear
    // button puts it: what a test built or flagged there is gone for the next one.
    static void restoreStartingShip(int index)
    {
        auto& levels = CoLevelInfo::levels(g_currentEnv.get());
        ASSERT_LT(size_t(index), levels.size());
        auto* info = componentOf<CoLevelInfo>(levels[size_t(index)].get());
        ASSERT_NE(info, nullptr);
        TemplDir* root = g_currentEnv->m_rootTemplDir.get();
        TemplDir* source = root->getSubdir(info->levelPath() + "playerShip");
        ASSERT_NE(source, nullptr) << info->key();
        ASSERT_TRUE(root->getOrCreateDir("/save/playerShips/levelShip_" + info->key())->copyTo(source)) << info->key();
    }

    // Calls visit on every template of the shipped tree, each folder loaded first; the player's
    // saves are not shipped and are left out. With folders named, only the templates under those
    // top folders are visited.
    static void forEachShippedTempl(const std::function<void(GoTempl*)>& visit,
                                    const std::vector<std::string>& folders = {})
    {
        TemplDir* root = g_currentEnv->m_rootTemplDir.get();
        ASSERT_NE(root, nullptr);
        std::vector<TemplDir*> dirs;
        for (auto& [name, sub] : root->m_subdirs)
            if (name != "save" && (folders.empty() || std::find(folders.begin(), folders.end(), name) != folders.end()))
                dirs.push_back(sub.get());
        while (!dirs.empty()) {
            TemplDir* dir = dirs.back();
            dirs.pop_back();
            for (auto& [name, sub] : dir->m_subdirs)
                dirs.push_back(sub.get());
            dir->load();
            dir->forEachTempl([&](const std::string&, StrongPtr<GoTempl> templ) { visit(templ.get()); });
        }
    }

    static inline MountedDevTreeCopy* s_tree = nullptr;
    static inline ErrorCapture* s_errors = nullptr;
};
