/*
 * Runs ships built from the game's shipped templates through director phases and checks drive
 * power and build costs. ShippedPowerLevel puts the shipped piece, weld, sample-ship and
 * level-list files before any load, and its phase helper switches the director phase for the
 * level's env. The first test steps a wheeled sample ship and a balloon ship through build,
 * battleIntro and battle, setting throttle by hand in battle, and watches motor torque, the
 * balloon and speed. The second compares a resource manager's material and gun tally with the
 * first level's limits through the messages checkCost returns.
 */
#include "ShipLevel.h"

#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoBalloonBase.h"
#include "ship/CoPowerManager.h"
#include "ship/CoResourceManager.h"
#include "support/ShippedFile.h"
#include "support/DirectorPhases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Piece template files; the second test looks their templates up by path, so each must be put
// before that lookup.
const char* kTrayFiles[] = {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                            "templs/ship/pieces/blocks/blocks.xml", "templs/ship/pieces/wheels/wheels.xml",
                            "templs/ship/pieces/balloons/balloons.xml"};

// The game's own pieces, welds, sample ship and level list.
struct ShippedPowerLevel : ShipLevel {
    // Runs after ShipLevel's constructor, so the shipped levelInfos.xml is put at the same path as
    // its stub list; the limits read in the second test come from the shipped list.
    ShippedPowerLevel()
    {
        for (const char* file : kTrayFiles)
            putTemplates(file, shippedFile(file));
        for (const char* file : {"templs/ship/weld.xml", "templs/ship/sample/sample.xml",
                                 "templs/levelInfos/levelInfos.xml"})
            putTemplates(file, shippedFile(file));
    }
    // Each test creates a DirectorPhases object before its level, then calls this to move the
    // level into a named phase.
    void phase(const char* name) { DirectorPhases::setPhase(env.get(), name); }
};

// Same shape as part(), but the template path is under /templs/ship, where the shipped templates
// live.
std::string child(const std::string& name, const std::string& templ, float x, float y, const std::string& inner = "")
{
    return "<go name=\"" + name + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset><translate>" +
           std::to_string(x) + ", " + std::to_string(y) + "</translate></childOffset></placement>" + inner + "</go>";
}

// A core with a balloon mount on top.
const std::string kBalloonShip =
    "<go name=\"b\"><placement><transform><translate>900, 300</translate></transform></placement><ship/>"
    "<powerManager/><teamOwned><teamId>1</teamId></teamOwned>" +
    child("core", "pieces/base/root", 0, 0) + child("mount", "pieces/balloons/balloonMount", 0, -100) +
    child("w", "weld", 0, -50, "<weld><pieces><entry>parent.core</entry><entry>parent.mount</entry></pieces></weld>") +
    "</go>";
} // namespace

TEST(PowerScenario, AWheeledShipAndABalloonShipStayStillUntilTheBattleThenDrive)
{
    DirectorPhases phases;
    ShippedPowerLevel level;
    level.load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
               "<go name=\"s\" templs=\"/templs/ship/sample/ship\"><placement><transform><translate>300, 300</translate>"
               "</transform></placement></go>" +
               kBalloonShip + "</gos>");
    GameObject* wheeled = level.go("s");
    GameObject* balloonShip = level.go("b");
    // The wheel's drive is the revolute joint made by motor8's weld, so its motor torque shows
    // whether power reaches the wheel.
    auto* wheelJoint =
        wheeled->findChild("motor8")->getComponentOrWarn<CoWeld>()->m_joints.at(0)->getComponentOrWarn<CoRevoluteJoint>();
    auto* balloonMount = balloonShip->findChild("mount")->getComponentOrWarn<CoBalloonBase>();

    // During build the ships must not drive: zero motor torque and no balloon yet.
    level.phase("build");
    level.run(5);
    EXPECT_EQ(wheelJoint->getMaxMotorTorque(), 0);
    EXPECT_FALSE(balloonMount->m_balloon);

    // The intro raises the balloon (the mount's art has no opening to wait for).
    level.phase("battleIntro");
    // Two passes are enough here because the mount has no opening animation to wait for.
    level.run(2);
    ASSERT_TRUE(balloonMount->m_balloon);

    // The ship AI's part: a drive value for each ship.
    level.phase("battle");
    // Throttle 1 with a positive sign stands in for the AI's full-forward order.
    for (GameObject* ship : {wheeled, balloonShip}) {
        auto* power = ship->getComponentOrWarn<CoPowerManager>();
        power->m_throttle = 1;
        power->m_throttleSign = 1;
    }
    level.run(1);
    EXPECT_EQ(wheelJoint->getMaxMotorTorque(), 7200);
    EXPECT_TRUE(balloonShip->getComponentOrWarn<CoPowerManager>()->m_hasBalloons);
    EXPECT_FALSE(wheeled->getComponentOrWarn<CoPowerManager>()->m_hasBalloons);

    // The balloon ship's push is measured on its core body's horizontal speed.
    CoBody* core = balloonShip->findChild("core")->getComponentOrWarn<CoBody>();
    const float before = core->getLinearVelocity().m[0];
    level.env->m_time = 2;
    level.run(20);
    // Twenty passes under balloon power add about 10 to the speed, within 2.
    EXPECT_NEAR(core->getLinearVelocity().m[0] - before, 10, 2);
    EXPECT_GT(std::fabs(wheelJoint->getJointSpeed()), 1);
}

