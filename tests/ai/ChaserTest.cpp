#include "ai/CoLobChaser.h"
#include "ai/CoTargetChaser.h"
#include "physical/PhysicalLevel.h"
#include "support/ErrorCapture.h"
#include "weapons/CoGunManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kStep = 400.0f / 60;

const std::string kBall = "<shapeSource><shape><circle><center>0, 0</center><radius>5</radius></circle></shape>"
                          "</shapeSource>";

// A firing ship with a gun manager, a target at (1000, 400) (another at (1000, 400) named
// "decoy") whose child "aimSpot" is optional, and a projectile "shell" at the origin with the
// given chaser element.
std::string chaseLevel(const std::string& chaser, bool aimSpot = false)
{
    return "<gos><go name=\"ship\"><placement/><gunManager/></go>"
           "<go name=\"target\"><placement><transform>" + translate(1000, 400) + "</transform></placement>" + kBall +
           "<body/>" +
           (aimSpot ? "<go name=\"aimSpot\"><placement><childOffset>" + translate(-2000, 0) +
                          "</childOffset></placement></go>"
                    : std::string()) +
           "</go><go name=\"decoy\"><placement><transform>" + translate(-1000, 400) + "</transform></placement>" +
           kBall + "<body/></go>"
           "<go name=\"shell\"><placement/>" + kBall + "<body/>" + chaser + "</go></gos>";
}

class ChaseLevel : public PhysicalLevel {
public:
    CoGunManager* guns() { return go("ship")->getComponentOrWarn<CoGunManager>(); }
    Vec2 shellVelocity() { return body("shell")->getLinearVelocity(); }
};

} // namespace

