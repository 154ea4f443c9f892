/*
 * Checks two ship weapons, the MIRV with its canister and the rapid rifle, on a one-weapon ship
 * built from the templates in kShots. Tests fire the gun's fire event directly and drive think()
 * or level.run() by hand. They then read the spawned objects, their velocities and transforms, the
 * joint's target angle and the captured errors. The MIRV launches a canister whose CoMirvCanister
 * releases a fan of sub-bullets after a time worked out from its target. The rapid rifle sweeps
 * its joint across an arc while it fires a burst. The random seed is reset so that the fan's
 * angles can be matched draw by draw.
 */
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "ship/ShipLevel.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "weapons/CoCannonShell.h"
#include "weapons/CoExplosive.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/CoLobTargetSource.h"
#include "weapons/CoMirv.h"
#include "weapons/CoMirvCanister.h"
#include "weapons/CoRapidRifle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace shipTest;

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A canister that touches nothing and never runs out by itself, sub-bullets with and without a
// shell, a bullet with its own damage, a muzzle effect and a dud.
const char* kShots = R"(<gos>
  <go name="canister">
    <placement/>
    <shapeSource><density>1</density><shape><circle><radius>5</radius></circle></shape></shapeSource>
    <body><filterGroup>-9</filterGroup><filterGroup2>5</filterGroup2><gravityEffected>false</gravityEffected></body>
    <teamOwned><teamId>0</teamId></teamOwned>
    <explosive><radius>50</radius><maxDamage>30</maxDamage><maxTime>1000</maxTime></explosive>
    <mirvCanister/>
  </go>
  <go name="sub">
    <placement/>
    <shapeSource><density>1</density><shape><circle><radius>2</radius></circle></shape></shapeSource>
    <body><sensor>true</sensor><gravityEffected>false</gravityEffected><filterGroup>-3</filterGroup><filterGroup2>4</filterGroup2></body>
    <raycastCollider/>
    <cannonShell><maxRange>100000</maxRange><maxDamage>99</maxDamage></cannonShell>
  </go>
  <go name="shellless"><placement/><shapeSource><density>1</density><shape><circle><radius>2</radius></circle></shape></shapeSource><body/></go>
  <go name="bullet">
    <placement/>
    <shapeSource><density>1</density><shape><circle><radius>2</radius></circle></shape></shapeSource>
    <body><sensor>true</sensor><gravityEffected>false</gravityEffected><filterGroup2>5</filterGroup2></body>
    <teamOwned><teamId>0</teamId></teamOwned>
    <raycastCollider/>
    <cannonShell><maxRange>100000</maxRange><maxDamage>7</maxDamage></cannonShell>
  </go>
  <go name="muzzle"><placement/></go>
  <go name="dud"><placement/></go>
</gos>)";

// One weapon piece of team 1 (gun: 20 dps, a shot each 2 s, so 40 a shot) on a ship with a gun
// manager: a barrel turned by barrelTurn with its fire spot 30 ahead, a joint, body groups -4 / 7.
struct WeaponLevel : ShipLevel {
    // Each string is spliced raw into the weapon's XML. kind is the weapon component, aim the
    // target source (the lob source unless replaced, empty for none), piece and barrelTurn the
    // child offsets of the weapon and its barrel, and joint the joint's inner XML.
    struct Opts {
        std::string kind;
        std::string aim = "<lobTargetSource/>";
        std::string piece;
        std::string barrelTurn;
        std::string joint;
    };

    // fireRate 0.5 with dps 20 gives 40 damage a shot. With the weapon at the origin and the
    // barrel unturned, the fire spot is at x 30.
    explicit WeaponLevel(const Opts& o)
    {
        // Registers kShots so that the /templs/tx/ paths below resolve.
        putTemplates("templs/tx/tx.xml", kShots);
        const std::string weapon =
            "<go name=\"w\" templs=\"/templs/ts/solid\"><placement><childOffset>" + o.piece + "</childOffset></placement>"
            "<gun><fireRate>0.5</fireRate><dps>20</dps><noAnim>true</noAnim></gun>"
            "<piece><thawRate>0</thawRate></piece><body><filterGroup>-4</filterGroup><filterGroup2>7</filterGroup2>"
            "<gravityEffected>false</gravityEffected></body>"
            "<teamOwned><teamId>1</teamId></teamOwned>" + o.aim + o.kind +
            "<go name=\"barrel\"><placement><childOffset>" + o.barrelTurn + "</childOffset></placement>"
            "<go name=\"fireSpot\"><placement><childOffset><translate>30, 0</translate></childOffset></placement></go></go>"
            "<go name=\"joint\" templs=\"/templs/ts/pegJoint\">" + o.joint + "</go></go>";
        // The ship sits at the origin and the aim target 1,100 to its right, with no body.
        load("<gos><go name=\"s\"><placement><transform>" + translate(0, 0) + "</transform></placement><ship/><gunManager/>"
             "<teamOwned><teamId>1</teamId></teamOwned>" + weapon + "</go>"
             "<go name=\"target\"><placement><transform>" + translate(1100, 0) + "</transform></placement></go></gos>");
    }

