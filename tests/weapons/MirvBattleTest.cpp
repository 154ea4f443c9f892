#include "GunLevel.h"

#include "core/CoPlacement.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "support/ShippedFile.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Blue carries two MIRVs, red two rapid rifles, each on a core and a block of the game's own
// pieces, facing each other 1,000 units apart on flat ground.
struct MirvBattle : ShipLevel {
    MirvBattle()
    {
        for (const char* file :
             {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml", "templs/ship/pieces/guns/mirv.xml",
              "templs/ship/pieces/guns/rapidRifle.xml", "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml",
              "templs/weapons/mirv.xml", "templs/weapons/bullets.xml", "templs/weapons/rapidRifle.xml",
              "templs/vfx/cannon.xml", "templs/vfx/bullet.xml", "templs/vfx/shellTrail.xml",
              "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, shippedFile(file));
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             + gunTest::flatGround() +
             ship("blue", 0, 300, "", "mirv") + ship("red", 1, 1300, "<xmirror/>", "rapidRifle") + "</gos>");
    }

    static std::string ship(const std::string& name, int team, float x, const std::string& mirror, const std::string& gun)
    {
        return gunTest::twoGunShip(name, team, x, mirror, gun);
    }
};

struct Outcome {
    int pass = -1;
    int loser = -1;
    // Each sub-bullet's velocity when first seen, in order; the rapid rifle's bullets seen.
    std::vector<std::pair<float, float>> fans;
    int rifleBullets = 0;
    int canisters = 0;
};

Outcome fight()
{
    DirectorPhases phases;
    MirvBattle level;
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(60);
    DirectorPhases::setPhase(level.env.get(), "battle");
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    std::set<StrongPtr<GameObject>> seen;
    Outcome out;
    for (int pass = 0; pass < 180 * 60 && !logic->m_battleOver; ++pass) {
        level.run(1);
        for (auto& g : level.env->m_gos) {
            if (g->isDestroyed() || !seen.insert(g).second)
                continue;
            const std::string templ = g->templName();
            // A sub-bullet released against a piece (a loose one, say) is stopped by it: the
            // piece lies within the first 120 units, where the shell looks for no hit.
            if (templ == "mirvSubBullet" && g->getComponentOrWarn<CoBody>()->getTouchingObjects().empty()) {
                const Vec2 v = g->getComponentOrWarn<CoBody>()->getLinearVelocity();
                out.fans.emplace_back(v.m[0], v.m[1]);
            }
            out.rifleBullets += templ == "rapidRifleBullet";
            out.canisters += templ == "mirvCanister";
        }
        out.pass = logic->m_battleOver ? pass : -1;
    }
    out.loser = logic->m_loserTeam;
    return out;
}

} // namespace

TEST(MirvBattle, FoughtToTheEndTheSameWayForOneSeed)
{
    ErrorCapture errors;
    os::srand(1);
    const Outcome first = fight();
    EXPECT_GE(first.pass, 0) << "the battle ends";
    EXPECT_TRUE(first.loser == 0 || first.loser == 1);
    EXPECT_GT(first.canisters, 0);
    EXPECT_GT(first.rifleBullets, 0);
    ASSERT_FALSE(first.fans.empty()) << "canisters split";
    // Sub-bullets fly down within the fan, whatever the canister's own motion.
    for (auto [vx, vy] : first.fans) {
        EXPECT_GT(vy, 3660);
        EXPECT_LT(std::abs(vx), 485);
    }
    os::srand(1);
    const Outcome second = fight();
    EXPECT_EQ(second.pass, first.pass);
    EXPECT_EQ(second.loser, first.loser);
    EXPECT_EQ(second.fans, first.fans);
    EXPECT_TRUE(errors.messages().empty()) << errors.messages().front();
}
