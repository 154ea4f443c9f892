/*
 * Tests the lightning gun and the rod it fires. A rod that hits an enemy object sticks to it with
 * a joint, waits a random delay, and is then struck by a bolt falling from far above. The bolt
 * damages the first thing in its path and leaves a spark and a fragment. kRods supplies the rod
 * templates. RodLevel builds a blue ship carrying the gun and a red ship holding the piece "low"
 * plus whatever a test adds. placeRod creates rods directly, so tests can call onShellHit and set
 * timers without firing the gun.
 */
#include "SoundLog.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "effects/CoTileLineBetween.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "ship/ShipLevel.h"
#include "support/ErrorCapture.h"
#include "weapons/CoCannonShell.h"
#include "weapons/CoGun.h"
#include "weapons/CoLightningGun.h"
#include "weapons/CoLightningRod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A rod whose strike leaves a bolt, a spark and a fragment; the same rod with a short range and
// one that sets no values of its own.
const char* kRods = R"(<gos>
  <go name="rod">
    <placement/>
    <shapeSource><density>1</density><shape><circle><radius>3</radius></circle></shape></shapeSource>
    <body><sensor>true</sensor><gravityEffected>false</gravityEffected>
      <collideBelong><entry>bulletPhysical</entry></collideBelong><collideWith><entry>shipPhysical</entry></collideWith></body>
    <teamOwned/>
    <raycastCollider/>
    <cannonShell><maxRange>2000</maxRange></cannonShell>
    <lightningRod><strikeDelay>2</strikeDelay><fragmentTempl>/templs/lt/fragment</fragmentTempl>
      <jointTempl>/templs/lt/pin</jointTempl><lightningFxTempl>/templs/lt/bolt</lightningFxTempl>
      <hitSparkFxTempl>/templs/lt/spark</hitSparkFxTempl></lightningRod>
  </go>
  <go name="shortRod" templs="/templs/lt/rod"><cannonShell><maxRange>150</maxRange></cannonShell></go>
  <go name="plainRod">
    <placement/><teamOwned/>
    <shapeSource><density>1</density><shape><circle><radius>3</radius></circle></shape></shapeSource>
    <body><sensor>true</sensor><gravityEffected>false</gravityEffected></body>
    <raycastCollider/><cannonShell><maxRange>2000</maxRange></cannonShell><lightningRod/>
  </go>
  <go name="darkRod" templs="/templs/lt/plainRod">
    <lightningRod><jointTempl>/templs/lt/pin</jointTempl><fragmentTempl>/templs/lt/fragment</fragmentTempl></lightningRod>
  </go>
  <go name="pin"><placement/><revoluteJoint><enableLimit>true</enableLimit></revoluteJoint></go>
  <go name="fragment"><placement/></go>
  <go name="bolt"><placement/><renderLayer/><tileLineBetween/></go>
  <go name="spark"><placement/></go>
</gos>)";

// Blue (team 0) has a lightning gun at the origin firing along +x and a piece "mate"; red (team 1)
// has the piece "low" at (400, 0) and whatever the test puts above it. Nothing falls.
struct RodLevel : ShipLevel {
    // redExtra is appended inside the red ship, and barrel becomes the barrel's childOffset, which
    // lets a test turn the barrel.
    explicit RodLevel(const std::string& redExtra = "", const std::string& barrel = "")
    {
        putTemplates("templs/lt/lt.xml", kRods);
        // With dps 12 and fireRate 0.4, the firing test expects each rod to carry 30 damage, which
        // is 12 / 0.4. The gun's own teamId of -2 differs from the team 0 expected on its rods.
        // fireSpot sits 30 along the barrel with an extra 0.2 turn.
        const std::string gun =
            shipTest::part("gun", "solid", 0, 0,
                           "<gun><fireRate>0.4</fireRate><dps>12</dps><noAnim>true</noAnim></gun>"
                           "<piece><thawRate>0</thawRate></piece><body><filterGroup2>7</filterGroup2></body>"
                           "<teamOwned><teamId>-2</teamId></teamOwned>"
                           "<lightningGun><bulletTempl>/templs/lt/rod</bulletTempl><fireVel>900</fireVel></lightningGun>"
                           "<go name=\"barrel\"><placement><childOffset>" + barrel + "</childOffset></placement>"
                           "<go name=\"fireSpot\"><placement><childOffset><translate>30, 0</translate><rotate>0.2</rotate>"
                           "</childOffset></placement></go></go>"
                           "<go name=\"joint\" templs=\"/templs/ts/pegJoint\"/>");
        // "mate" is a blue piece at (0, -300) for own-side hits. "low" is at (400, 0) with
        // fireScale 1, and most rods are stuck to it.
        load("<gos><go name=\"blue\"><placement/><ship/><teamOwned><teamId>0</teamId></teamOwned>" + gun +
             shipTest::part("mate", "solid", 0, -300) + "</go>"
             "<go name=\"red\"><placement/><ship/><teamOwned><teamId>1</teamId></teamOwned>" +
             shipTest::part("low", "solid", 400, 0, shipTest::fireScale(1)) + redExtra + "</go></gos>");
        env->woPhysical()->setGravity(Vec2(0, 0));
    }

