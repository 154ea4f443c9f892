/*
 * Unit tests for the time bomber, rocket launcher and flamer components and for the power lob
 * target source. KindLevel builds one team-1 weapon piece on a ship, with a barrel, a fire spot, a
 * joint and the weapon XML a test passes in, and records every animation the barrel is asked to
 * play; the shot templates come from kShots. Tests fire through the gun's fire event, step the
 * level, then read the shots made, their velocity, transform, team, damage, collision group and
 * chaser ties, the joint's settings and any errors reported. PowerLobLevel and searchSpeed cover
 * how the power lob picks a launch speed.
 */
#include "ai/CoLobChaser.h"
#include "ai/CoTargetChaser.h"
#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "ship/ShipLevel.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "weapons/CoExplosive.h"
#include "weapons/CoFlamer.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/CoLobTargetSource.h"
#include "weapons/CoPowerLobTargetSource.h"
#include "weapons/CoRocketLauncher.h"
#include "weapons/CoTimeBomber.h"

#include "core/GoTempl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace shipTest;

// The levels below name only the options they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Shots of group 5 in group-2 terms; one with a lob chaser, one with a homing chaser, one with
// both, a muzzle effect, and shots missing what a weapon needs.
const char* kShots = R"(<gos>
  <go name="shot">
    <placement/>
    <shapeSource><density>1</density><shape><convexPoly><vertices>
      <entry>-5, -5</entry><entry>5, -5</entry><entry>5, 5</entry><entry>-5, 5</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body><filterGroup>-7</filterGroup><filterGroup2>5</filterGroup2><gravityEffected>false</gravityEffected>
      <collideBelong><entry>shipPhysical</entry></collideBelong><collideWith><entry>shipPhysical</entry></collideWith></body>
    <teamOwned><teamId>0</teamId></teamOwned>
    <explosive><radius>50</radius><maxDamage>30</maxDamage></explosive>
  </go>
  <go name="chased" templs="/templs/tx/shot"><lobChaser/></go>
  <go name="rocket" templs="/templs/tx/shot"><targetChaser/></go>
  <go name="chasedRocket" templs="/templs/tx/shot"><targetChaser/><lobChaser/></go>
  <go name="muzzle"><placement/></go>
  <go name="dud"><placement/></go>
</gos>)";

// One weapon piece of team 1 on a ship with a gun manager: a barrel along the piece, its fire spot
// 30 ahead, a joint, and the piece's body in group 7.
struct KindLevel : ShipLevel {
    // kind is the weapon component's XML, piece the weapon's child offset, and joint extra XML
    // inside the joint; gunManager and aim add the ship's gun manager and a lobTargetSource on the
    // piece.
    struct Opts {
        std::string kind;
        std::string fireSpot = "<translate>30, 0</translate>";
        std::string piece;
        std::string joint;
        bool gunManager = true;
        bool aim = true;
    };

    explicit KindLevel(const Opts& o)
    {
        putTemplates("templs/tx/tx.xml", kShots);
        // The gun fires at rate 0.5 with dps 10; the piece's body is in group2 7 without gravity;
        // o.kind sits beside these components, with barrel, fireSpot and joint as children.
        const std::string weapon =
            "<go name=\"w\" templs=\"/templs/ts/solid\"><placement><childOffset>" + o.piece + "</childOffset></placement>"
            "<gun><fireRate>0.5</fireRate><dps>10</dps><noAnim>true</noAnim></gun>"
            "<piece><thawRate>0</thawRate></piece><body><filterGroup2>7</filterGroup2><gravityEffected>false</gravityEffected></body>"
            "<teamOwned><teamId>1</teamId></teamOwned>" + std::string(o.aim ? "<lobTargetSource/>" : "") + o.kind +
            "<go name=\"barrel\"><placement/><animator/>"
            "<go name=\"fireSpot\"><placement><childOffset>" + o.fireSpot + "</childOffset></placement></go></go>"
            "<go name=\"joint\" templs=\"/templs/ts/pegJoint\">" + o.joint + "</go></go>";
        // The ship sits at the origin on team 1; the gun manager is left out when gunManager is
        // false.
        load("<gos><go name=\"s\"><placement><transform>" + translate(0, 0) + "</transform></placement><ship/>" +
             (o.gunManager ? "<gunManager/>" : "") + "<teamOwned><teamId>1</teamId></teamOwned>" + weapon + "</go></gos>");
        // Every animation request the barrel gets, as "name" or "name+loop" (loop given).
        animator()->m_play = [this](AnimPlayParams* p) {
            // The suffix is added only when the request overrides looping, so a plain "idle" is
            // recorded bare.
            m_anims.push_back(p->name + (p->loopOverride ? (p->loop ? "+loop" : "+once") : ""));
        };
    }