TEST(PowerScenario, ThePlayersShipChecksEveryTrayPieceAgainstTheFirstLevel)
{
    DirectorPhases phases;
    ShippedPowerLevel level;
    level.load("<gos><go name=\"logic\"><levelLogic/></go>"
               "<go name=\"s\" templs=\"/templs/ship/sample/ship\"><placement/></go></gos>");
    level.phase("build");
    level.run(1);
    auto* rm = level.go("s")->getComponentOrWarn<CoResourceManager>();
    GameObject* info = CoLevelLogic::find(level.env.get())->levelInfo();
    ASSERT_NE(info, nullptr);
    auto* limits = info->getComponentOrWarn<CoLevelInfo>();
    // root 0, wood 5, steel 40, wheel 15, gun mount 30; one gun.
    EXPECT_EQ(rm->m_usedMaterial, 90);
    EXPECT_EQ(rm->m_usedGuns, 1);

    // The first level allows 600 material and four guns.
    EXPECT_EQ(limits->m_maxMaterial, 600);
    EXPECT_EQ(limits->m_maxGuns, 4);

    // Every tray piece fits the sample ship now; with 10 material left only the pieces costing
    // at most that do.
    struct Row {
        const char* path;
        const char* nearlyFull;
    };
    const Row rows[] = {
        {"/templs/ship/pieces/base/piece", ""},
        {"/templs/ship/pieces/base/root", ""},
        {"/templs/ship/pieces/blocks/woodBlock", ""},
        {"/templs/ship/pieces/blocks/steelBlock", "Requires 30 more material"},
        {"/templs/ship/pieces/guns/gunMount", "Requires 20 more material"},
        {"/templs/ship/pieces/wheels/wheel", "Requires 5 more material"},
        {"/templs/ship/pieces/balloons/balloonMount", "Requires 30 more material"},
    };
    for (const Row& r : rows) {
        GoTempl* t = level.env->findTempl(r.path);
        ASSERT_NE(t, nullptr) << r.path;
        EXPECT_EQ(rm->checkCost(t), "") << r.path;
    }
    // With 590 used, 10 material is left: steel at 40 needs 30 more, the gun mount at 30 needs 20,
    // the wheel at 15 needs 5, the balloon mount needs 30; wood at 5 and the cost-free bases fit.
    rm->m_usedMaterial = 590;
    for (const Row& r : rows)
        EXPECT_EQ(rm->checkCost(level.env->findTempl(r.path)), r.nearlyFull) << r.path;
    rm->m_usedMaterial = 90;
    // Filling the ship up to the first level's limits locks the guns, then everything.
    rm->m_usedGuns = 4;
    EXPECT_EQ(rm->checkCost(level.env->findTempl("/templs/ship/pieces/guns/gunMount")), "Requires 1 more gun slot");
    EXPECT_EQ(rm->checkCost(level.env->findTempl("/templs/ship/pieces/blocks/woodBlock")), "");
    rm->m_usedMaterial = 600;
    EXPECT_EQ(rm->checkCost(level.env->findTempl("/templs/ship/pieces/blocks/woodBlock")), "Requires 5 more material");
}