    GameObject* gun() { return go("blue")->findChild("gun"); }
    GameObject* red(const char* name) { return go("red")->findChild(name); }
    float hp(GameObject* g) { return g->getComponentOrWarn<CoHealth>()->m_hp; }

    // A rod of team 0 made from a template at a transform, started.
    GameObject* placeRod(const Mat3& t, const std::string& templ = "rod")
    {
        // The rod is created without being started, so its transform and team are set before init
        // runs.
        StrongPtr<GameObject> r = env->findTempl("/templs/lt/" + templ)->instantiate(gun()->m_envDir, false);
        r->getPlacement()->setTransform(t);
        r->getComponentOrWarn<CoTeamOwned>()->m_teamId = 0;
        r->init();
        return r.get();
    }
    static CoLightningRod* rodOf(GameObject* r) { return r->getComponentOrWarn<CoLightningRod>(); }

    // Objects that are destroyed but still listed in m_gos are left out, so the count reflects
    // only objects still alive.
    std::vector<GameObject*> live(const std::string& templ)
    {
        std::vector<GameObject*> out;
        for (auto& g : env->m_gos)
            if (g->templName() == templ && !g->isDestroyed())
                out.push_back(g.get());
        return out;
    }
};

// Compares all nine entries, so translation, rotation, scale and mirror must all match to within
// 1e-4.
void expectNear(const Mat3& a, const Mat3& b)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-4) << i;
}

// Rotation first and translation second, so angle 0.6 at (3, -280) is a turned transform sitting
// exactly at that point.
Mat3 placedAt(Vec2 p, float angle = 0)
{
    Mat3 t = makeRotation(angle);
    t.setTranslation(p);
    return t;
}

} // namespace

TEST(LightningGun, RodLeavesAlongTheBarrelWithItsGroupTeamAndShotDamageWhateverTheIceOrShipSpeed)
{
    // Fired once unfrozen and once with freeze level 3, with the gun body moving at (100, -40).
    // The rod's velocity must ignore both.
    for (float ice : {0.0f, 3.0f}) {
        RodLevel level("", "<rotate>-0.5</rotate>");
        auto* body = level.gun()->getComponentOrWarn<CoBody>();
        body->setLinearVelocity(Vec2(100, -40));
        level.gun()->getComponentOrWarn<CoPiece>()->m_freezeLevel = ice;
        const Mat3 fireSpot = level.gun()->findChild("barrel")->findChild("fireSpot")->getPlacement()->parallaxedTransform();
        // Firing the event directly sidesteps the fire rate and the gun's timing.
        level.gun()->getComponentOrWarn<CoGun>()->m_fireEvent->fire();

        const auto rods = level.live("rod");
        ASSERT_EQ(rods.size(), 1u) << ice;
        GameObject* rod = rods[0];
        EXPECT_FLOAT_EQ(RodLevel::rodOf(rod)->m_damage, 30.0f) << ice;
        const Vec2 v = rod->getComponentOrWarn<CoBody>()->getLinearVelocity();
        // The velocity follows the barrel's -0.5 turn and not the fireSpot's extra 0.2: 900 *
        // cos(-0.5) ≈ 789.8 and 900 * sin(-0.5) ≈ -431.5. The gun's own velocity is not added.
        EXPECT_NEAR(v.m[0], std::cos(-0.5f) * 900, 1e-2);
        EXPECT_NEAR(v.m[1], std::sin(-0.5f) * 900, 1e-2);
        EXPECT_EQ(rod->getComponentOrWarn<CoBody>()->m_filterGroup2, 7);
        EXPECT_EQ(CoTeamOwned::teamOf(rod), 0);
        // The starting pose is the fireSpot's full transform, extra turn included.
        expectNear(rod->getPlacement()->parallaxedTransform(), fireSpot);
        // A rod that exploded on hit could never stick and wait for its strike.
        EXPECT_FALSE(rod->getComponentOrWarn<CoCannonShell>()->m_explodeOnHit);
    }
}

