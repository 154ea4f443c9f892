/*
 * Runs a whole lightning-gun-against-laser battle twice from the same random seed. It checks that
 * the battle ends with a loser, that rods, bolts and laser beams all appeared, and that the two
 * runs agree on every recorded value. It also checks that no laser loop sound is still playing
 * once the level's objects are killed. LightningBattle builds the level from the shipped
 * templates. fight steps the level one pass at a time, counts each new rod, bolt and beam once,
 * and returns an Outcome that the test compares between the runs.
 */
#include "GunLevel.h"
#include "SoundLog.h"

#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "ship/CoHealth.h"
#include "support/ShippedFile.h"
#include "support/ErrorCapture.h"
#include "weapons/CoBackLaser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Blue carries two lasers, red two lightning guns, each on a core and a block of the game's own
// pieces, facing each other on flat ground.
struct LightningBattle : ShipLevel {
    LightningBattle()
    {
        // Every template the level's objects are built from is registered from the shipped files
        // before load instantiates the level.
        for (const char* file :
             {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
              "templs/ship/pieces/guns/lightning.xml", "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml",
              "templs/weapons/lightning.xml", "templs/vfx/lightning.xml", "templs/vfx/bullet.xml",
              "templs/vfx/shellTrail.xml", "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, shippedFile(file));
        // Blue is team 0 at x 300 with lasers. Red is team 1 at x 900, mirrored, with lightning
        // guns, so the two ships stand 600 apart.
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             + gunTest::flatGround() +
             ship("blue", 0, 300, "", "laser") + ship("red", 1, 900, "<xmirror/>", "lightningGun") + "</gos>");
    }

    static std::string ship(const std::string& name, int team, float x, const std::string& mirror, const std::string& gun)
    {
        return gunTest::twoGunShip(name, team, x, mirror, gun);
    }
};

// pass is the pass on which the battle ended, or -1 if it never did. redHp holds the hit points of
// red's parts, with 0 for a destroyed part. The defaulted == makes the second run match every
// field exactly, float hit points included.
struct Outcome {
    int pass = -1;
    int loser = -1;
    int rods = 0;
    int strikes = 0;
    int beams = 0;
    std::vector<float> redHp;
    bool operator==(const Outcome&) const = default;
};

Outcome fight(const SoundLog& sounds, bool& quietAfterUnload)
{
    DirectorPhases phases;
    LightningBattle level;
    // Sixty passes of the intro phase come first, and fighting starts only after the switch to
    // "battle".
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(60);
    DirectorPhases::setPhase(level.env.get(), "battle");
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    std::set<StrongPtr<GameObject>> seen;
    Outcome out;
    // The cap is 240 * 60 = 14400 passes; the loop stops early as soon as the level logic reports
    // the battle over.
    for (int pass = 0; pass < 240 * 60 && !logic->m_battleOver; ++pass) {
        level.run(1);
        for (auto& g : level.env->m_gos) {
            // insert fails for an object already counted on an earlier pass, so each rod, bolt or
            // beam adds exactly one however long it lives.
            if (g->isDestroyed() || !seen.insert(g).second)
                continue;
            const std::string templ = g->templName();
            out.rods += templ == "lightningRod";
            out.strikes += templ == "lightningBolt";
            out.beams += templ == "laserBeam";
        }
        // Only the pass that ends the battle leaves a value other than -1, because the loop
        // condition exits right after it.
        out.pass = logic->m_battleOver ? pass : -1;
    }
    out.loser = logic->m_loserTeam;
    // A part that cannot be found is skipped, which shortens redHp; a destroyed part records 0.
    for (const char* part : {"core", "below", "left", "right"})
        if (GameObject* g = level.go("red")->findChild(part))
            out.redHp.push_back(g->isDestroyed() ? 0.0f : g->getComponentOrWarn<CoHealth>()->m_hp);
    // Whatever the lasers were doing, the next level starts in silence.
    level.env->killAll();
    quietAfterUnload = sounds.playing("laserFireLoop") == 0;
    return out;
}

} // namespace

TEST(LightningLaserBattle, FoughtToTheEndTheSameWayForOneSeedAndSilentAfterwards)
{
    ErrorCapture errors;
    SoundLog sounds({"laserFireStart", "laserFireLoop", "lightningThunder", "damageWeak", "bulletHit",
                     "lightningGunFire", "pieceBreak", "explosiveExplode"});
    // Seeding before each fight gives both runs the same random draws, which the equality check on
    // the second Outcome depends on.
    os::srand(2828);
    bool quiet = false;
    const Outcome first = fight(sounds, quiet);
    EXPECT_GE(first.pass, 0) << "the battle ends";
    EXPECT_TRUE(first.loser == 0 || first.loser == 1);
    EXPECT_GT(first.rods, 0);
    EXPECT_GT(first.strikes, 0);
    EXPECT_GT(first.beams, 0);
    EXPECT_GT(sounds.count("lightningThunder"), 0);
    EXPECT_GT(sounds.count("laserFireLoop"), 0);
    EXPECT_TRUE(quiet) << "a laser's loop outlived its level";

    // The same SoundLog is reused, so its counts now cover both fights; only the quiet flag is
    // checked again.
    os::srand(2828);
    const Outcome second = fight(sounds, quiet);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(quiet);
    // gtest builds the streamed message only when the check fails, so front() is read only when
    // the list is not empty.
    EXPECT_TRUE(errors.messages().empty()) << errors.messages().front();

    // The game's own sounds for both guns are there, the laser's loop named to loop.
    for (const char* sfx : {"lightningThunder", "laserFireStart", "laserFireLoop", "damageWeak"})
        EXPECT_TRUE(std::filesystem::exists(std::string(HV_SOURCE_DIR "/assets/sfx/") + sfx + ".wav")) << sfx;
}