    GameObject* weapon() { return go("s")->findChild("w"); }
    CoGun* gun() { return weapon()->getComponentOrWarn<CoGun>(); }
    CoRevoluteJoint* joint() { return weapon()->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>(); }
    CoAnimator* animator() { return weapon()->findChild("barrel")->getComponentOrWarn<CoAnimator>(); }
    // The fire spot's world transform, which tests compare with a shot's spawn transform.
    Mat3 fireSpot() { return weapon()->findChild("barrel")->findChild("fireSpot")->getPlacement()->parallaxedTransform(); }
    void fireEvent() { gun()->m_fireEvent->fire(); }

    // The live objects of a template, in creation order.
    std::vector<GameObject*> all(const std::string& templ)
    {
        std::vector<GameObject*> out;
        for (auto& g : env->m_gos)
            if (g->templName() == templ && !g->isDestroyed())
                out.push_back(g.get());
        return out;
    }
    GameObject* only(const std::string& templ)
    {
        auto found = all(templ);
        // Null both when there are none and when there are several, so a test using it checks for
        // exactly one.
        return found.size() == 1 ? found[0] : nullptr;
    }

    std::vector<std::string> m_anims;
};

// fireVel is passed as text and defaults to 700.
std::string timeBomber(const std::string& bullet = "chased", const std::string& fireVel = "700")
{
    return "<timeBomber><bulletTempl>/templs/tx/" + bullet + "</bulletTempl><fireEffectTempl>/templs/tx/muzzle"
           "</fireEffectTempl><fireVel>" + fireVel + "</fireVel></timeBomber>";
}

std::string rocketLauncher(const std::string& rocket = "chasedRocket")
{
    return "<rocketLauncher><rocketTempl>/templs/tx/" + rocket + "</rocketTempl></rocketLauncher>";
}

std::string flamer(int shots, const std::string& bullet = "chased")
{
    return "<flamer><bulletTempl>/templs/tx/" + bullet + "</bulletTempl><bulletsInBurst>" + std::to_string(shots) +
           "</bulletsInBurst></flamer>";
}

Vec2 velocityOf(GameObject* g)
{
    return g->getComponentOrWarn<CoBody>()->getLinearVelocity();
}

void expectSameTransform(const Mat3& a, const Mat3& b)
{
    // All nine entries of the 3 x 3 matrix, each within 1e-4.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-4) << i;
}

// A turn of -π/2 that points the fire spot's +x up, toward -y, as the rocket's (0, -1700) velocity
// below shows.
const char* kUp = "<rotate>-1.5707963</rotate>";

// Reports of one weapon's own (a gun without a manager reports too).
size_t reportsWith(const ErrorCapture& errors, const std::string& fragment)
{
    // Counts messages that contain fragment, not occurrences within them.
    size_t n = 0;
    for (const std::string& m : errors.messages())
        n += m.find(fragment) != std::string::npos;
    return n;
}

} // namespace

TEST(TimeBomber, StartAimsTheLobAndRestsTheBarrel)
{
    // Once with the piece plain and once mirrored.
    for (const char* piece : {"", "<xmirror/>"}) {
        KindLevel level({.kind = timeBomber("chased", "520"), .piece = piece});
        // The lob source's launch speed is the bomber's fireVel, 520 here.
        EXPECT_EQ(level.weapon()->getComponentOrWarn<CoLobTargetSource>()->m_launchSpeed, 520);
        // The rest angle flips sign with the mirror: -0.05 plain, 0.05 mirrored.
        EXPECT_FLOAT_EQ(level.joint()->targetAngle(), *piece ? 0.05f : -0.05f);
        EXPECT_FLOAT_EQ(level.joint()->targetAngleGain(), 30);
        EXPECT_TRUE(level.joint()->enableTargetAngle());
        EXPECT_FALSE(level.joint()->enableLimit());
        EXPECT_TRUE(level.joint()->getEnableMotor());
    }
}