TEST(LightningRod, WithoutValuesOfItsOwnStrikeDelayAndDamageAreZero)
{
    RodLevel level;
    // plainRod sets no lightningRod values, so both fields keep their zero defaults.
    CoLightningRod* rod = RodLevel::rodOf(level.placeRod(placedAt(Vec2(390, 0)), "plainRod"));
    EXPECT_EQ(rod->m_strikeDelay, 0.0f);
    EXPECT_EQ(rod->m_damage, 0.0f);
}

TEST(LightningRod, StuckRodKeepsItsYAxisAngleAtTheHitPointAndLosesMirrorAndScale)
{
    struct Case {
        const char* name;
        Mat3 transform;
        float angle;
    };
    Mat3 scaled = makeRotation(0.4f) * 1.0f;
    // Entries 0, 1, 3 and 4 form the 2x2 rotation block, so this scales the rod by 2.5 without
    // changing its 0.4 angle.
    for (int i : {0, 1, 3, 4})
        scaled.m[i] *= 2.5f;
    Mat3 mirrored = makeRotation(-0.7f);
    mirrored.setXMirror(true);
    const Case cases[] = {
        {"turned", makeRotation(0.3f), 0.3f},
        {"scaled", scaled, 0.4f},
        {"mirrored", mirrored, -0.7f},
    };
    for (const Case& c : cases) {
        RodLevel level;
        Mat3 start = c.transform;
        start.setTranslation(Vec2(200, 50));
        GameObject* rod = level.placeRod(start);
        RodLevel::rodOf(rod)->onShellHit(level.red("low"), Vec2(381, 2));
        // Whatever the start was, the stuck rod sits at the hit point (381, 2) with only its
        // angle: unit scale and no mirror.
        expectNear(rod->getPlacement()->parallaxedTransform(), placedAt(Vec2(381, 2), c.angle));
        EXPECT_TRUE(RodLevel::rodOf(rod)->m_stuck) << c.name;
    }
}

TEST(LightningRod, PinsToTheClosestPointOfTheShapeOrToTheHitPointOfAnObjectWithoutOne)
{
    ErrorCapture errors;
    struct Case {
        const char* object;
        Vec2 hit;
        Vec2 anchor;
    };
    // Hit at (370, 5), left of low's left face at x 380, the anchor is moved onto that face with y
    // kept at 5. Hit at (390, 5), inside low, the anchor stays at the hit point.
    const Case cases[] = {
        {"low", Vec2(370, 5), Vec2(380, 5)},   // outside: onto the face
        {"low", Vec2(390, 5), Vec2(390, 5)},   // inside: its own anchor
        {"shapeless", Vec2(700, 5), Vec2(700, 5)},
    };
    for (const Case& c : cases) {
        RodLevel level("<go name=\"shapeless\"><placement/></go>");
        GameObject* rod = level.placeRod(placedAt(Vec2(300, 5)));
        GameObject* holder = level.red(c.object);
        RodLevel::rodOf(rod)->onShellHit(holder, c.hit);
        // The joint is created as a child of the rod and pins the rod to the holder, with the
        // limit set by the pin template.
        GameObject* joint = RodLevel::rodOf(rod)->m_joint.get();
        ASSERT_TRUE(joint) << c.object;
        EXPECT_EQ(joint->m_parent, rod);
        const Vec2 a = joint->getPlacement()->parallaxedTransform().translation();
        EXPECT_NEAR(a.m[0], c.anchor.m[0], 1e-3) << c.object;
        EXPECT_NEAR(a.m[1], c.anchor.m[1], 1e-3) << c.object;
        auto* pin = joint->getComponentOrWarn<CoRevoluteJoint>();
        EXPECT_EQ(pin->body0(), rod);
        EXPECT_EQ(pin->body1(), holder);
        EXPECT_TRUE(pin->enableLimit());
    }
}

