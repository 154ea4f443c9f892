/*
 * Checks CoLobTargetSource's lob aiming: solveLob's angle and flight time for set gaps, speeds and
 * gravity; aim() on targets either side of a plain gun and a mirrored one; samplePath's point
 * counts; and think() and score shots on a ship. LobLevel builds a small scene. Its expected
 * angles come from solveLob itself through flat(), so the aim tests check only the geometry that
 * aim() feeds into the solver. LobShipLevel puts the source on a ship's gun that faces two foe
 * blocks.
 */
#include "GunLevel.h"

#include "core/CoPlacement.h"
#include "physical/CoRevoluteJoint.h"
#include "weapons/ScoreShotInfo.h"
#include "physical/PhysicalLevel.h"
#include "physical/WoPhysical.h"
#include "weapons/CoLobTargetSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Used to reflect a low-arc angle for a target on the gun's left.
const float kPi = 3.1415925f;

// A gun at (100, 0) whose pivot sits 10 units above it, and targets with and without an aim spot.
struct LobLevel : PhysicalLevel {
    // The default transform puts the gun at (100, 0), and a negative x scale gives the mirrored
    // gun of a later test. With the joint 10 above the gun, the pivot the solver measures from is
    // at (100, -10).
    explicit LobLevel(const char* gunTransform = "<translate>100, 0</translate>")
    {
        load(std::string(R"(<gos>
          <go name="gun"><placement><transform>)") + gunTransform + R"(</transform></placement><body/>
            <lobTargetSource><offset>10, 5</offset></lobTargetSource>
            <go name="joint"><placement><childOffset><translate>0, -10</translate></childOffset></placement></go>
          </go>
          <go name="right"><placement><transform><translate>500, 0</translate></transform></placement></go>
          <go name="left"><placement><transform><translate>-300, 0</translate></transform></placement>
            <go name="aimSpot"><placement><childOffset><translate>0, -20</translate></childOffset></placement></go>
          </go>
        </gos>)");
        // Must match the 700 that flat() passes to solveLob, or the aim tests would compare arcs
        // of different speeds.
        source()->m_launchSpeed = 700;
        // Only the vertical gravity component reaches the solver, the same value that flat() uses.
        g = env->woPhysical()->getGravity().m[1];
    }
    CoLobTargetSource* source() { return go("gun")->getComponentOrWarn<CoLobTargetSource>(); }
    // The expected joint angle for a gap d from the pivot: the low arc at speed 700 under the
    // level's gravity, launched from the origin.
    float flat(Vec2 d) { return CoLobTargetSource::solveLob(d, Vec2(0, 0), 700, g, false).angle; }
    float g = 0;
};

} // namespace

TEST(LobSolver, ArcsThroughTheTarget)
{
    struct Case {
        Vec2 d;
        float g;
        bool high;
        float angle, time;
    };
    // With the gap straight down, both the low and the high case expect this direct angle and a
    // flight time of 0.
    const float straightDown = std::atan2(100.0f, 0.0f);
    // For the first two cases, sin 2θ = g·d / v² = 200·400 / 700² ≈ 0.1633, so the low θ is
    // 0.0820, and it is negative because it points up against +y gravity. The high angle is pi/2
    // minus that, 1.4888, and the low time is 400 / (700·cos 0.082) ≈ 0.5734. Reach here is 700² /
    // 200 = 2450, so 3000 is out of range. With g 0, the last case expects the straight line and
    // 400 / (700·cos 0.0749) ≈ 0.573.
    for (const Case& c : {Case{Vec2(400, 0), 200, false, -0.0820f, 0.5734f},
                          Case{Vec2(400, 0), 200, true, -1.4888f, 6.976f},
                          // Beyond reach: aimed 1.5 units below the highest point at that distance.
                          Case{Vec2(3000, 0), 200, false, -0.6674f, NAN},
                          // Straight below the pivot, and no gravity: the straight line.
                          Case{Vec2(0, 100), 200, false, straightDown, 0},
                          Case{Vec2(0, 100), 200, true, straightDown, 0},
                          Case{Vec2(400, 30), 0, true, std::atan2(30.0f, 400.0f), 400 / (700 * std::cos(std::atan2(30.0f, 400.0f)))}}) {
        CoLobTargetSource::Arc arc = CoLobTargetSource::solveLob(c.d, Vec2(0, 0), 700, c.g, c.high);
        EXPECT_NEAR(arc.angle, c.angle, 1e-4) << c.d << " g " << c.g << " high " << c.high;
        if (!std::isnan(c.time)) {
            EXPECT_NEAR(arc.flightTime, c.time, 1e-3) << c.d;
        }
        EXPECT_TRUE(std::isfinite(arc.flightTime));
    }
}

