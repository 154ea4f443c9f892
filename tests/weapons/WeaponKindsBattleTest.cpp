/*
 * Runs whole battles between two ships built from the game's shipped piece templates, blue armed
 * with one gun kind and red with cannons. The tests check that each kind fires and explodes and
 * the battle ends with a loser, that one random seed always gives the same outcome, that a rocket
 * in flight follows a changed target, and that each gun's pivot moves with its ship. KindsBattle
 * registers the templates and loads the level; startBattle takes the director through its intro
 * into the battle phase, after which tests step the level one pass at a time.
 */
#include "GunLevel.h"

#include "ai/CoTargetChaser.h"
#include "core/CoPlacement.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "support/ShippedFile.h"
#include "support/SoundSpy.h"
#include "weapons/CoExplosive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Blue carries two guns of one kind, red two cannons, each on a core and a block of the game's own
// pieces, facing each other on flat ground; a static decoy hangs high above the middle.
struct KindsBattle : ShipLevel {
    explicit KindsBattle(const std::string& blueGun)
    {
        // Registered before load, which refers to these templates by path.
        for (const char* file : {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                                 "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml",
                                 "templs/weapons/charges.xml", "templs/weapons/launched.xml", "templs/vfx/cannon.xml",
                                 "templs/vfx/launched.xml", "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, shippedFile(file));
        // The decoy is a static radius-10 circle at (600, -800), high above the middle between
        // blue at x 300 and red at x 900; red is mirrored.
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             + gunTest::flatGround() +
             "<go name=\"decoy\"><placement><transform>" + translate(600, -800) + "</transform></placement>"
             "<shapeSource><density>0</density><shape><circle><radius>10</radius></circle></shape></shapeSource><body/></go>" +
             ship("blue", 0, 300, "", blueGun) + ship("red", 1, 900, "<xmirror/>", "cannon") + "</gos>");
    }

    static std::string ship(const std::string& name, int team, float x, const std::string& mirror, const std::string& gun)
    {
        // A child of the ship placed by its offset from the ship's transform.
        auto child = [](const std::string& n, const std::string& templ, float dx, float dy,
                        const std::string& inner = "") {
            return "<go name=\"" + n + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset>" +
                   translate(dx, dy) + "</childOffset></placement>" + inner + "</go>";
        };
        // A weld child whose pieces are named relative to the ship, e.g. "parent.core".
        auto weld = [&](const std::string& n, float dx, float dy, const char* a, const char* b) {
            return child(n, "weld", dx, dy,
                         std::string("<weld><pieces><entry>parent.") + a + "</entry><entry>parent." + b +
                             "</entry></pieces></weld>");
        };
        // Core at (0, 0), wood block at (-100, 0), guns at (0, -100) and (-100, -100); each weld
        // sits midway between the two pieces it joins, w1 at (0, -50) between core and left.
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, 300) + mirror +
               "</transform></placement><ship/><gunManager/><teamOwned><teamId>" + std::to_string(team) +
               "</teamId></teamOwned>" + child("core", "pieces/base/root", 0, 0) +
               child("below", "pieces/blocks/woodBlock", -100, 0) + child("left", "pieces/guns/" + gun, 0, -100) +
               child("right", "pieces/guns/" + gun, -100, -100) + weld("w1", 0, -50, "core", "left") +
               weld("w2", -100, -50, "below", "right") + weld("w3", -50, 0, "core", "below") + "</go>";
    }

    void startBattle()
    {
        // 60 passes in battleIntro before the switch to battle.
        DirectorPhases::setPhase(env.get(), "battleIntro");
        run(60);
        DirectorPhases::setPhase(env.get(), "battle");
    }

    std::vector<GameObject*> live(const std::string& templ)
    {
        std::vector<GameObject*> out;
        // Skips objects already destroyed.
        for (auto& g : env->m_gos)
            if (g->templName() == templ && !g->isDestroyed())
                out.push_back(g.get());
        return out;
    }

    // Runs the battle to its end (two minutes at most); the pass that decided it, -1 when none did.
    int fightToTheEnd()
    {
        CoLevelLogic* logic = CoLevelLogic::find(env.get());
        // 120 * 60 = 7200 passes; returns the first pass at which m_battleOver is seen.
        for (int pass = 0; pass < 120 * 60; ++pass) {
            if (logic->m_battleOver)
                return pass;
            run(1);
        }
        return -1;
    }
};

struct Outcome {
    int pass;
    int loser;
    int booms;
    // The defaulted comparison checks pass, loser and booms together, so one EXPECT_EQ covers a
    // whole outcome.
    bool operator==(const Outcome&) const = default;
};