TEST(LightningRod, StrikeDelayIsOneDrawOfHalfToOneAndAHalfTimesTheMean)
{
    for (unsigned seed : {1u, 77u, 4242u, 31337u}) {
        os::srand(seed);
        // Records the first two draws for this seed so the rod's use of the generator can be
        // checked against them.
        const int first = os::rand();
        const int second = os::rand();
        RodLevel level;
        GameObject* rod = level.placeRod(placedAt(Vec2(390, 0)));
        os::srand(seed);
        RodLevel::rodOf(rod)->onShellHit(level.red("low"), Vec2(390, 0));
        // After reseeding, onShellHit must take exactly one draw, so the next one equals the
        // recorded second draw.
        EXPECT_EQ(os::rand(), second) << "one draw only, seed " << seed;
        const float timer = RodLevel::rodOf(rod)->m_strikeTimer;
        // The timer is strikeDelay 2 times the scaled first draw plus 0.5. For example, a scaled
        // draw of 0.25 gives 2 * 0.75 = 1.5, and every draw keeps the timer in [1, 3].
        EXPECT_FLOAT_EQ(timer, 2.0f * (float(first) * 3.0518509e-05f + 0.5f));
        EXPECT_GE(timer, 1.0f);
        EXPECT_LE(timer, 3.0f);

        // The strike comes once the timer has run down, in the pass after.
        SoundLog sounds({"lightningThunder", "damageWeak", "bulletHit"});
        const float dt = 1.0f / 60;
        int passes = 0;
        // The 400-pass cap is about 6.7 seconds at 1/60 s per pass, well past the longest delay of
        // 3 seconds.
        while (level.live("bolt").empty() && passes < 400) {
            level.run(1, dt);
            ++passes;
        }
        // The bolt shows up once the timer has run down, within two passes. A 1.5 s timer gives a
        // first bolt after 90 to 92 passes.
        EXPECT_GE(passes * dt, timer) << seed;
        EXPECT_LE(passes * dt, timer + 2 * dt) << seed;
    }
}

TEST(LightningRod, HitOnItsOwnSideLeavesTheFragmentAtTheHitPointAndNothingElse)
{
    SoundLog sounds({"lightningThunder", "damageWeak", "bulletHit"});
    RodLevel level;
    GameObject* rodGo = level.placeRod(placedAt(Vec2(0, -200), 0.6f));
    // Held in a StrongPtr so the rod can still be asked isDestroyed after its hit kills it.
    StrongPtr<GameObject> rod(rodGo);
    // Both the rod and "mate" are team 0, so this is a hit on its own side.
    RodLevel::rodOf(rodGo)->onShellHit(level.go("blue")->findChild("mate"), Vec2(3, -280));
    EXPECT_TRUE(rod->isDestroyed());
    const auto fragments = level.live("fragment");
    ASSERT_EQ(fragments.size(), 1u);
    // The fragment lands at the hit point with the rod's 0.6 angle.
    expectNear(fragments[0]->getPlacement()->parallaxedTransform(), placedAt(Vec2(3, -280), 0.6f));
    // 300 passes is far past any strike delay, so a delayed strike or pin would have appeared by
    // now.
    level.run(300);
    EXPECT_EQ(level.live("pin").size(), 0u);
    EXPECT_EQ(level.live("bolt").size(), 0u);
    EXPECT_EQ(level.live("spark").size(), 0u);
    EXPECT_EQ(level.live("fragment").size(), 1u);
    EXPECT_EQ(sounds.count("lightningThunder"), 0);
}

TEST(LightningRod, SecondHitReportChangesNothing)
{
    // "other" gives the second report a different object and point, so any change it made would be
    // visible.
    RodLevel level("<go name=\"other\" templs=\"/templs/ts/solid\"><placement><childOffset><translate>400, 100"
                   "</translate></childOffset></placement></go>");
    GameObject* rod = level.placeRod(placedAt(Vec2(300, 0)));
    CoLightningRod* r = RodLevel::rodOf(rod);
    r->onShellHit(level.red("low"), Vec2(390, 0));
    const Mat3 placed = rod->getPlacement()->parallaxedTransform();
    GameObject* joint = r->m_joint.get();
    const float timer = r->m_strikeTimer;
    // A second report through the shell's own event, on another object.
    rod->getComponentOrWarn<CoCannonShell>()->m_hitEvent->fire(level.red("other"), Vec2(395, 90));
    EXPECT_EQ(r->m_joint.get(), joint);
    EXPECT_EQ(r->m_strikeTimer, timer);
    EXPECT_EQ(rod->getPlacement()->parallaxedTransform(), placed);
    EXPECT_EQ(level.live("pin").size(), 1u);
}