    GameObject* weapon() { return go("s")->findChild("w"); }
    CoRevoluteJoint* joint() { return weapon()->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>(); }
    Mat3 fireSpot() { return weapon()->findChild("barrel")->findChild("fireSpot")->getPlacement()->parallaxedTransform(); }
    // Fires at once, bypassing the fire rate, so each test controls when shots come.
    void fireEvent() { weapon()->getComponentOrWarn<CoGun>()->m_fireEvent->fire(); }

    // Destroyed objects still held in m_gos are left out, so counts drop as soon as something is
    // killed.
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
        // nullptr for none and for more than one, so ASSERT_TRUE(only(...)) also proves there is
        // exactly one.
        return found.size() == 1 ? found[0] : nullptr;
    }

    // A canister at (x, 0) flying at (vx, 0) with the given target, started.
    StrongPtr<GameObject> canister(float x, float vx, GameObject* target, int subs = 4, float subDamage = 10)
    {
        // Instantiated without init so the fields below are in place before init() runs; the
        // release time the tests read right after is set by then.
        StrongPtr<GameObject> c = env->findTempl("/templs/tx/canister")->instantiate(weapon()->m_envDir, false);
        c->getPlacement()->setTransform(makeTranslation(Vec2(x, 0)));
        c->getComponentOrWarn<CoBody>()->setLinearVelocity(Vec2(vx, 0));
        auto* mc = c->getComponentOrWarn<CoMirvCanister>();
        mc->m_target = target;
        mc->m_numSubBullets = subs;
        mc->m_subBulletTempl = env->findTempl("/templs/tx/sub");
        mc->m_subBulletDamage = subDamage;
        c->init();
        return c;
    }
};

// fireVel 600 is what the lob source's launch speed becomes on start.
std::string mirv(int subs, const std::string& canister = "canister", const std::string& sub = "sub")
{
    return "<mirv><bulletTempl>/templs/tx/" + canister + "</bulletTempl><subBulletTempl>/templs/tx/" + sub +
           "</subBulletTempl><numSubBullets>" + std::to_string(subs) + "</numSubBullets>"
           "<fireEffectTempl>/templs/tx/muzzle</fireEffectTempl><fireVel>600</fireVel></mirv>";
}

// No fireVel unless extra supplies one, and the rifle then keeps 0.
std::string rapidRifle(const std::string& extra, const std::string& bullet = "bullet")
{
    return "<rapidRifle><bulletTempl>/templs/tx/" + bullet + "</bulletTempl>" + extra + "</rapidRifle>";
}

Vec2 velocityOf(GameObject* g)
{
    return g->getComponentOrWarn<CoBody>()->getLinearVelocity();
}

// Counts messages, not occurrences: a message that names the fragment twice counts once.
size_t reportsWith(const ErrorCapture& errors, const std::string& fragment)
{
    size_t n = 0;
    for (const std::string& m : errors.messages())
        n += m.find(fragment) != std::string::npos;
    return n;
}

} // namespace

TEST(Mirv, StartHandsTheLaunchSpeedAndRestsTheBarrel)
{
    // Runs for a plain piece and an x-mirrored one. The rest angle is -0.05 plain and 0.05
    // mirrored, and the motor and target angle are both switched on.
    for (const char* piece : {"", "<xmirror/>"}) {
        WeaponLevel level({.kind = mirv(4), .piece = piece});
        EXPECT_EQ(level.weapon()->getComponentOrWarn<CoLobTargetSource>()->m_launchSpeed, 600);
        EXPECT_FLOAT_EQ(level.joint()->targetAngle(), *piece ? 0.05f : -0.05f);
        EXPECT_FLOAT_EQ(level.joint()->targetAngleGain(), 30);
        EXPECT_TRUE(level.joint()->enableTargetAngle());
        EXPECT_TRUE(level.joint()->getEnableMotor());
    }
}