TEST(TimeBomber, BombTakesMuzzleVelocityTeamAndDamageButKeepsItsGroupAndChaser)
{
    KindLevel level({.kind = timeBomber()});
    level.weapon()->getComponentOrWarn<CoBody>()->setLinearVelocity(100, 0);
    level.weapon()->getComponentOrWarn<CoPiece>()->m_freezeLevel = 3;
    level.fireEvent();
    GameObject* bomb = level.only("chased");
    ASSERT_TRUE(bomb);
    // 800 is fireVel 700 along the unturned fire spot plus the piece's 100 in x.
    EXPECT_NEAR(velocityOf(bomb).m[0], 800, 1e-2);
    EXPECT_NEAR(velocityOf(bomb).m[1], 0, 1e-2);
    // The bomb appears exactly at the fire spot's transform.
    expectSameTransform(bomb->getPlacement()->parallaxedTransform(), level.fireSpot());
    EXPECT_EQ(CoTeamOwned::teamOf(bomb), 1);
    // 20 is the gun's dps 10 over its fire rate 0.5, replacing the template's 30.
    EXPECT_FLOAT_EQ(bomb->getComponentOrWarn<CoExplosive>()->m_maxDamage, 20);
    // The bomb keeps the template's group2 5 rather than the piece's 7, and its lob chaser gets no
    // ship.
    EXPECT_EQ(bomb->getComponentOrWarn<CoBody>()->m_filterGroup2, 5);
    EXPECT_EQ(bomb->getComponentOrWarn<CoLobChaser>()->m_ship.get(), nullptr);
    EXPECT_EQ(level.only("muzzle"), nullptr) << "no fire effect";
}

TEST(RocketLauncher, EachConstructionLogsCreate)
{
    // Records the texts logged under "rocketLauncher".
    LogRecorder log("rocketLauncher");
    KindLevel level({.kind = rocketLauncher(), .aim = false});
    EXPECT_EQ(log.texts(), std::vector<std::string>{"create"});
    // A copy made from the template is a construction of its own.
    level.weapon()->templ()->instantiate(level.weapon()->m_envDir, false);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"create", "create"}));
}

TEST(RocketLauncher, StartFreesAndDrivesTheJointOnly)
{
    // The joint starts with its limit on, target angle 0.3 and gain 5.
    KindLevel level({.kind = rocketLauncher(),
                     .joint = "<revoluteJoint><enableLimit>true</enableLimit><targetAngle>0.3</targetAngle>"
                              "<targetAngleGain>5</targetAngleGain></revoluteJoint>",
                     .aim = false});
    // After start the limit is off and the motor on, while angle and gain keep their values and
    // target-angle driving stays off.
    EXPECT_FALSE(level.joint()->enableLimit());
    EXPECT_TRUE(level.joint()->getEnableMotor());
    EXPECT_FLOAT_EQ(level.joint()->targetAngle(), 0.3f);
    EXPECT_FLOAT_EQ(level.joint()->targetAngleGain(), 5);
    EXPECT_FALSE(level.joint()->enableTargetAngle());
}

TEST(RocketLauncher, RocketLeavesAtTopSpeedAlongTheFireSpotTiedToTheGunManager)
{
    KindLevel level({.kind = rocketLauncher(), .fireSpot = kUp, .aim = false});
    // The piece's velocity (100, 50) is not added: the rocket leaves at 1700 straight along the
    // fire spot.
    level.weapon()->getComponentOrWarn<CoBody>()->setLinearVelocity(100, 50);
    level.weapon()->getComponentOrWarn<CoPiece>()->m_freezeLevel = 1;
    level.fireEvent();
    GameObject* rocket = level.only("chasedRocket");
    ASSERT_TRUE(rocket);
    EXPECT_NEAR(velocityOf(rocket).m[0], 0, 1e-2);
    EXPECT_NEAR(velocityOf(rocket).m[1], -1700, 1e-2);
    expectSameTransform(rocket->getPlacement()->parallaxedTransform(), level.fireSpot());
    // The target chaser is tied to ship s, and unlike the bomb the rocket takes the piece's group2
    // 7.
    EXPECT_EQ(rocket->getComponentOrWarn<CoTargetChaser>()->m_ship.get(), level.go("s"));
    EXPECT_EQ(rocket->getComponentOrWarn<CoBody>()->m_filterGroup2, 7);
    EXPECT_EQ(CoTeamOwned::teamOf(rocket), 1);
    EXPECT_FLOAT_EQ(rocket->getComponentOrWarn<CoExplosive>()->m_maxDamage, 20);
    EXPECT_EQ(rocket->getComponentOrWarn<CoLobChaser>()->m_ship.get(), nullptr);
}