TEST(LightningRod, KilledHolderLeavesExactlyOneFragmentAndNoStrikeEvenWhenTheTimerRanOut)
{
    // A timer of 5 would not run out for many passes; a timer of 0 would strike in the next pass.
    // The holder's death has to win in both cases.
    for (float timer : {5.0f, 0.0f}) {
        SoundLog sounds({"lightningThunder", "damageWeak", "bulletHit"});
        RodLevel level("<go name=\"high\" templs=\"/templs/ts/solid\"><placement><childOffset><translate>400, -200"
                       "</translate></childOffset></placement>" + shipTest::fireScale(1) + "</go>");
        GameObject* rodGo = level.placeRod(placedAt(Vec2(300, 0)));
        StrongPtr<GameObject> rod(rodGo);
        RodLevel::rodOf(rodGo)->onShellHit(level.red("low"), Vec2(390, 0));
        RodLevel::rodOf(rodGo)->m_strikeTimer = timer;
        // The holder dies before the next pass, the one in which a zero timer would otherwise
        // strike.
        level.red("low")->kill();
        level.run(1);
        EXPECT_TRUE(rod->isDestroyed()) << timer;
        EXPECT_EQ(level.live("fragment").size(), 1u) << timer;
        level.run(10);
        EXPECT_EQ(level.live("fragment").size(), 1u) << timer;
        EXPECT_EQ(level.live("bolt").size(), 0u) << timer;
        EXPECT_EQ(level.live("spark").size(), 0u) << timer;
        EXPECT_EQ(sounds.count("lightningThunder"), 0) << timer;
        // "high" sits above the rod, in the path a bolt would take, so its full 100 hit points
        // show no strike happened.
        EXPECT_EQ(level.hp(level.red("high")), 100.0f) << timer;
    }
}

TEST(LightningRod, ShellPastItsRangeLeavesNoFragmentAndNoStrike)
{
    RodLevel level;
    // shortRod has maxRange 150 and flies along y 300, where nothing in the level stands. Only its
    // range can end it.
    GameObject* rodGo = level.placeRod(placedAt(Vec2(0, 300)), "shortRod");
    StrongPtr<GameObject> rod(rodGo);
    rodGo->getComponentOrWarn<CoBody>()->setLinearVelocity(Vec2(900, 0));
    level.run(60);
    EXPECT_TRUE(rod->isDestroyed());
    EXPECT_EQ(level.live("fragment").size(), 0u);
    EXPECT_EQ(level.live("bolt").size(), 0u);
    EXPECT_EQ(level.live("pin").size(), 0u);
}