TEST(LobAim, AimPointSidesAndMirror)
{
    // The right target (500, 0) plus the offset (10, 5) is (510, 5), and 15 lower is (510, 20),
    // which is (410, 30) from the pivot. The left aim spot (-300, -20) goes the same way to (-290,
    // 0), which is (-390, 10) from the pivot; it is solved as (390, 10) and the angle is reflected
    // to pi minus it.
    LobLevel level;
    // Origin plus offset, 15 lower, from the pivot at (100, -10).
    EXPECT_NEAR(level.source()->aim(level.go("right")).jointAngle, level.flat(Vec2(410, 30)), 1e-5);
    // The aim spot of a target on the left: the mirror image, reflected.
    EXPECT_NEAR(level.source()->aim(level.go("left")).jointAngle, kPi - level.flat(Vec2(390, 10)), 1e-5);

}

TEST(LobAim, MirroredGunNegatesXBeforeAndTheAngleAfter)
{
    // It sees the left target as on its right.
    LobLevel level("<translate>100, 0</translate><scale>-1, 1</scale>");
    // Checks the premise: the joint's world transform must report a mirror, or the negation under
    // test would not apply.
    ASSERT_TRUE(level.go("gun")->findChild("joint")->getPlacement()->parallaxedTransform().isMirrored());
    // The left aim spot lies at (-390, 10) from the pivot, and with x negated it is solved as
    // (390, 10). The angle comes back negated, not reflected as on a plain gun, and the launch
    // velocity points to -x.
    CoLobTargetSource::Solution s = level.source()->aim(level.go("left"));
    EXPECT_NEAR(s.jointAngle, -level.flat(Vec2(390, 10)), 1e-5);
    EXPECT_LT(s.launchVelocity.m[0], 0);
}

