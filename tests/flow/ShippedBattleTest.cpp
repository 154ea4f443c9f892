// The shipped levels of the first world, fought as a player who adds one gun: each level's
// starting ship with a gun welded on, under the player's ship AI, beats the enemy's ship within
// two minutes of battle, while the enemy fights back. Passes run as the frame loop's fast-forward
// runs them, without drawing.
#include "app/MainLoop.h"
#include "builder/BuilderPlacement.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoCutscene.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelLogic.h"
#include "flow/LevelScript.h"
#include "os/Random.h"
#include "physical/SimulationPass.h"
#include "platform/Config.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"

#include "support/ShippedGameTest.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr float kDt = 1.0f / 60;
constexpr float kBattleSeconds = 120;
// The gun a player adds from the tray, and where: on the front block, beside the core's cannon.
const char* const kTrayGun = "/templs/ship/pieces/guns/cannon";
const Vec2 kGunSpot(41, -31);

class ShippedBattleTest : public ShippedGameTest {
protected:
    // A gun placed on the ship as the builder places a tray piece: a template of its own in the
    // ship's template, then the joints made again from the rivet spots.
    static GameObject* addGun(GameObject* ship)
    {
        GoTempl* gun = g_currentEnv->findTempl(kTrayGun);
        auto* coShip = componentOf<CoShip>(ship);
        if (!gun || !coShip)
            return nullptr;
        StrongPtr<GoTempl> templ = gun->createDerived(ship->templ()->m_dir, ship->templ());
        templ->rename(coShip->makeUniqueName("gun"));
        StrongPtr<GameObject> piece = templ->instantiateChild(ship, false);
        const Mat3 root = ship->findChild("root")->getPlacement()->parallaxedTransform();
        piece->getPlacement()->setTransform(makeTranslation(transformPoint(root, kGunSpot)));
        piece->init();
        BuilderPlacement::rebuildJoints(ship);
        coShip->requestSave();
        return piece.get();
    }
    static float damageTaken(GameObject* ship)
    {
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("health", pieces);
        float taken = 0;
        for (GameObject* p : pieces)
            if (auto* health = componentOf<CoHealth>(p))
                taken += health->m_maxHp - health->m_hp;
        return taken;
    }

};

TEST_F(ShippedBattleTest, EachLevelIsWonInOrderByItsShipWithOneMoreGun)
{
    for (int level = 0; level < 3; ++level) {
        GameObject* ship = enterLevel(level);
        ASSERT_NE(ship, nullptr) << level;
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        ASSERT_NE(director, nullptr) << level;
        ASSERT_TRUE(director->setStateByName("build")) << level;
        g_currentEnv->m_woThinker->think(kDt);
        GameObject* gun = addGun(ship);
        ASSERT_NE(gun, nullptr) << level;
        EXPECT_FALSE(componentOf<CoPiece>(gun)->getWelds().empty()) << level;

        os::srand(1234);
        DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
        for (int i = 0; i < 60; ++i)
            simulationPass(*g_currentEnv, kDt);
        DirectorPhases::setPhase(g_currentEnv.get(), "battle");
        GameObject* enemy = g_currentEnv->findGo("/activeLevel/enemyShip000");
        ASSERT_NE(enemy, nullptr) << level;
        StrongPtr<GameObject> enemyCore = componentOf<CoShip>(enemy)->m_victoryPiece;
        ASSERT_TRUE(enemyCore) << level;
        CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
        ASSERT_NE(logic, nullptr);
        int passes = 0;
        while (passes < int(kBattleSeconds / kDt) && !enemyCore->isDestroyed()) {
            simulationPass(*g_currentEnv, kDt);
            ++passes;
        }
        std::printf("level %d: enemy core %s after %.1f s, player damage %.0f, enemy damage %.0f\n", level,
                    enemyCore->isDestroyed() ? "dead" : "alive", passes * kDt, damageTaken(ship), damageTaken(enemy));
        EXPECT_TRUE(enemyCore->isDestroyed()) << level;
        EXPECT_TRUE(logic->m_battleOver) << level;
        EXPECT_EQ(logic->m_loserTeam, 1) << level;
        // A fight, not a shooting gallery: the enemy's shots reached the player's ship.
        EXPECT_GT(damageTaken(ship), 0.0f) << level;
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