TEST(RocketLauncher, ShotsThatCouldNotFlySkipReportedOnce)
{
    struct Case {
        bool gunManager;
        const char* rocket;
        const char* report;
    };
    // Each case lacks one thing: a gun manager, a targetChaser on the shot, or both chasers;
    // firing twice must still report each reason once.
    for (const Case& c : {Case{false, "rocket", "no gunManager above it"},
                          Case{true, "chased", "targetChaser"}, Case{true, "dud", "targetChaser"}}) {
        ErrorCapture errors;
        KindLevel level({.kind = rocketLauncher(c.rocket), .gunManager = c.gunManager, .aim = false});
        level.fireEvent();
        level.fireEvent();
        EXPECT_TRUE(level.all(c.rocket).empty()) << c.rocket;
        EXPECT_EQ(reportsWith(errors, "launches nothing"), 1u) << c.rocket;
        EXPECT_EQ(reportsWith(errors, c.report), 1u) << c.rocket;
    }
}

TEST(Flamer, BurstSpreadsItsShotsAndSharesTheDamage)
{
    KindLevel level({.kind = flamer(5)});
    // With no speed given to the flamer, its lob source reports 1600.
    EXPECT_EQ(level.weapon()->getComponentOrWarn<CoLobTargetSource>()->m_launchSpeed, 1600);
    level.weapon()->getComponentOrWarn<CoPiece>()->m_freezeLevel = 2;
    level.fireEvent();
    // One looping "fire" and a turn-speed cap of 1.0 on the joint while the burst runs.
    EXPECT_EQ(level.m_anims, std::vector<std::string>{"fire+loop"});
    EXPECT_FLOAT_EQ(level.joint()->maxTargetAngleSpeed(), 1.0f);
    std::vector<int> passes;
    for (int pass = 1; pass <= 60; ++pass) {
        level.run(1);
        // Pushes the current pass once per new shot, so shots made in one pass each get that pass.
        while (passes.size() < level.all("chased").size())
            passes.push_back(pass);
        if (passes.size() < 5) {
            EXPECT_FLOAT_EQ(level.joint()->maxTargetAngleSpeed(), 1.0f) << pass;
            EXPECT_EQ(level.m_anims.size(), 1u) << pass;
        }
    }
    // The first shot at once, then one every 11 passes: 1, 12, 23, 34, 45.
    EXPECT_EQ(passes, (std::vector<int>{1, 12, 23, 34, 45}));
    // After the last shot "idle" is played and the cap drops to 0.
    EXPECT_EQ(level.m_anims, (std::vector<std::string>{"fire+loop", "idle"}));
    EXPECT_FLOAT_EQ(level.joint()->maxTargetAngleSpeed(), 0.0f);
    for (GameObject* shot : level.all("chased")) {
        // 4 is the 20 a single shot would carry (dps 10 over rate 0.5) shared by 5 shots.
        EXPECT_FLOAT_EQ(shot->getComponentOrWarn<CoExplosive>()->m_maxDamage, 4);
        EXPECT_EQ(shot->getComponentOrWarn<CoBody>()->m_filterGroup2, 7);
        // Unlike the bomb, flamer shots take the piece's group and their lob chaser is tied to the
        // ship.
        EXPECT_EQ(shot->getComponentOrWarn<CoLobChaser>()->m_ship.get(), level.go("s"));
        EXPECT_EQ(CoTeamOwned::teamOf(shot), 1);
    }
}

TEST(Flamer, FireEventMidBurstRestartsIt)
{
    KindLevel level({.kind = flamer(5)});
    level.fireEvent();
    // 12 passes give shots at passes 1 and 12.
    level.run(12);
    ASSERT_EQ(level.all("chased").size(), 2u);
    level.fireEvent();
    level.run(1);
    EXPECT_EQ(level.all("chased").size(), 3u) << "the next think fires at once";
    // The restarted burst fires at passes 13, 24, 35, 46 and 57; 44 more passes reach 57, so 2 + 5
    // = 7.
    level.run(44);
    EXPECT_EQ(level.all("chased").size(), 7u) << "the count starts again";
    // Each fire event plays "fire" again; "idle" comes once, when the second burst ends.
    EXPECT_EQ(level.m_anims, (std::vector<std::string>{"fire+loop", "fire+loop", "idle"}));
}