TEST(Mirv, CanisterIsLaunchedLikeACannonShotAndLoaded)
{
    struct Case {
        int subs;
        bool target;
        float subDamage;
    };
    // Sub-bullet damage is the shot's 40 split over the count: 40 / 4 = 10, 40 / 5 = 8, and 0 with
    // no sub-bullets.
    for (const Case& c : {Case{4, true, 10}, Case{5, false, 8}, Case{0, true, 0}}) {
        WeaponLevel level({.kind = mirv(c.subs)});
        // The canister leaves at the gun's 600 plus this 100, hence the 700 expected in x.
        level.weapon()->getComponentOrWarn<CoBody>()->setLinearVelocity(100, 0);
        if (c.target)
            level.weapon()->getComponentOrWarn<CoLobTargetSource>()->m_lastTarget = level.go("target");
        level.fireEvent();
        GameObject* canister = level.only("canister");
        ASSERT_TRUE(canister) << c.subs;
        EXPECT_NEAR(velocityOf(canister).m[0], 700, 1e-2);
        EXPECT_NEAR(velocityOf(canister).m[1], 0, 1e-2);
        EXPECT_EQ(canister->getPlacement()->parallaxedTransform().translation().m[0], level.fireSpot().m[6]);
        // The canister takes the weapon body's filterGroup2 and its team, and the shot's 40 as
        // blast damage.
        EXPECT_EQ(canister->getComponentOrWarn<CoBody>()->m_filterGroup2, 7);
        EXPECT_EQ(CoTeamOwned::teamOf(canister), 1);
        EXPECT_FLOAT_EQ(canister->getComponentOrWarn<CoExplosive>()->m_maxDamage, 40);
        auto* mc = canister->getComponentOrWarn<CoMirvCanister>();
        EXPECT_EQ(mc->m_target.get(), c.target ? level.go("target") : nullptr);
        EXPECT_EQ(mc->m_numSubBullets, c.subs);
        EXPECT_EQ(mc->m_subBulletTempl.get(), level.env->findTempl("/templs/tx/sub"));
        EXPECT_FLOAT_EQ(mc->m_subBulletDamage, c.subDamage) << c.subs;
        // Started with its target: (1100 - 30) / 700 * 1.2.
        EXPECT_NEAR(mc->m_releaseTime, c.target ? 1070.0f / 700 * 1.2f : 4.0f, 1e-4);
        // The muzzle effect named by fireEffectTempl is spawned once for the shot.
        EXPECT_TRUE(level.only("muzzle"));
    }
}

TEST(Mirv, ShotsThatCannotBeMadeAreSkippedAndReportedOnce)
{
    // dud has only a placement and bullet has no mirvCanister. Both fire events are skipped, with
    // a single report between them.
    for (const char* canister : {"dud", "bullet"}) {
        ErrorCapture errors;
        WeaponLevel level({.kind = mirv(4, canister)});
        level.fireEvent();
        level.fireEvent();
        EXPECT_TRUE(level.all(canister).empty()) << canister;
        EXPECT_EQ(reportsWith(errors, "mirv"), 1u) << canister;
    }
    // A count without a template: the canister flies and bursts bare.
    ErrorCapture errors;
    // No subBulletTempl and no fireVel.
    WeaponLevel level({.kind = "<mirv><bulletTempl>/templs/tx/canister</bulletTempl><numSubBullets>3</numSubBullets></mirv>"});
    level.fireEvent();
    level.fireEvent();
    EXPECT_EQ(level.all("canister").size(), 2u);
    EXPECT_EQ(reportsWith(errors, "subBulletTempl"), 1u);
    // Releasing without a sub-bullet template still destroys the canister.
    level.all("canister")[0]->getComponentOrWarn<CoMirvCanister>()->release();
    EXPECT_EQ(level.all("canister").size(), 1u);
}

TEST(Mirv, AJointlessMirvStillFires)
{
    // The joint only turns the barrel.
    ErrorCapture errors;
    WeaponLevel level({.kind = mirv(4, "canister")});
    level.weapon()->findChild("joint")->kill();
    level.fireEvent();
    EXPECT_EQ(level.all("canister").size(), 1u);
    EXPECT_EQ(reportsWith(errors, "mirv"), 0u);
}

