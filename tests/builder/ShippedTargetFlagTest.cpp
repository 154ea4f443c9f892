// The game's own target flag over the first level, built as a first start does: placed on an enemy
// piece by a click of the builder's grab tool, drawn and pointed at, saved with the player's ship.
#include "ai/CoLobTargetable.h"
#include "app/MainLoop.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTargetFlag.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoCutscene.h"
#include "flow/CoGame.h"
#include "flow/LevelScript.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ui/CoUiTarget.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(ShippedTargetFlag, AFlagOnTheFirstEnemyIsShownPointedAtAndSaved)
{
    MountedDevTreeCopy tree(HV_SOURCE_DIR);
    ErrorCapture errors;
    startGl({.dataBuild = true});
    mainLoop().runFrame();
    auto game = [] { return CoGame::find(g_currentEnv.get()); };
    ASSERT_TRUE(game());
    game()->startLevel(0, false);
    mainLoop().runFrame();
    auto* cutscene = componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base"));
    ASSERT_NE(cutscene, nullptr);
    cutscene->onSkipPressed();
    for (int i = 0; i < 9 && game()->m_nextLevel.empty(); ++i)
        g_currentEnv->m_woThinker->think(0.25f);
    mainLoop().runFrame();
    ASSERT_NE(g_currentEnv->findGo("/activeLevel/ship"), nullptr);
    GameObject* camera = g_currentEnv->findGo("/activeLevel/camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->hasComponent("camera"));

    StrongPtr<GameObject> builderGo =
        g_currentEnv->findTempl("/templs/builder/shipBuilder")->instantiate(g_currentEnv->getEnvDir("/activeLevel"), true);
    auto* builder = componentOf<CoShipBuilder>(builderGo.get());
    g_currentEnv->m_woThinker->think(1.0f / 60);
    ASSERT_TRUE(builder && builder->m_tool);
    GameObject* enemy = g_currentEnv->findGo("/activeLevel/enemyShip000");
    ASSERT_NE(enemy, nullptr);
    GameObject* piece = enemy->findChild("block5");
    ASSERT_NE(piece, nullptr);
    const float own = componentOf<CoLobTargetable>(piece)->m_priority;

    // The builder's own grab tool places the flag at a click on the enemy piece.
    ASSERT_NE(componentOf<CoBuilderToolGrab>(builder->m_tool.get()), nullptr);
    mousePosition = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(piece));
    g_currentEnv->m_woThinker->think(1.0f / 60);
    ASSERT_EQ(builder->m_hovered.get(), piece);
    auto* space = componentOf<CoUiTarget>(builderGo->findDescendant("buildSpace"));
    ASSERT_NE(space, nullptr);
    space->m_pressEvent->fire(true);
    space->m_pressEvent->fire(false);
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    GameObject* flagGo = g_currentEnv->findGoWithComponent("targetFlag");
    ASSERT_NE(flagGo, nullptr);
    auto* flag = componentOf<CoTargetFlag>(flagGo);
    EXPECT_EQ(flag->m_targetPiece.get(), piece);
    EXPECT_EQ(flag->m_forLevel, "alpha");
    EXPECT_EQ(componentOf<CoTextRender>(flagGo->findChild("textName"))->m_text, "1");
    EXPECT_EQ(componentOf<CoLobTargetable>(piece)->m_priority, -200.0f);

    // The number stands on its flag, which stands on the piece, and both go where the piece goes:
    // the flag was made at the player's ship and moved to the enemy only afterwards.
    GameObject* number = flagGo->findChild("textName");
    auto numberOnFlag = [&] { return length(goPosition(number) - goPosition(flagGo)) < 30; };
    EXPECT_TRUE(numberOnFlag()) << "number at " << goPosition(number).x() << ", " << goPosition(number).y()
                                << ", flag at " << goPosition(flagGo).x() << ", " << goPosition(flagGo).y();
    EXPECT_LT(length(goPosition(flagGo) - goPosition(piece)), 1.0f);
    CoPlacement* piecePlacement = piece->getPlacement();
    const Mat3 before = piecePlacement->m_transform;
    Mat3 moved = before;
    moved.m[6] += 300;
    moved.m[7] -= 120;
    piecePlacement->setTransform(moved);
    EXPECT_LT(length(goPosition(flagGo) - goPosition(piece)), 1.0f);
    EXPECT_TRUE(numberOnFlag());
    piecePlacement->setTransform(before);

    // Its art covers the piece's centre and is drawn above it: the pointer there finds the flag.
    mousePosition = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(piece));
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(builder->m_hovered.get(), flagGo);

    // Saved with the player's ship.
    std::string saved;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.m_save))
        if (e.path().extension() == ".xml" && e.path().string().find("levelShip_alpha") != std::string::npos) {
            std::ifstream in(e.path());
            saved += std::string(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_NE(saved.find("<targetName>block5</targetName>"), std::string::npos) << saved;

    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
    builderGo->kill();
    flagGo->kill();
    EXPECT_EQ(componentOf<CoLobTargetable>(piece)->m_priority, own);
    letGoOfTheGame();
}

} // namespace