TEST(Flamer, SmallBursts)
{
    struct Case {
        int shots;
        size_t fired;
        std::vector<std::string> anims;
        float cap;
    };
    // One shot: the shot, "idle" and the cap lifted in the first think; none: "fire" and the cap stay.
    for (const Case& c : {Case{1, 1, {"fire+loop", "idle"}, 0.0f}, Case{0, 0, {"fire+loop"}, 1.0f}}) {
        KindLevel level({.kind = flamer(c.shots)});
        level.fireEvent();
        level.run(1);
        EXPECT_EQ(level.all("chased").size(), c.fired) << c.shots;
        EXPECT_EQ(level.m_anims, c.anims) << c.shots;
        EXPECT_FLOAT_EQ(level.joint()->maxTargetAngleSpeed(), c.cap) << c.shots;
        level.run(30);
        EXPECT_EQ(level.all("chased").size(), c.fired) << c.shots;
    }
}

TEST(Flamer, ShotsThatCannotBeMadeAreSkippedAndTheBurstStillEnds)
{
    ErrorCapture errors;
    // Three duds; a burst of three would fire at 1, 12 and 23, so 40 passes cover it.
    KindLevel level({.kind = flamer(3, "dud")});
    level.fireEvent();
    level.run(40);
    EXPECT_TRUE(level.all("dud").empty());
    // One report for the whole burst, not one per shot.
    EXPECT_EQ(reportsWith(errors, "flamer"), 1u);
    EXPECT_EQ(level.m_anims, (std::vector<std::string>{"fire+loop", "idle"}));
    EXPECT_FLOAT_EQ(level.joint()->maxTargetAngleSpeed(), 0.0f);
}

namespace {

// A power lob piece with a barrel body and a turned, scaled fire spot, and a target 600 to the
// right and 50 below the fire spot, at rest, aimed at through its aim spot.
struct PowerLobLevel : ShipLevel {
    PowerLobLevel()
    {
        const std::string barrelShape =
            "<shapeSource><density>1</density><shape><convexPoly><vertices><entry>-5, -5</entry><entry>5, -5</entry>"
            "<entry>5, 5</entry><entry>-5, 5</entry></vertices></convexPoly></shape></shapeSource>"
            "<body><gravityEffected>false</gravityEffected></body>";
        // The fire spot sits at (30, 0), turned by -0.5 and scaled by 2; the aim spot lands at
        // (630, 50), 600 right of and 50 below it.
        load("<gos><go name=\"s\"><placement><transform>" + translate(0, 0) + "</transform></placement><ship/><gunManager/>"
             "<teamOwned><teamId>1</teamId></teamOwned>"
             "<go name=\"w\"><placement/><powerLobTargetSource/>"
             "<go name=\"barrel\"><placement/>" + barrelShape +
             "<go name=\"fireSpot\"><placement><childOffset><translate>30, 0</translate><rotate>-0.5</rotate>"
             "<scale>2</scale></childOffset></placement></go></go></go></go>"
             "<go name=\"target\"><placement><transform>" + translate(600, 0) + "</transform></placement>" + barrelShape +
             "<go name=\"aimSpot\"><placement><childOffset>" + translate(30, 50) + "</childOffset></placement></go></go></gos>");
    }
    CoPowerLobTargetSource* source() { return go("s")->findChild("w")->getComponentOrWarn<CoPowerLobTargetSource>(); }
    CoBody* barrelBody() { return go("s")->findChild("w")->findChild("barrel")->getComponentOrWarn<CoBody>(); }
};

} // namespace

