/*
 * Drives the back laser through a small two-ship level and checks its damage ticks, reach, choice
 * of target, sounds, barrel animations, impact placement, firing cycle and teardown. LaserLevel
 * turns an Opts of markup fragments into the level. It writes the beam and effect templates, loads
 * a blue ship carrying the laser part and a red ship holding the targets, and switches gravity
 * off. It also hooks the barrel's animator into the anims list and the gun's fire event into the
 * fires counter. Each case either fires the gun once by hand or starts the gun's own firing, then
 * runs frames. It then reads CoBackLaser, CoGun and the targets' CoHealth through accessors that
 * look the objects up by name on every call.
 */
#include "SoundLog.h"

#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "effects/CoTileLineBetween.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/ShipLevel.h"
#include "support/ErrorCapture.h"
#include "weapons/CoBackLaser.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The levels below name only the options they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

std::string solidAt(const std::string& name, float x, float y, const std::string& inner = shipTest::fireScale(1))
{
    return shipTest::part(name, "solid", x, y, inner);
}

// A plate with a body and no hit points, at (x, y) from its parent.
std::string plate(const std::string& name, float x, float y)
{
    // A 40 by 40 square on the shipPhysical layer with no health component, so on its own it has
    // nothing for the beam to damage.
    return "<go name=\"" + name + "\"><placement><childOffset>" + translate(x, y) + "</childOffset></placement>"
           "<shapeSource><density>1</density><shape><convexPoly><vertices><entry>-20, -20</entry><entry>20, -20</entry>"
           "<entry>20, 20</entry><entry>-20, 20</entry></vertices></convexPoly></shape></shapeSource>"
           "<body><collideBelong><entry>shipPhysical</entry></collideBelong></body></go>";
}


// Blue (team 0) has a laser at the origin whose fire spot is 30 ahead of its barrel's pivot, so the
// beam runs along +x from (30, 0); red (team 1) holds the test's objects. Nothing falls.
struct LaserLevel : ShipLevel {
    // Each field is spliced into the markup as written: laser and gun into their components,
    // barrel and fireSpot into the child offsets, red and blue into the ships. The defaults give
    // range 300, fire rate 0.5, 10 dps and a foe at (200, 0).
    struct Opts {
        std::string laser = "<maxRange>300</maxRange>";
        std::string gun = "<fireRate>0.5</fireRate><dps>10</dps>";
        std::string barrel;
        std::string fireSpot;
        std::string red = solidAt("foe", 200, 0);
        std::string blue;
    };

    explicit LaserLevel(const Opts& o)
    {
        putTemplates("templs/lz/lz.xml", "<gos><go name=\"beam\"><placement/><renderLayer/><tileLineBetween/></go></gos>");
        putTemplates("templs/vfx/laser.xml", "<gos><go name=\"dumbFire\"><placement/><renderLayer/></go></gos>");
        // noAnim on the gun and thawRate 0 on the piece are fixed. The fire spot sits 30 along the
        // barrel's x axis, and Opts can add a rotation to the barrel or a scale to the fire spot.
        const std::string laser = shipTest::part(
            "laser", "solid", 0, 0,
            "<gun>" + o.gun + "<noAnim>true</noAnim></gun><piece><thawRate>0</thawRate></piece>"
            "<backLaser><lineTempl>/templs/lz/beam</lineTempl>" + o.laser + "</backLaser>"
            "<go name=\"barrel\"><placement><childOffset>" + o.barrel + "</childOffset></placement><animator/>"
            "<go name=\"fireSpot\"><placement><childOffset><translate>30, 0</translate>" + o.fireSpot +
            "</childOffset></placement></go></go>");
        load("<gos><go name=\"blue\"><placement/><ship/><gunManager/><teamOwned><teamId>0</teamId></teamOwned>" + laser +
             o.blue + "</go><go name=\"red\"><placement/><ship/><teamOwned><teamId>1</teamId></teamOwned>" + o.red +
             "</go></gos>");
        env->woPhysical()->setGravity(Vec2(0, 0));
        // Every animation request the barrel gets, as "name" or "name+loop".
        laserGo()->findChild("barrel")->getComponentOrWarn<CoAnimator>()->m_play = [this](AnimPlayParams* p) {
            // loop is only reported when loopOverride is set, so a request without the override
            // reads as the bare name.
            anims.push_back(p->name + (p->loopOverride && p->loop ? "+loop" : ""));
        };
        // Counts every gun fire, whether triggered by fire() below or by the gun's own schedule.
        gun()->m_fireEvent->connect(go("blue"), [this] { ++fires; });
    }