Outcome battle(const std::string& blueGun, const std::string& shotTempl)
{
    DirectorPhases phases;
    KindsBattle level(blueGun);
    // Counts plays of "explosiveExplode" while it lives, so it is made before the battle starts.
    SoundSpy booms({"explosiveExplode"});
    level.startBattle();
    int shots = 0;
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    int pass = 0;
    for (; pass < 120 * 60 && !logic->m_battleOver; ++pass) {
        level.run(1);
        // Keeps the largest number of live objects of the shot template seen at once; above zero
        // shows the gun fired.
        shots = std::max(shots, int(level.live(shotTempl).size()));
    }
    EXPECT_GT(shots, 0) << blueGun << " never fired";
    EXPECT_TRUE(logic->m_battleOver) << blueGun;
    // pass becomes -1 when the battle never ended.
    return {logic->m_battleOver ? pass : -1, logic->m_loserTeam, booms.count("explosiveExplode")};
}

} // namespace

TEST(WeaponKindsBattle, ShipsOfEachKindFightTheCannonShipToALoser)
{
    struct Case {
        const char* gun;
        const char* shot;
    };
    for (const Case& c : {Case{"rocketLauncher", "rocket"}, Case{"flamer", "flameShot"}, Case{"timeBomber", "timeBomb"}}) {
        // Seeded per kind, so each battle starts from the same random state whatever ran before
        // it.
        os::srand(7);
        const Outcome outcome = battle(c.gun, c.shot);
        EXPECT_TRUE(outcome.loser == 0 || outcome.loser == 1) << c.gun;
        EXPECT_GT(outcome.booms, 0) << c.gun;
    }
}

TEST(WeaponKindsBattle, OneSeedOneDecidingPass)
{
    os::srand(2024);
    // Reseeding with the same value must repeat the deciding pass, the loser and the explosion
    // count.
    const Outcome first = battle("rocketLauncher", "rocket");
    os::srand(2024);
    EXPECT_EQ(battle("rocketLauncher", "rocket"), first);
}

TEST(WeaponKindsBattle, RocketTurnsOntoANewTargetInFlight)
{
    DirectorPhases phases;
    KindsBattle level("rocketLauncher");
    level.startBattle();
    GameObject* rocket = nullptr;
    // Waits up to 600 passes for the first rocket.
    for (int pass = 0; pass < 600 && !rocket; ++pass) {
        level.run(1);
        auto rockets = level.live("rocket");
        rocket = rockets.empty() ? nullptr : rockets[0];
    }
    ASSERT_TRUE(rocket);
    // Keeps the rocket object alive, so the pointer stays usable after it is destroyed.
    StrongPtr<GameObject> held(rocket);
    auto* chaser = rocket->getComponentOrWarn<CoTargetChaser>();
    // Past its delay, it chases the red core.
    level.run(40);
    ASSERT_FALSE(rocket->isDestroyed());
    // The chaser aims at the aimSpot child of red's core.
    EXPECT_EQ(chaser->m_aim.get(), level.go("red")->findChild("core")->findChild("aimSpot"));

    // Chasing the red core it would never come near the decoy high above; retargeted, it passes
    // close by (nothing there stops it).
    auto fromDecoy = [&] { return length(goPosition(level.go("decoy")) - goPosition(rocket)); };
    const float start = fromDecoy();
    // Changing the manager's target mid-flight; the rocket's chaser must take it up.
    level.go("blue")->getComponentOrWarn<CoGunManager>()->m_target = level.go("decoy");
    float closest = start;
    for (int i = 0; i < 120 && !rocket->isDestroyed(); ++i) {
        level.run(1);
        closest = std::min(closest, fromDecoy());
    }
    EXPECT_EQ(chaser->m_aim.get(), level.go("decoy"));
    // start above 500 shows the decoy was far from the rocket before the switch; closest below 25
    // shows the rocket then passed near it.
    EXPECT_GT(start, 500);
    EXPECT_LT(closest, 25);
}

// The aim is solved from the pivot, the gun's "joint" child: it must ride with the ship, or a
// ship that has moved since the battle began aims from where it started and misses for good.
TEST(WeaponKindsBattle, EveryGunsPivotRidesWithItsShip)
{
    for (const char* gun : {"cannon", "timeBomber", "rocketLauncher", "flamer", "saplinLauncher"}) {
        DirectorPhases phases;
        KindsBattle level(gun);
        level.startBattle();
        GameObject* blue = level.go("blue");
        ASSERT_NE(blue, nullptr) << gun;
        // The same velocity on all four blue pieces, so the welded ship moves as one.
        for (const char* piece : {"core", "below", "left", "right"})
            if (auto* body = componentOf<CoBody>(blue->findChild(piece)))
                body->setLinearVelocity(150, -400);
        level.run(30);
        for (const char* name : {"left", "right"}) {
            GameObject* piece = blue->findChild(name);
            ASSERT_NE(piece, nullptr) << gun;
            GameObject* joint = piece->findChild("joint");
            ASSERT_NE(joint, nullptr) << gun;
            EXPECT_GT(length(goPosition(piece) - Vec2(300, 260)), 50.0f) << gun << " " << name << " did not move";
            // The joint must stay within 0.5 of its piece, i.e. it moved along with it.
            EXPECT_LT(length(goPosition(joint) - goPosition(piece)), 0.5f) << gun << " " << name;
        }
    }
}