// The rod stands inside "low" at (390, 0); above it, at (400, -200), stands the case's object.
TEST(LightningStrike, StrikesTheFirstThingMetFromFarAboveTheRod)
{
    const std::string at = "<placement><childOffset><translate>400, -200</translate></childOffset></placement>";
    // A 40 by 40 square body on shipPhysical at (x, y), with no health of its own.
    auto plate = [](float x, float y) {
        return "<go name=\"plate\"><placement><childOffset>" + translate(x, y) + "</childOffset></placement>"
               "<shapeSource><density>1</density><shape><convexPoly><vertices>"
        "<entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry></vertices></convexPoly>"
        "</shape></shapeSource><body><collideBelong><entry>shipPhysical</entry></collideBelong></body></go>";
    };
    struct Case {
        const char* name;
        std::string above;
        const char* damaged; // the red object that loses hit points, if any
        float loss;
        std::vector<std::string> sounds;
    };
    // The weak piece loses 30 * 0.25 = 7.5 and also plays damageWeak. In "part of a piece", high
    // sits at x 700 and its plate at -300 from it, so the plate is at x 400 and high takes the
    // damage. A lone plate only gets thunder.
    const Case cases[] = {
        {"piece", "<go name=\"high\" templs=\"/templs/ts/solid\">" + at + shipTest::fireScale(1) + "</go>", "high", 30,
         {"lightningThunder"}},
        {"weak piece", "<go name=\"high\" templs=\"/templs/ts/solid\">" + at + shipTest::fireScale(0.25f) + "</go>", "high", 7.5f,
         {"lightningThunder", "damageWeak"}},
        {"part of a piece",
         "<go name=\"high\" templs=\"/templs/ts/solid\"><placement><childOffset><translate>700, -200</translate>"
         "</childOffset></placement>" + shipTest::fireScale(1) + plate(-300, 0) + "</go>",
         "high", 30, {"lightningThunder"}},
        {"nothing with hit points", plate(400, -200), nullptr, 0, {"lightningThunder"}},
    };
    for (const Case& c : cases) {
        SoundLog sounds({"lightningThunder", "damageWeak", "bulletHit"});
        RodLevel level(c.above);
        GameObject* rod = level.placeRod(placedAt(Vec2(300, 0)));
        RodLevel::rodOf(rod)->setDamage(30);
        RodLevel::rodOf(rod)->onShellHit(level.red("low"), Vec2(390, 0));
        // A zero timer makes the strike happen in the very next pass.
        RodLevel::rodOf(rod)->m_strikeTimer = 0;
        // Without a "high" there is nothing to compare, so the value is just 0.
        const float highBefore = level.red("high") ? level.hp(level.red("high")) : 0;
        level.run(1);

        EXPECT_EQ(sounds.played(), c.sounds) << c.name;
        // "low" holds the rod but is never struck, so it keeps its full 100 hit points.
        EXPECT_EQ(level.hp(level.red("low")), 100.0f) << c.name;
        if (c.damaged) {
            EXPECT_FLOAT_EQ(level.hp(level.red(c.damaged)), highBefore - c.loss) << c.name;
        }
        const auto bolts = level.live("bolt");
        ASSERT_EQ(bolts.size(), 1u) << c.name;
        auto* line = bolts[0]->getComponentOrWarn<CoTileLineBetween>();
        // The bolt runs straight down at the rod's x 390, from y -10000 to y -220, the top face of
        // whatever stands at y -200.
        EXPECT_NEAR(line->m_p0.m[0], 390, 1e-3);
        EXPECT_NEAR(line->m_p0.m[1], -10000, 1e-2);
        EXPECT_NEAR(line->m_p1.m[0], 390, 1e-3) << c.name;
        EXPECT_NEAR(line->m_p1.m[1], -220, 0.05) << c.name;
        // The bolt fades from fully transparent at its top end to opaque white where it hits.
        EXPECT_EQ(line->m_color0, Vec4(0, 0, 0, 0));
        EXPECT_EQ(line->m_color1, Vec4(1, 1, 1, 1));
        const auto sparks = level.live("spark");
        ASSERT_EQ(sparks.size(), 1u) << c.name;
        const Vec2 s = sparks[0]->getPlacement()->parallaxedTransform().translation();
        EXPECT_NEAR(s.m[1], -220, 0.05) << c.name;
        EXPECT_EQ(level.live("fragment").size(), 1u) << c.name;
        // After striking, the rod is gone and only its fragment is left.
        EXPECT_EQ(level.live("rod").size(), 0u) << c.name;
    }
}

TEST(LightningRod, MissingTemplatesSkipOnlyTheirStepsWithOneReport)
{
    struct Case {
        const char* templ;
        bool struck;
        int fragments;
    };
    // Without a joint the rod cannot hold on and breaks; without the bolt and spark it still strikes.
    const Case cases[] = {{"plainRod", false, 0}, {"darkRod", true, 1}};
    for (const Case& c : cases) {
        ErrorCapture errors;
        SoundLog sounds({"lightningThunder", "damageWeak", "bulletHit"});
        RodLevel level("<go name=\"high\" templs=\"/templs/ts/solid\"><placement><childOffset><translate>400, -200"
                       "</translate></childOffset></placement>" + shipTest::fireScale(1) + "</go>");
        // Errors from building the level are cleared, so only the rod's own reports are counted.
        errors.clear();
        GameObject* rodGo = level.placeRod(placedAt(Vec2(300, 0)), c.templ);
        StrongPtr<GameObject> rod(rodGo);
        RodLevel::rodOf(rodGo)->setDamage(30);
        RodLevel::rodOf(rodGo)->onShellHit(level.red("low"), Vec2(390, 0));
        // plainRod sets no strikeDelay and darkRod inherits it, so darkRod's timer starts at zero.
        // Three passes cover the strike.
        level.run(3);
        EXPECT_TRUE(rod->isDestroyed()) << c.templ;
        // A strike takes the rod's 30 damage, leaving high at 100 - 30 = 70.
        EXPECT_EQ(level.hp(level.red("high")), c.struck ? 70.0f : 100.0f) << c.templ;
        EXPECT_EQ(sounds.count("lightningThunder"), c.struck ? 1 : 0) << c.templ;
        EXPECT_EQ(level.live("fragment").size(), size_t(c.fragments)) << c.templ;
        size_t reports = 0;
        for (const std::string& m : errors.messages())
            reports += m.find("lightning rod") != std::string::npos;
        // Each case must produce exactly one message naming the lightning rod, however many steps
        // were skipped.
        EXPECT_EQ(reports, 1u) << c.templ;
    }
}