TEST(MirvCanister, ReleasePass)
{
    const float dt = 1.0f / 60;
    struct Case {
        const char* what;
        bool target;
        float x0, vx;
        float releaseTime;
        int first, last;
    };
    // x moves by hand; the passes in which the release may come.
    for (const Case& c : {
             // Release time = (1100 - x0) / vx × 1.2. That gives (1100 - 100) / 500 × 1.2 = 2.4,
             // and (1100 - 1200) / 500 × 1.2 = -0.24, so a canister already past its target goes
             // at pass 1. Closing in, x = 100 + 500·pass/60 first reaches 1,070 at pass 117, well
             // before 2.4 s. With no target or no horizontal speed the wait is 4 s, or 240 passes.
             Case{"closing in", true, 100, 500, 2.4f, 117, 117},      // first x >= 1070
             Case{"behind", true, 1200, 500, -0.24f, 1, 1},
             Case{"no target, out of reach", false, 500, 0, 4.0f, 241, 242},
             Case{"no target, passing x 0", false, 500, -500, 4.0f, 57, 57},
             Case{"no horizontal speed", true, 100, 0, 4.0f, 241, 242},
         }) {
        WeaponLevel level({.kind = mirv(4)});
        StrongPtr<GameObject> canister = level.canister(c.x0, c.vx, c.target ? level.go("target") : nullptr);
        auto* mc = canister->getComponentOrWarn<CoMirvCanister>();
        EXPECT_NEAR(mc->m_releaseTime, c.releaseTime, 1e-4) << c.what;
        int released = 0;
        // The level is never run, so the canister is only where this loop puts it.
        for (int pass = 1; pass <= 400 && !released; ++pass) {
            canister->getPlacement()->setTransform(makeTranslation(Vec2(c.x0 + c.vx * pass * dt, 0)));
            mc->think(dt);
            if (canister->isDestroyed())
                released = pass;
        }
        EXPECT_GE(released, c.first) << c.what;
        EXPECT_LE(released, c.last) << c.what;
        EXPECT_EQ(level.all("sub").size(), 4u) << c.what;
    }
    // Out of reach of its target, it waits out its 2.4 s.
    WeaponLevel level({.kind = mirv(4)});
    // Here x stays at 100. 2.4 s is 144 passes of 1/60, so the release comes at 145 or 146 as the
    // float time adds up.
    StrongPtr<GameObject> canister = level.canister(100, 500, level.go("target"));
    auto* mc = canister->getComponentOrWarn<CoMirvCanister>();
    int released = 0;
    for (int pass = 1; pass <= 400 && !released; ++pass) {
        mc->think(dt);
        if (canister->isDestroyed())
            released = pass;
    }
    EXPECT_TRUE(released == 145 || released == 146) << released;
}