TEST(CoLobChaser, MeetingTime)
{
    struct Row {
        const char* name;
        Vec2 p, v, t, vt;
        float gy;
        float time;
    };
    const Row rows[] = {
        {"above the target: the positive root", {0, 0}, {0, 0}, {0, 400}, {0, 0}, 200, 2},
        {"below and rising, later root closes the gap", {0, 400}, {25, -500}, {100, 0}, {0, 0}, 200, 4},
        {"below and rising, earlier root closes the gap", {0, 400}, {100, -500}, {100, 0}, {0, 0}, 200, 1},
        {"never at the same height: closest approach", {0, 400}, {0, -100}, {0, 0}, {0, 0}, 200, 0.5f},
        {"no gravity: straight line", {0, 0}, {0, 50}, {0, 100}, {0, 0}, 0, 2},
        {"no gravity, no vertical motion", {0, 0}, {0, 0}, {0, 100}, {0, 0}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const float t = CoLobChaser::meetingTime(r.p, r.v, r.t, r.vt, r.gy);
        EXPECT_FALSE(std::isnan(t));
        EXPECT_NEAR(t, r.time, 1e-5f);
    }
    EXPECT_FLOAT_EQ(CoLobChaser::neededChange({0, 0}, {10, 0}, {100, 0}, {0, 0}, 2), 40);
    EXPECT_EQ(CoLobChaser::neededChange({0, 0}, {10, 0}, {100, 0}, {0, 0}, 1e-8f), 0);
    EXPECT_EQ(CoLobChaser::neededChange({0, 0}, {10, 0}, {100, 0}, {0, 0}, -3), 0);
}

TEST(CoLobChaser, SteersTheHorizontalVelocityWithinItsLimit)
{
    struct Row {
        const char* name;
        std::string values;
        bool aimSpot;
        float vx;
    };
    const Row rows[] = {
        {"towards the target", "<maxAccel>400</maxAccel>", false, kStep},
        {"towards its aim spot", "", true, -kStep},
        {"a negative limit steers not at all", "<maxAccel>-400</maxAccel>", false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ChaseLevel level;
        level.load(chaseLevel("<lobChaser><chaseDelay>0</chaseDelay><ship>/activeLevel/ship</ship>" + r.values +
                                  "</lobChaser>",
                              r.aimSpot));
        level.guns()->m_target = level.go("target");
        level.body("shell")->setLinearVelocity(0, -300);
        level.go("shell")->getComponentOrWarn<CoLobChaser>()->think(kDt);
        EXPECT_NEAR(level.shellVelocity().m[0], r.vx, 1e-3f);
        EXPECT_NEAR(level.shellVelocity().m[1], -300, 1e-3f);
    }
}

TEST(CoLobChaser, AKilledTargetIsReplacedByTheGunManagersInTheSameThink)
{
    ChaseLevel level;
    level.load(chaseLevel("<lobChaser><chaseDelay>0</chaseDelay><ship>/activeLevel/ship</ship>"
                          "<target>/activeLevel/decoy</target></lobChaser>"));
    CoLobChaser* chaser = level.go("shell")->getComponentOrWarn<CoLobChaser>();
    level.guns()->m_target = level.go("target");
    chaser->think(kDt);
    // The decoy lies to the left: while it lives the gun manager is not asked.
    EXPECT_EQ(chaser->m_target.get(), level.go("decoy"));
    EXPECT_NEAR(level.shellVelocity().m[0], -kStep, 1e-3f);
    level.go("decoy")->kill();
    const float before = level.shellVelocity().m[0];
    chaser->think(kDt);
    EXPECT_EQ(chaser->m_target.get(), level.go("target"));
    EXPECT_NEAR(level.shellVelocity().m[0] - before, kStep, 1e-3f);
}

TEST(CoLobChaser, WaitsForItsDelayAndNeverSteersWithoutAShip)
{
    {
        ChaseLevel level;
        level.load(chaseLevel("<lobChaser><target>/activeLevel/target</target></lobChaser>"));
        level.run(30);
        EXPECT_EQ(level.shellVelocity().m[0], 0);
    }
    {
        ChaseLevel level;
        level.load(chaseLevel("<lobChaser><ship>/activeLevel/ship</ship></lobChaser>"));
        level.guns()->m_target = level.go("target");
        // 0.1 s of delay: six thinks (the seventh, by the rounding of the sums), then steering.
        level.run(5);
        EXPECT_EQ(level.shellVelocity().m[0], 0);
        level.run(3);
        EXPECT_GT(level.shellVelocity().m[0], 0);
    }
    {
        // A gun manager without a target: the shell flies on.
        ChaseLevel level;
        level.load(chaseLevel("<lobChaser><chaseDelay>0</chaseDelay><ship>/activeLevel/ship</ship></lobChaser>"));
        level.run(10);
        EXPECT_EQ(level.shellVelocity().m[0], 0);
    }
}

TEST(CoTargetChaser, Search)
{
    // The defaults: H = 8.5 s.
    EXPECT_EQ(CoTargetChaser::steer({0, 0}, {0, 0}, {300, 400}, {0, 0}, 1700, 400, kDt).passes, 9);
    for (float dt : {8.5f, 9.0f}) {
        const CoTargetChaser::Steer s = CoTargetChaser::steer({0, 0}, {0, 0}, {300, 400}, {0, 0}, 1700, 400, dt);
        EXPECT_EQ(s.passes, 0);
        EXPECT_EQ(s.change, Vec2(0, 0));
    }
    // A step time of 0 would halve the interval for ever.
    EXPECT_EQ(CoTargetChaser::steer({0, 0}, {0, 0}, {300, 400}, {0, 0}, 1700, 400, 0).passes,
              CoTargetChaser::kMaxPasses);
}

TEST(CoTargetChaser, Course)
{
    // A long step makes the whole course change in one go, so the change is the course itself.
    const CoTargetChaser::Steer still = CoTargetChaser::steer({0, 0}, {0, 0}, {300, 400}, {0, 0}, 1700, 400, 5);
    EXPECT_NEAR(still.change.m[0], 1020, 1e-2f);
    EXPECT_NEAR(still.change.m[1], 1360, 1e-2f);

    // Crossing faster than the top speed: only the crossing speed is matched, nothing along the
    // line of sight.
    const Vec2 t(100000, 0), vt(0, 3000);
    const CoTargetChaser::Steer fast = CoTargetChaser::steer({0, 0}, {0, 0}, t, vt, 1700, 400, 8);
    ASSERT_EQ(fast.passes, 1);
    const Vec2 u = (t + vt * 4.25f).normalized();
    const float w = -u.m[1] * vt.m[0] + u.m[0] * vt.m[1];
    ASSERT_GT(w, 1700);
    EXPECT_NEAR(dot(fast.change, u), 0, 1e-2f);
    EXPECT_NEAR(length(fast.change), w, 1e-2f);

    // On the predicted point: the course is 0, and the chaser brakes by one step.
    const CoTargetChaser::Steer brake = CoTargetChaser::steer({50, 50}, {100, 0}, {50, 50}, {0, 0}, 1700, 400, kDt);
    EXPECT_NEAR(brake.change.m[0], -kStep, 1e-4f);
    EXPECT_NEAR(brake.change.m[1], 0, 1e-6f);

    // Whatever the situation, one think changes the velocity by at most one step.
    for (int i = 0; i < 20; ++i) {
        const Vec2 p(float(i * 37 % 500), float(i * 91 % 300)), v(float(i * 13 % 900) - 450, 200);
        const Vec2 target(float(i * 53 % 1000), -100), targetV(float(i * 7 % 300), float(i % 5) * 40);
        EXPECT_LE(length(CoTargetChaser::steer(p, v, target, targetV, 1700, 400, kDt).change), kStep + 1e-4f);
    }
}

TEST(CoTargetChaser, HomesOnTheGunManagersTarget)
{
    for (bool aimSpot : {false, true}) {
        SCOPED_TRACE(aimSpot ? "aim spot" : "target");
        ChaseLevel level;
        level.load(chaseLevel("<targetChaser><chaseDelay>0</chaseDelay></targetChaser>", aimSpot));
        CoTargetChaser* chaser = level.go("shell")->getComponentOrWarn<CoTargetChaser>();
        level.body("shell")->setLinearVelocity(0, 0);
        // Without a ship: nothing to ask, nothing changes.
        chaser->think(kDt);
        EXPECT_EQ(level.shellVelocity(), Vec2(0, 0));
        chaser->m_ship = level.go("ship");
        // No target yet.
        chaser->think(kDt);
        EXPECT_EQ(level.shellVelocity(), Vec2(0, 0));
        level.guns()->m_target = level.go("target");
        chaser->think(kDt);
        const GameObject* expectedAim = aimSpot ? level.go("target")->findChild("aimSpot") : level.go("target");
        EXPECT_EQ(chaser->m_aim.get(), expectedAim);
        const Vec2 v = level.shellVelocity();
        EXPECT_NEAR(length(v), kStep, 1e-3f);
        // Towards (1000, 400), or the aim spot at (-1000, 400).
        EXPECT_EQ(v.m[0] > 0, !aimSpot);
        EXPECT_GT(v.m[1], 0);
    }
}