TEST(PowerLob, WithoutATargetTheShotLeavesAtHalfSpeed)
{
    PowerLobLevel level;
    level.barrelBody()->setLinearVelocity(30, -20);
    // think(0) with no target set on the gun manager.
    level.source()->think(0);
    // The fire spot's x axis with its scale of 2 included, so w has length 2.
    const Vec2 w(2 * std::cos(-0.5f), 2 * std::sin(-0.5f));
    EXPECT_NEAR(level.source()->m_launchPoint.m[0], 30, 1e-3);
    EXPECT_NEAR(level.source()->m_launchPoint.m[1], 0, 1e-3);
    // Launch velocity is the barrel's velocity plus 850 * w; 850 is half of 1700.
    EXPECT_NEAR(level.source()->m_launchVel.m[0], 30 + 850 * w.m[0], 1e-2);
    EXPECT_NEAR(level.source()->m_launchVel.m[1], -20 + 850 * w.m[1], 1e-2);
    EXPECT_EQ(level.source()->m_target.get(), nullptr);
}

TEST(PowerLob, FoundSpeedMeetsARestingTargetLevel)
{
    PowerLobLevel level;
    // The source takes its target from the ship's gun manager.
    level.go("s")->getComponentOrWarn<CoGunManager>()->m_target = level.go("target");
    level.source()->think(0);
    EXPECT_EQ(level.source()->m_target.get(), level.go("target"));
    // The closed form: level with the aim spot at t = dx / vx, the arc's height there is the spot's.
    const Vec2 v = level.source()->m_launchVel;
    const float g = 200;
    // 630 - 30 = 600 is the horizontal gap from launch point to aim spot, and over the launch x
    // speed it gives the flight time.
    const float t = (630.0f - 30.0f) / v.m[0];
    // With g = 200 and y growing downward, the arc must be within 1 of the spot's 50 at that time.
    EXPECT_NEAR(0 + v.m[1] * t + g / 2 * t * t, 50, 1.0f);
    // Killed, the source lets its target go (two guns aiming at each other would keep each other).
    CoPowerLobTargetSource* source = level.source();
    // Killing ship s must clear the source's target.
    level.go("s")->kill();
    EXPECT_EQ(source->m_target.get(), nullptr);
}

TEST(PowerLob, SearchEndsAfterEighteenHalvingsOrWithinItsBound)
{
    struct Case {
        Vec2 w, vB, t, vT;
    };
    // Ahead and up, behind, and a moving target: the bracket halves 18 times.
    for (const Case& c : {Case{{0.8f, -0.6f}, {0, 0}, {600, 50}, {0, 0}}, Case{{1, 0}, {0, 0}, {-300, 0}, {0, 0}},
                          Case{{0.6f, -0.8f}, {20, 0}, {400, -100}, {-30, 10}}}) {
        // Launch point, base velocity, direction, target position, target velocity, gravity 200
        // and top speed 1700.
        auto found = CoPowerLobTargetSource::searchSpeed(Vec2(0, 0), c.vB, c.w, c.t, c.vT, 200, 1700);
        EXPECT_EQ(found.steps, 18) << c.t.m[0];
        // The speed stays within 10..1700, the bracket the halvings start from.
        EXPECT_GE(found.speed, 10);
        EXPECT_LE(found.speed, 1700);
    }
    // Straight up with the target keeping pace: never level, every pass a random speed. The search
    // stops at its bound, keeps the middle of its bracket and draws the same for one seed.
    auto degenerate = [] {
        // Base and target both move at (25, 0) and the direction is straight up, so the horizontal
        // gap of 300 never closes and no speed comes out level.
        return CoPowerLobTargetSource::searchSpeed(Vec2(0, 0), Vec2(25, 0), Vec2(0, -1), Vec2(300, -100), Vec2(25, 0),
                                                   200, 1700);
    };
    os::srand(11);
    auto first = degenerate();
    const int after = os::rand();
    EXPECT_EQ(first.steps, CoPowerLobTargetSource::kMaxSteps);
    // 855 is the middle of the starting bracket, (10 + 1700) / 2.
    EXPECT_FLOAT_EQ(first.speed, 855);
    os::srand(11);
    auto second = degenerate();
    EXPECT_EQ(second.speed, first.speed);
    // The same seed gives the same speed and leaves the generator in the same state.
    EXPECT_EQ(os::rand(), after);
    os::srand(11);
    // kMaxSteps draws from seed 11 reach that same state, so the search drew once per pass.
    for (int i = 0; i < CoPowerLobTargetSource::kMaxSteps; ++i)
        os::rand();
    EXPECT_EQ(os::rand(), after) << "one draw a pass";
}