TEST(MirvCanister, SubBulletsFanDownFromTheCanister)
{
    WeaponLevel level({.kind = mirv(4)});
    SoundSpy booms({"explosiveExplode"});
    // Six sub-bullets of 10 damage each, from a canister at (300, 0) with no target.
    StrongPtr<GameObject> canister = level.canister(300, 500, nullptr, 6, 10);
    const Vec2 p = goPosition(canister.get());
    // Draws the first 16 numbers of seed 99, then resets the seed so that release() takes the same
    // sequence.
    os::srand(99);
    std::vector<int> draws;
    for (int i = 0; i < 16; ++i)
        draws.push_back(os::rand());
    os::srand(99);
    canister->getComponentOrWarn<CoMirvCanister>()->release();
    const int after = os::rand();
    // Maps a draw in 0..32767 to an angle within ±0.1309, where 0 sends a sub-bullet along +y.
    auto angleOf = [](int r) { return (float(r) / 32767.0f - 0.5f) * 0.26179937f; };
    // The blast may draw first; from the first sub-bullet on it is one draw each, in order.
    size_t first = 0;
    // Skips up to ten leading draws until one matches the first sub-bullet's x speed, -3700·sin a.
    while (first < 10 && std::fabs(-3700 * std::sin(angleOf(draws[first])) - velocityOf(level.all("sub")[0]).m[0]) > 0.05f)
        ++first;
    ASSERT_LT(first, 10u);
    // Six sub-bullets take draws first to first + 5, so the next rand() returns draw first + 6.
    EXPECT_EQ(after, draws[first + 6]) << "one draw a sub-bullet";
    EXPECT_TRUE(canister->isDestroyed());
    EXPECT_EQ(booms.count("explosiveExplode"), 1);
    auto subs = level.all("sub");
    ASSERT_EQ(subs.size(), 6u);
    for (size_t i = 0; i < subs.size(); ++i) {
        const float a = angleOf(draws[first + i]);
        const Vec2 v = velocityOf(subs[i]);
        EXPECT_NEAR(v.m[0], -3700 * std::sin(a), 0.05) << i;
        EXPECT_NEAR(v.m[1], 3700 * std::cos(a), 0.05) << i;
        EXPECT_LE(std::fabs(a), 0.1309f);
        const Mat3 t = subs[i]->getPlacement()->parallaxedTransform();
        // Each sub-bullet starts 20 from the canister's centre, with its transform's x axis along
        // its velocity.
        EXPECT_NEAR(length(t.translation() - p), 20, 1e-3) << i;
        EXPECT_NEAR(t.m[0], v.m[0] / 3700, 1e-5);
        EXPECT_NEAR(t.m[1], v.m[1] / 3700, 1e-5);
        // The y axis is the x axis turned a quarter, and since |v| is 3700 the axes are unit
        // length, so the transform has no scale or mirror.
        EXPECT_NEAR(t.m[3], -t.m[1], 1e-5);
        EXPECT_NEAR(t.m[4], t.m[0], 1e-5);
        EXPECT_FLOAT_EQ(subs[i]->getComponentOrWarn<CoCannonShell>()->m_maxDamage, 10);
        // What the template gives: no team, its own groups.
        EXPECT_FALSE(subs[i]->hasComponent("teamOwned"));
        EXPECT_EQ(subs[i]->getComponentOrWarn<CoBody>()->m_filterGroup, -3);
        EXPECT_EQ(subs[i]->getComponentOrWarn<CoBody>()->m_filterGroup2, 4);
    }
}

TEST(MirvCanister, StruckEarlyOrEmptyItBurstsAlone)
{
    WeaponLevel level({.kind = mirv(4)});
    SoundSpy booms({"explosiveExplode"});
    // Exploding before release destroys the canister without sub-bullets. The empty one has
    // nothing to release when its time hits 0. Both blasts sound.
    StrongPtr<GameObject> struck = level.canister(300, 0, level.go("target"));
    struck->getComponentOrWarn<CoExplosive>()->explode();
    StrongPtr<GameObject> empty = level.canister(300, 0, nullptr, 0, 0);
    empty->getComponentOrWarn<CoMirvCanister>()->m_releaseTime = 0;
    level.run(3);
    EXPECT_TRUE(struck->isDestroyed());
    EXPECT_TRUE(empty->isDestroyed());
    EXPECT_EQ(booms.count("explosiveExplode"), 2);
    EXPECT_TRUE(level.all("sub").empty());
}

TEST(MirvCanister, SubBulletWithoutAShellEndsTheFanWithAReport)
{
    ErrorCapture errors;
    WeaponLevel level({.kind = mirv(4)});
    StrongPtr<GameObject> canister = level.canister(300, 0, nullptr);
    // shellless has no cannonShell, so the fan stops at the first sub-bullet, which is removed,
    // and a single report names cannonShell.
    canister->getComponentOrWarn<CoMirvCanister>()->m_subBulletTempl = level.env->findTempl("/templs/tx/shellless");
    canister->getComponentOrWarn<CoMirvCanister>()->release();
    EXPECT_TRUE(canister->isDestroyed());
    EXPECT_TRUE(level.all("shellless").empty());
    EXPECT_EQ(reportsWith(errors, "cannonShell"), 1u);
}

namespace {

// Passes of a burst (driven at dt) that fire, and the pass in which it ends.
struct Burst {
    // The passes, counted from 1, in which the bullet count rose.
    std::vector<int> shots;
    int over = 0;
    // The joint's target angle after each pass until the burst first ends, that pass included.
    std::vector<float> angles;
};

// Always runs 100 passes at dt, so any shots after the end would still be seen.
Burst runBurst(WeaponLevel& level, float dt)
{
    Burst out;
    auto* rifle = level.weapon()->getComponentOrWarn<CoRapidRifle>();
    for (int pass = 1; pass <= 100; ++pass) {
        const size_t before = level.all("bullet").size();
        rifle->think(dt);
        if (rifle->m_burstLeft > 0 || !out.over)
            out.angles.push_back(level.joint()->targetAngle());
        if (level.all("bullet").size() > before)
            out.shots.push_back(pass);
        if (rifle->m_burstLeft <= 0 && !out.over)
            out.over = pass;
    }
    return out;
}

} // namespace

