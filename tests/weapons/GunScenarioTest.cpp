/*
 * Runs whole battles between ships built from the game's shipped piece, gun-mount, block and weld
 * templates, switching the director phases by hand. ShippedGunLevel loads those template files,
 * and its ship helper welds a gun mount on each side of a core piece. The tests follow each gun
 * manager through build, battleIntro and battle by watching the guns' fire events. They check that
 * losing one gun is not decisive but losing the last one ends the battle against that team.
 */
#include "GunLevel.h"

#include "flow/CoLevelLogic.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoHealth.h"
#include "support/ShippedFile.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {

// The game's own piece, gun-mount and weld templates.
struct ShippedGunLevel : ShipLevel {
    ShippedGunLevel()
    {
        for (const char* file : {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                                 "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml",
                                 "templs/ship/sample/sample.xml"})
            putTemplates(file, shippedFile(file));
    }

    // A ship of a team: a core with a gun mount welded on each side.
    static std::string ship(const std::string& name, int team, float x)
    {
        // Offsets run along x only; each ship's root sits at y 300.
        auto child = [](const std::string& n, const std::string& templ, float dx, const std::string& inner = "") {
            return "<go name=\"" + n + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset>" +
                   translate(dx, 0) + "</childOffset></placement>" + inner + "</go>";
        };
        auto weld = [&](const std::string& n, float dx, const char* a, const char* b) {
            return child(n, "weld", dx,
                         std::string("<weld><pieces><entry>parent.") + a + "</entry><entry>parent." + b +
                             "</entry></pieces></weld>");
        };
        // Sets a fire rate of 4 on each mount through the ship XML, on top of the mount template.
        std::string gun = "<gun><fireRate>4</fireRate></gun>";
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, 300) +
               "</transform></placement><ship/><gunManager/><teamOwned><teamId>" + std::to_string(team) +
               "</teamId></teamOwned>" + child("core", "pieces/base/root", 0) +
               child("left", "pieces/guns/gunMount", -40, gun) + child("right", "pieces/guns/gunMount", 40, gun) +
               weld("w1", -20, "core", "left") + weld("w2", 20, "core", "right") + "</go>";
    }
};

} // namespace

TEST(GunScenario, TwoArmedShipsFightUntilOneHasNoGunLeft)
{
    DirectorPhases phases;
    ShippedGunLevel level;
    // The watcher owns the fire-event connections made below, and the logic object's level logic
    // decides the battle.
    level.load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go><go name=\"watcher\"/>" +
               ShippedGunLevel::ship("blue", 0, 300) + ShippedGunLevel::ship("red", 1, 900) + "</gos>");
    SoundSpy sounds({"pieceBreak", "killingBlow"});
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    ASSERT_NE(logic, nullptr);

    // The mount carries what its gun expects: a barrel that animates, a muzzle, a motorised joint
    // and a seat.
    StrongPtr<GameObject> redLeft(level.go("red")->findChild("left"));
    ASSERT_NE(redLeft->findChild("barrel"), nullptr);
    EXPECT_NE(redLeft->findChild("barrel")->findChild("fireSpot"), nullptr);
    EXPECT_NE(redLeft->findChild("chairSpot"), nullptr);
    EXPECT_NE(level.go("red")->findChild("core")->findChild("aimSpot"), nullptr);
    auto* joint = redLeft->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_NE(joint->joint(), nullptr);

    std::map<std::string, std::vector<float>> shots;
    for (const char* side : {"blue", "red"})
        for (const char* gun : {"left", "right"})
            gunTest::gunOf(level.go(side)->findChild(gun))
                ->m_fireEvent->connect(level.go("watcher"), [&, side = std::string(side)] {
                    shots[side].push_back(level.env->m_time);
                });

    DirectorPhases::setPhase(level.env.get(), "build");
    level.run(5);
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(30);
    // No shot lands during build or the 30 intro passes, though the intro has already counted
    // red's guns and aimed at blue's core.
    EXPECT_TRUE(shots.empty());
    auto* redManager = level.go("red")->getComponentOrWarn<CoGunManager>();
    EXPECT_EQ(redManager->m_gunCount, 2);
    EXPECT_EQ(redManager->m_target.get(), level.go("blue")->findChild("core"));

    DirectorPhases::setPhase(level.env.get(), "battle");
    level.run(120);
    // Two guns of 4 shots a second: each ship's shots at least the spacing of 0.2 s apart.
    for (const char* side : {"blue", "red"}) {
        ASSERT_GE(shots[side].size(), 6u) << side;
        for (size_t i = 1; i < shots[side].size(); ++i)
            EXPECT_GE(shots[side][i] - shots[side][i - 1], 0.2f - 1e-3f) << side << " shot " << i;
    }

    // One of red's guns destroyed: reported, not decisive; red fires on with one gun.
    redLeft->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    EXPECT_TRUE(gunTest::gunOf(redLeft.get())->m_disabled);
    level.run(1);
    EXPECT_FALSE(logic->m_battleOver);
    EXPECT_EQ(redManager->m_gunCount, 1);
    size_t redBefore = shots["red"].size();
    level.run(60);
    EXPECT_GT(shots["red"].size(), redBefore);

    // Red's last gun destroyed: red has lost.
    level.go("red")->findChild("right")->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    // The loss is decided inside takeDamage itself, with no pass run, and the killing-blow sound
    // plays once.
    EXPECT_TRUE(logic->m_battleOver);
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_EQ(sounds.count("killingBlow"), 1);
}

TEST(GunScenario, TheSampleShipCarriesOneGunForItsManager)
{
    DirectorPhases phases;
    ShippedGunLevel level;
    level.load("<gos><go name=\"s\" templs=\"/templs/ship/sample/ship\"><placement><transform>" + translate(400, 300) +
               "</transform></placement></go></gos>");
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    // Two intro passes are enough for the manager to count the sample ship's gun and list it in
    // m_guns.
    level.run(2);
    auto* manager = level.go("s")->getComponentOrWarn<CoGunManager>();
    ASSERT_EQ(manager->m_gunCount, 1);
    GameObject* gun = manager->m_guns[0].get();
    EXPECT_TRUE(gun->getComponentOrWarn<CoPiece>()->m_attached);
    EXPECT_NE(gun->findChild("barrel"), nullptr);
}