    GameObject* laserGo() { return go("blue")->findChild("laser"); }
    CoBackLaser* laser() { return laserGo()->getComponentOrWarn<CoBackLaser>(); }
    CoGun* gun() { return laserGo()->getComponentOrWarn<CoGun>(); }
    GameObject* red(const char* name) { return go("red")->findChild(name); }
    float hp(GameObject* g) { return g->getComponentOrWarn<CoHealth>()->m_hp; }
    void fire() { gun()->m_fireEvent->fire(); }
    // Both a missing beam and a destroyed one count as off.
    bool beaming() { return laser()->m_beam && !laser()->m_beam->isDestroyed(); }
    // Replaces the whole transform with a translation, so any rotation is dropped.
    void moveTo(GameObject* g, float x, float y) { g->getPlacement()->setTransform(makeTranslation(Vec2(x, y))); }

    std::vector<std::string> anims;
    int fires = 0;
};

} // namespace

TEST(BackLaser, TickDamageSpreadsACycleOverItsTicksAndIsZeroWhenNoTickCanCome)
{
    struct Case {
        float dps, fireRate, maxOnTime, warmupTime, tick;
    };
    // Both nonzero values match dps × (maxOnTime + 1/fireRate) spread over (maxOnTime −
    // warmupTime) / 0.5 ticks: 10 × 6 / 7 = 8.571429 and 12 × 5.5 / 4 = 16.5. A fire rate of zero
    // or below, or no on-time beyond the warm-up, gives 0.
    const Case cases[] = {
        {10, 0.5f, 4, 0.5f, 8.571429f},
        {12, 0.4f, 3, 1, 12.0f * 0.5f * 5.5f / 2},
        {10, 0, 4, 0.5f, 0},      // a gun that never fires
        {10, -1, 4, 0.5f, 0},
        {10, 0.5f, 0.5f, 0.5f, 0}, // no time after the warm-up
        {10, 0.5f, 0.3f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        const float t = CoBackLaser::tickDamage(c.dps, c.fireRate, c.maxOnTime, c.warmupTime);
        EXPECT_FLOAT_EQ(t, c.tick) << c.fireRate << " " << c.maxOnTime;
    }
    // What the laser stores at its start, from the gun's own values, whatever the ice.
    LaserLevel plain({});
    // The default level stores the first case's value.
    EXPECT_FLOAT_EQ(plain.laser()->m_tickDamage, 8.571429f);
    LaserLevel still({.gun = "<fireRate>0</fireRate><dps>10</dps>"});
    // A zero fire rate stores exactly 0.
    EXPECT_EQ(still.laser()->m_tickDamage, 0.0f);
}

TEST(BackLaser, TicksComeAfterTheWarmUpAndThenJustOverHalfASecondApart)
{
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    LaserLevel level({});
    // 0.125 is exact in binary, so clock readings compare cleanly with multiples of it.
    const float dt = 0.125f;
    // fire() signals the gun's fire event by hand, which leaves the gun paused while the beam
    // cycle runs.
    level.fire();
    EXPECT_TRUE(level.gun()->m_paused);
    std::vector<float> tickTimes;
    float hp = level.hp(level.red("foe"));
    for (int pass = 0; pass < 40; ++pass) {
        // The clock before the pass marks when a tick landed.
        const float clock = level.env->m_time;
        level.run(1, dt);
        const float now = level.hp(level.red("foe"));
        if (now != hp) {
            EXPECT_NEAR(hp - now, 8.571429f, 1e-4);
            tickTimes.push_back(clock);
        }
        hp = now;
    }
    ASSERT_GE(tickTimes.size(), 3u);
    // The first pass on the target counts from 0: five passes later it has 0.625 > 0.5 on it.
    EXPECT_FLOAT_EQ(tickTimes[0], 5 * dt);
    // Gaps are over 0.5 s but at most one pass longer, so each tick waits for the first pass after
    // half a second has gathered.
    for (size_t i = 1; i < tickTimes.size(); ++i) {
        EXPECT_GT(tickTimes[i] - tickTimes[i - 1], 0.5f);
        EXPECT_LE(tickTimes[i] - tickTimes[i - 1], 0.5f + dt);
    }
    // Laser ticks never play the weak-damage sound.
    EXPECT_EQ(sounds.count("damageWeak"), 0);
}

TEST(BackLaser, BeamHoldsTargetsWithinMaxRangeAlongTheFireSpotsAxis)
{
    struct Case {
        const char* name;
        LaserLevel::Opts opts;
        bool held;
    };
    // The foe's near face is 150 from the fire spot.
    const Case cases[] = {
        {"within range", {}, true},
        {"exactly at the range", {.laser = "<maxRange>150</maxRange>"}, true},
        {"short of it", {.laser = "<maxRange>149</maxRange>"}, false},
        {"reached by a long axis but beyond the range", {.laser = "<maxRange>100</maxRange>", .fireSpot = "<scale>2</scale>"}, false},
        {"default range", {.laser = ""}, false},
    };
    // The fire spot is at x 30 and the foe's face at 180, so a range of 150 reaches it exactly and
    // 149 falls short. With the fire spot scaled by 2, a range of 100 still does not hold the foe.
    // With no maxRange, the stored fallback of 1 reaches nothing.
    for (const Case& c : cases) {
        SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
        LaserLevel level(c.opts);
        level.fire();
        // Two frames are enough for the beam to find its target.
        level.run(2);
        EXPECT_EQ(level.beaming(), c.held) << c.name;
        EXPECT_EQ(level.laser()->m_onTime > 0, c.held) << c.name;
        if (c.held) {
            auto* line = level.laser()->m_beam->getComponentOrWarn<CoTileLineBetween>();
            // The beam runs from the fire spot to the foe's near face.
            EXPECT_NEAR(line->m_p0.m[0], 30, 1e-3) << c.name;
            EXPECT_NEAR(line->m_p1.m[0], 180, 1e-2) << c.name;
            EXPECT_NEAR(line->m_p1.m[1], 0, 1e-3) << c.name;
        }
    }
    LaserLevel fallback({.laser = ""});
    EXPECT_EQ(fallback.laser()->m_maxRange, 1.0f);
}

TEST(BackLaser, OwnSideAndPartsWithoutHitPointsLetTheBeamThroughToTheNextPieceWithThem)
{
    struct Case {
        const char* name;
        LaserLevel::Opts opts;
        const char* target;
    };
    const Case cases[] = {
        {"own piece in front", {.blue = solidAt("mate", 100, 0)}, "foe"},
        {"bare plate in front", {.red = solidAt("foe", 200, 0) + plate("rock", 100, 0)}, "foe"},
        {"plate of a piece in front",
         {.red = solidAt("foe", 200, 0) + solidAt("holder", 100, 300, shipTest::fireScale(1) + plate("armour", 0, -300))}, "holder"},
    };
    // An own-team piece and a bare plate at x 100 are passed over to the foe. A plate that is a
    // child of the holder piece sits at (100, 300) + (0, −300) = (100, 0); it makes the holder the
    // target and leaves the foe untouched.
    for (const Case& c : cases) {
        SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
        LaserLevel level(c.opts);
        level.fire();
        // 60 frames are one second, past the 0.5 s warm-up, so a held target has lost health.
        level.run(60);
        ASSERT_TRUE(level.laser()->m_target) << c.name;
        EXPECT_EQ(level.laser()->m_target.get(), level.red(c.target)) << c.name;
        EXPECT_LT(level.hp(level.red(c.target)), 100.0f) << c.name;
        if (std::string(c.target) != "foe") {
            EXPECT_EQ(level.hp(level.red("foe")), 100.0f) << c.name;
        }
    }
}

TEST(BackLaser, WithoutATargetTheBeamIsOutAndTheCycleWaitsWithTheGunPaused)
{
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    // The foe at (200, 300) is off the beam's line along y = 0.
    LaserLevel level({.red = solidAt("foe", 200, 300)});
    level.fire();
    level.run(120);
    EXPECT_FALSE(level.beaming());
    // The cycle stays armed and the gun paused; on-time does not count without a target, and no
    // start sound plays.
    EXPECT_TRUE(level.laser()->m_firing);
    EXPECT_TRUE(level.gun()->m_paused);
    EXPECT_EQ(level.laser()->m_onTime, 0.0f);
    EXPECT_EQ(sounds.count("laserFireStart"), 0);
    // The foe crosses the beam's line: the cycle goes on from where it stood.
    level.moveTo(level.red("foe"), 200, 0);
    level.run(1);
    EXPECT_TRUE(level.beaming());
    // One frame of 1/60 s is counted on top of the zero held while waiting.
    EXPECT_FLOAT_EQ(level.laser()->m_onTime, 1.0f / 60);
}

TEST(BackLaser, BeamSwitchingTargetsWarmsUpAgainAndItsLoopStaysSilent)
{
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    // back stands behind foe at x 260, hidden from the beam until foe moves away.
    LaserLevel level({.red = solidAt("foe", 200, 0) + solidAt("back", 260, 0)});
    level.fire();
    level.run(60);
    EXPECT_LT(level.hp(level.red("foe")), 100.0f);
    EXPECT_EQ(sounds.playing("laserFireLoop"), 1);
    // Kept to check that switching targets replaces the impact effect.
    GameObject* firstImpact = level.laser()->m_impact.get();

    level.moveTo(level.red("foe"), 200, 300);
    level.run(1);
    EXPECT_EQ(level.laser()->m_target.get(), level.red("back"));
    EXPECT_TRUE(level.beaming());
    EXPECT_NE(level.laser()->m_impact.get(), firstImpact);
    EXPECT_TRUE(firstImpact == nullptr || firstImpact->isDestroyed());
    // Half a second of warm-up on the new target: no damage yet.
    level.run(29);
    EXPECT_EQ(level.hp(level.red("back")), 100.0f);
    // The 30 frames on back so far add up to exactly 0.5 s and brought no damage; three more bring
    // the first tick.
    level.run(3);
    EXPECT_LT(level.hp(level.red("back")), 100.0f);
    // The loop played once, for the first target, and is not playing now.
    EXPECT_EQ(sounds.playing("laserFireLoop"), 0);
    EXPECT_EQ(sounds.count("laserFireLoop"), 1);
}

TEST(BackLaser, BeamOnPlaysTheFireLoopAndSoundsAndBeamOffIdlesAndStopsTheLoop)
{
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    LaserLevel level({});
    level.fire();
    level.run(1);
    // The first frame on target requests one looped fire animation and plays the start sound, then
    // the loop.
    EXPECT_EQ(level.anims, std::vector<std::string>{"fire+loop"});
    EXPECT_EQ(sounds.played(), (std::vector<std::string>{"laserFireStart", "laserFireLoop"}));
    EXPECT_EQ(sounds.playing("laserFireLoop"), 1);
    // Ten more frames on the same target request and play nothing new.
    level.run(10);
    EXPECT_EQ(level.anims.size(), 1u);
    EXPECT_EQ(sounds.played().size(), 2u);

    level.moveTo(level.red("foe"), 200, 300);
    level.run(1);
    EXPECT_FALSE(level.beaming());
    EXPECT_EQ(level.anims, (std::vector<std::string>{"fire+loop", "idle"}));
    EXPECT_EQ(sounds.playing("laserFireLoop"), 0);
    EXPECT_FALSE(level.laser()->m_impact);
}

TEST(BackLaser, ImpactEffectStandsTurnedUpWhateverTheBeamsDirection)
{
    // The barrel is rotated by each angle and the foe placed 200 along that direction, so its face
    // is again 150 from the fire spot.
    for (float angle : {0.0f, 0.8f, -2.5f}) {
        SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
        const float c = std::cos(angle), s = std::sin(angle);
        LaserLevel level({.barrel = "<rotate>" + std::to_string(angle) + "</rotate>",
                          .red = solidAt("foe", 30 * c + 170 * c, 30 * s + 170 * s)});
        level.fire();
        level.run(2);
        ASSERT_TRUE(level.laser()->m_impact) << angle;
        // Entries 0, 1, 3 and 4 are the 2×2 rotation part. They must equal a −π/2 turn whatever
        // the beam's angle, while the translation matches the beam's end.
        const Mat3 t = level.laser()->m_impact->getPlacement()->parallaxedTransform();
        const Mat3 up = makeRotation(-1.5707963f);
        for (int i : {0, 1, 3, 4})
            EXPECT_NEAR(t.m[i], up.m[i], 1e-6) << angle;
        const Vec2 end = level.laser()->m_beam->getComponentOrWarn<CoTileLineBetween>()->m_p1;
        EXPECT_NEAR(t.translation().m[0], end.m[0], 1e-3);
        EXPECT_NEAR(t.translation().m[1], end.m[1], 1e-3);
    }
}

TEST(BackLaser, CycleEndsAfterMaxOnTimeAndTheGunFiresAgainOneIntervalLater)
{
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    LaserLevel level({});
    // startFiring lets the gun fire on its own schedule rather than by hand.
    level.gun()->startFiring();
    int pass = 0;
    // The pass caps keep each wait from running forever if the awaited change never comes.
    while (level.fires == 0 && pass < 120) {
        level.run(1);
        ++pass;
    }
    ASSERT_EQ(level.fires, 1);
    while (level.laser()->m_firing && pass < 1000) {
        level.run(1);
        ++pass;
    }
    const float ended = level.env->m_time;
    EXPECT_FALSE(level.beaming());
    EXPECT_FALSE(level.gun()->m_paused);
    EXPECT_EQ(sounds.playing("laserFireLoop"), 0);
    while (level.fires == 1 && pass < 1000) {
        level.run(1);
        ++pass;
    }
    // The next fire comes 1/fireRate = 2 s after the cycle ends, within 2.5 frames.
    EXPECT_NEAR(level.env->m_time - ended, 2.0f, 2.5f / 60);
    EXPECT_TRUE(level.laser()->m_firing);
}

TEST(BackLaser, DetachedPieceEndsTheBeamAndItsGunNeverFiresAgain)
{
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    LaserLevel level({});
    level.gun()->startFiring();
    level.run(30);
    ASSERT_TRUE(level.beaming());
    // Clearing m_attached marks the piece as detached from its ship.
    level.laserGo()->getComponentOrWarn<CoPiece>()->m_attached = false;
    level.run(1);
    EXPECT_FALSE(level.beaming());
    EXPECT_FALSE(level.laser()->m_firing);
    EXPECT_EQ(sounds.playing("laserFireLoop"), 0);
    // 600 frames (10 s) bring no further fire, and the gun stays paused.
    level.run(600);
    EXPECT_EQ(level.fires, 1);
    EXPECT_TRUE(level.gun()->m_paused);
}

TEST(BackLaser, NoCycleLongerThanItsWarmUpDamages)
{
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    // maxOnTime equal to warmupTime leaves no time for ticks, so tickDamage is 0.
    LaserLevel level({.laser = "<maxRange>300</maxRange><maxOnTime>0.5</maxOnTime><warmupTime>0.5</warmupTime>"});
    EXPECT_EQ(level.laser()->m_tickDamage, 0.0f);
    level.gun()->startFiring();
    level.run(600);
    // The gun still cycles more than once in 10 s, yet the foe keeps full health.
    EXPECT_GT(level.fires, 1);
    EXPECT_EQ(level.hp(level.red("foe")), 100.0f);
}

TEST(BackLaser, KillingTheLaserOrTheLevelStopsTheLoop)
{
    for (bool wholeLevel : {false, true}) {
        SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
        LaserLevel level({});
        level.fire();
        level.run(5);
        ASSERT_EQ(sounds.playing("laserFireLoop"), 1);
        // Both killing the laser alone and killing the whole environment end the loop sound at
        // once.
        if (wholeLevel)
            level.env->killAll();
        else
            level.laserGo()->kill();
        EXPECT_EQ(sounds.playing("laserFireLoop"), 0) << wholeLevel;
    }
}

TEST(BackLaser, WithoutItsBeamTemplateItStillBurnsAndReportsOnce)
{
    ErrorCapture errors;
    SoundLog sounds({"laserFireStart", "laserFireLoop", "damageWeak"});
    LaserLevel level({});
    // The beam template is cleared after the laser has started: damage still lands, but no beam
    // appears and no loop sound plays.
    level.laser()->m_lineTempl = nullptr;
    level.fire();
    level.run(60);
    EXPECT_FALSE(level.laser()->m_beam);
    EXPECT_LT(level.hp(level.red("foe")), 100.0f);
    EXPECT_EQ(sounds.count("laserFireLoop"), 0);
    size_t reports = 0;
    // Only messages mentioning the laser are counted, and exactly one is expected over the 60
    // frames.
    for (const std::string& m : errors.messages())
        reports += m.find("laser") != std::string::npos;
    EXPECT_EQ(reports, 1u);
}