TEST(RapidRifle, BurstPasses)
{
    struct Case {
        std::string extra;
        float dt;
        std::vector<int> shots;
        int over;
    };
    // Four shots come 8 passes apart at 1/60 and 4 apart at 1/30, 0.133 s either way, and the
    // burst ends at pass 30 or 16. A count of 1 fires once, and 0 or -3 fires nothing, yet the
    // burst still runs its length.
    for (const Case& c : {Case{"", 1.0f / 60, {1, 9, 17, 25}, 30}, Case{"", 1.0f / 30, {1, 5, 9, 13}, 16},
                          Case{"<shotsInBurst>1</shotsInBurst>", 1.0f / 60, {1}, 30},
                          Case{"<shotsInBurst>0</shotsInBurst>", 1.0f / 60, {}, 30},
                          Case{"<shotsInBurst>-3</shotsInBurst>", 1.0f / 60, {}, 30}}) {
        WeaponLevel level({.kind = rapidRifle("<fireVel>900</fireVel>" + c.extra), .aim = ""});
        level.fireEvent();
        const Burst b = runBurst(level, c.dt);
        EXPECT_EQ(b.shots, c.shots) << c.extra << " " << c.dt;
        // Each pass moves the sweep by 0.402 × dt / 0.5, which is 0.0134 at 1/60, so the first
        // angle is -0.7854 - 0.201 + 0.0134 = -0.9730.
        EXPECT_EQ(b.over, c.over) << c.extra << " " << c.dt;
        // The sweep runs whatever the count, from one step past -pi/4 - 0.201 to about -pi/4 + 0.201.
        EXPECT_NEAR(b.angles.front(), -0.7853982f - 0.201f + 0.402f * c.dt / 0.5f, 1e-5);
        // The last pass may run up to one step past the end of the arc.
        EXPECT_NEAR(b.angles.back(), -0.584f, 0.402f * c.dt / 0.5f + 1e-3) << c.extra << " " << c.dt;
    }
}

TEST(RapidRifle, StartWritesOnlyTheTargetAngle)
{
    // The joint starts with a limit, angle 0.3, gain 5 and the motor off. Start replaces only the
    // angle, setting -0.7854.
    WeaponLevel level({.kind = rapidRifle(""), .aim = "",
                       .joint = "<revoluteJoint><enableLimit>true</enableLimit><targetAngle>0.3</targetAngle>"
                                "<targetAngleGain>5</targetAngleGain><enableMotor>false</enableMotor></revoluteJoint>"});
    EXPECT_FLOAT_EQ(level.joint()->targetAngle(), -0.7853982f);
    EXPECT_TRUE(level.joint()->enableLimit());
    EXPECT_FLOAT_EQ(level.joint()->targetAngleGain(), 5);
    EXPECT_FALSE(level.joint()->enableTargetAngle());
    EXPECT_FALSE(level.joint()->getEnableMotor());
    // With no fireVel given and no fire event yet, the speed is 0 and no burst is left.
    auto* rifle = level.weapon()->getComponentOrWarn<CoRapidRifle>();
    EXPECT_EQ(rifle->m_fireVel, 0);
    EXPECT_EQ(rifle->m_burstLeft, 0);
}