TEST(LobAim, SampledPath)
{
    struct Case {
        float time;
        size_t points;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // For the times shown, finite non-negative times give two points or more, capped at 1000 for a
    // huge time. An infinite, negative or NaN time gives an empty path.
    for (const Case& c : {Case{0.59f, 2}, Case{0, 2}, Case{1.0f, 5}, Case{1e9f, 1000}, Case{inf, 0}, Case{-1, 0},
                          Case{NAN, 0}}) {
        CoLobTargetSource::Solution s;
        s.flightTime = c.time;
        s.launchVelocity = Vec2(100, -50);
        // Start (10, 20), launch velocity (100, -50), gravity 200.
        std::vector<Vec2> path = CoLobTargetSource::samplePath(Vec2(10, 20), s, 200);
        ASSERT_EQ(path.size(), c.points) << c.time;
        if (!path.empty()) {
            EXPECT_EQ(path.front(), Vec2(10, 20));
            const float t = c.time;
            // Gravity leaves x alone, so the last point is at 10 + 100·t. The tolerance grows with
            // t because a float near 1e11 cannot hold 1e-3 precision.
            EXPECT_NEAR(path.back().m[0], 10 + 100 * t, 1e-3 * std::max(1.0f, t * 100));
        }
    }
}

namespace {

// Bodies that collide with ship and bullet bodies, so shots can hit the foe blocks.
const char* const kHittable = "<body><collideWith><entry>shipPhysical</entry><entry>bulletPhysical</entry>"
                              "</collideWith></body>";

// A lobbing gun on a ship of team 0 and two foe blocks that shots hit, 400 units to its right,
// one higher.
struct LobShipLevel : ShipLevel {
    // The gun sits at (100, 300). The foe's low block is at (500, 300), 400 to its right, and the
    // high block is 200 up from that.
    explicit LobShipLevel(bool overrideScore)
    {
        const std::string source = std::string("<lobTargetSource><overrideTargetScore>") +
                                   (overrideScore ? "true" : "false") + "</overrideTargetScore></lobTargetSource>";
        load("<gos>" +
             gunTest::armedShip("own", 0, 100, 300,
                                gunTest::gunPiece("gun", 0, 0, 1, source + "<go name=\"joint\" templs=\"/templs/ts/pegJoint\"/>")) +
             gunTest::armedShip("foe", 1, 500, 300,
                                shipTest::part("low", "solid", 0, 0, kHittable) +
                                    shipTest::part("high", "solid", 0, -200, kHittable)) +
             "</gos>");
        // Set after load, replacing whatever speed the source was loaded with.
        lob()->m_launchSpeed = 700;
    }
    GameObject* gun() { return go("own")->findChild("gun"); }
    CoLobTargetSource* lob() { return gun()->getComponentOrWarn<CoLobTargetSource>(); }
    CoRevoluteJoint* joint() { return gun()->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>(); }
    CoGunManager* manager() { return go("own")->getComponentOrWarn<CoGunManager>(); }
    GameObject* foe(const char* name) { return go("foe")->findChild(name); }
};

} // namespace

TEST(LobAim, ThinkTurnsTheBarrelAndALostTargetLeavesItBe)
{
    LobShipLevel level(false);
    level.manager()->m_target = level.foe("low");
    // One think with the manager's target writes the aimed angle to the joint and remembers the
    // target.
    level.lob()->think(1.0f / 60);
    const float low = level.lob()->aim(level.foe("low")).jointAngle;
    EXPECT_FLOAT_EQ(level.joint()->targetAngle(), low);
    EXPECT_EQ(level.lob()->m_lastTarget.get(), level.foe("low"));

    // The manager loses its target: the barrel and the last target stay as they were.
    level.manager()->m_target = nullptr;
    level.lob()->think(1.0f / 60);
    EXPECT_FLOAT_EQ(level.joint()->targetAngle(), low);
    EXPECT_EQ(level.lob()->m_lastTarget.get(), level.foe("low"));

    level.manager()->m_target = level.foe("high");
    level.lob()->think(1.0f / 60);
    EXPECT_EQ(level.lob()->m_lastTarget.get(), level.foe("high"));
    // A more negative angle is a steeper, more upward launch, which the higher block needs.
    EXPECT_LT(level.joint()->targetAngle(), low) << "steeper for the higher block";

    // Killed, the gun lets its last target go: two guns aiming at each other would otherwise
    // keep each other alive.
    CoLobTargetSource* lob = level.lob();
    // lob was fetched before the kill so that its field can still be read afterwards.
    level.gun()->kill();
    EXPECT_EQ(lob->m_lastTarget.get(), nullptr);
}

TEST(LobAim, ScoreShotsAnswerUnlessOverridden)
{
    // With the override on, a score shot reports no hits; without it, the low block is the last
    // hit.
    for (bool overrideScore : {false, true}) {
        LobShipLevel level(overrideScore);
        ScoreShotInfo info;
        gunTest::gunOf(level.gun())->requestScoreShot(level.foe("low"), info);
        if (overrideScore) {
            EXPECT_TRUE(info.m_hits.empty());
        } else {
            ASSERT_FALSE(info.m_hits.empty());
            EXPECT_EQ(info.m_hits.back().m_go.get(), level.foe("low"));
        }
    }
}