TEST(RapidRifle, BulletLeavesAlongTheBarrelWithTheTemplatesDamage)
{
    // The barrel is turned 0.3 and the weapon moves at (100, 50).
    WeaponLevel level({.kind = rapidRifle("<fireVel>900</fireVel>"), .aim = "", .barrelTurn = "<rotate>0.3</rotate>"});
    level.weapon()->getComponentOrWarn<CoBody>()->setLinearVelocity(100, 50);
    level.fireEvent();
    level.weapon()->getComponentOrWarn<CoRapidRifle>()->think(1.0f / 60);
    GameObject* bullet = level.only("bullet");
    ASSERT_TRUE(bullet);
    // The bullet goes 900 along the barrel. Unlike the MIRV's canister, it does not take on the
    // weapon's own velocity.
    EXPECT_NEAR(velocityOf(bullet).m[0], 900 * std::cos(0.3f), 1e-2);
    EXPECT_NEAR(velocityOf(bullet).m[1], 900 * std::sin(0.3f), 1e-2);
    EXPECT_NEAR(bullet->getPlacement()->parallaxedTransform().m[6], level.fireSpot().m[6], 1e-4);
    // Its filterGroup2 is the weapon body's filterGroup, -4, and its damage is the template's 7,
    // not the gun's 40.
    EXPECT_EQ(bullet->getComponentOrWarn<CoBody>()->m_filterGroup2, -4);
    EXPECT_EQ(CoTeamOwned::teamOf(bullet), 1);
    EXPECT_FLOAT_EQ(bullet->getComponentOrWarn<CoCannonShell>()->m_maxDamage, 7);
}

TEST(RapidRifle, BurstsCentreOnTheAngleReached)
{
    WeaponLevel level({.kind = rapidRifle(""), .aim = ""});
    auto* rifle = level.weapon()->getComponentOrWarn<CoRapidRifle>();
    const float t0 = -0.7853982f;
    // Two whole bursts without an aim: each moves the arc on by the offset.
    for (float centre : {t0, t0 + 0.201f}) {
        level.fireEvent();
        // A fire event puts the sweep's end 0.201 past the centre, so the arc spans 0.402.
        EXPECT_NEAR(rifle->m_sweepEnd, centre + 0.201f, 1e-5);
        runBurst(level, 1.0f / 60);
        EXPECT_NEAR(level.joint()->targetAngle(), centre + 0.201f, 2e-3);
    }
    // Half way through a burst a fire event starts again around the angle reached.
    level.fireEvent();
    for (int i = 0; i < 15; ++i)
        rifle->think(1.0f / 60);
    const float reached = level.joint()->targetAngle();
    // Refiring makes the angle reached the new centre and refills m_burstLeft to 1.
    level.fireEvent();
    EXPECT_NEAR(rifle->m_sweepEnd, reached + 0.201f, 1e-6);
    EXPECT_EQ(rifle->m_burstLeft, 1.0f);
    const size_t before = level.all("bullet").size();
    rifle->think(1.0f / 60);
    EXPECT_EQ(level.all("bullet").size(), before + 1) << "the new burst fires at once";
}

TEST(RapidRifle, AnAimSourceCentresTheBurstAndTakesTheBarrelBack)
{
    // With the cannon target source and target angle enabled, the joint aims at the target before
    // any burst.
    WeaponLevel level({.kind = rapidRifle(""), .aim = "<cannonTargetSource/>",
                       .joint = "<revoluteJoint><enableTargetAngle>true</enableTargetAngle></revoluteJoint>"});
    level.go("s")->getComponentOrWarn<CoGunManager>()->m_target = level.go("target");
    level.run(1);
    const float aim = level.joint()->targetAngle();
    EXPECT_NE(aim, -0.7853982f);
    level.fireEvent();
    level.run(1);
    // level.run steps 1/60, so one pass puts the sweep at aim - 0.201 + 0.402/30. Thirty passes
    // reach aim + 0.201, and after that the joint is set back to aim.
    EXPECT_NEAR(level.joint()->targetAngle(), aim - 0.201f + 0.402f / 30, 1e-5);
    level.run(29);
    EXPECT_NEAR(level.joint()->targetAngle(), aim + 0.201f, 2e-3);
    level.run(2);
    EXPECT_FLOAT_EQ(level.joint()->targetAngle(), aim);
}

TEST(RapidRifle, ShotsThatCannotBeMadeAreSkippedAndReportedOnce)
{
    // dud has only a placement, and nothing is not in kShots. Each bullet is skipped shot by shot
    // with a single report, and the sweep still ends near -0.584.
    for (const char* bullet : {"dud", "nothing"}) {
        ErrorCapture errors;
        WeaponLevel level({.kind = rapidRifle("", bullet), .aim = ""});
        level.fireEvent();
        runBurst(level, 1.0f / 60);
        EXPECT_TRUE(level.all(bullet).empty());
        EXPECT_EQ(reportsWith(errors, "rapid rifle"), 1u) << bullet;
        EXPECT_NEAR(level.joint()->targetAngle(), -0.584f, 2e-3) << "the sweep still runs";
    }
}
