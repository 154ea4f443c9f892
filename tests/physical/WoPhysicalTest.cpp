/*
 * Exercises the world physics component through a level fixture that loads an XML object list and
 * looks objects and bodies up by name. The tests cover ray casts and circle queries against static
 * boxes, how a settings component fills the world's gravity and collision bit masks, pausing and
 * tearing down the world, and reading the iteration count from the configuration. Each test loads
 * its own scene into the fixture's level, so the tests share no state, except that the last one
 * briefly sets the global configuration.
 */
#include "PhysicalLevel.h"

#include "physical/CoBody.h"
#include "physical/CoWoPhysicalSettings.h"
#include "platform/Config.h"
#include "support/ErrorCapture.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

namespace {
// A static box of the given extent, in design units, at (x, y), with first group index group.
std::string box(const char* name, float x, float y, float halfW, float halfH, int group = 0)
{
    // The formatted object, with its four vertices, fits well within this buffer. The vertices go
    // round the box from (-halfW, -halfH) to (-halfW, halfH).
    char buf[1024];
    snprintf(buf, sizeof buf, R"(
  <go name="%s">
    <placement><transform><translate>%f, %f</translate></transform></placement>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>%f, %f</entry><entry>%f, %f</entry><entry>%f, %f</entry><entry>%f, %f</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body><filterGroup>%d</filterGroup></body>
  </go>)",
             name, x, y, -halfW, -halfH, halfW, -halfH, halfW, halfH, -halfW, halfH, group);
    return buf;
}
} // namespace

class WoPhysicalTest : public ::testing::Test {
protected:
    PhysicalLevel level;
};

TEST_F(WoPhysicalTest, RayCastsReportEveryHitNearestFirst)
{
    // The far box is made first, so the engine has no reason to report the near one first.
    Env* env = level.load("<gos>" + box("far", 70, 0, 10, 10) + box("near", 30, 0, 10, 10) + "</gos>");
    std::vector<RayCastHit> hits;
    // The near box spans x 20..40 and the far one x 60..80, so a ray along y = 0 enters them at
    // distances 20 and 60.
    env->woPhysical()->rayCast({0, 0}, {100, 0}, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].distance, 20, 1e-3);
    EXPECT_EQ(hits[0].object, level.go("near"));
    EXPECT_NEAR(hits[1].distance, 60, 1e-3);
    EXPECT_EQ(hits[1].object, level.go("far"));

    // The output is appended to, not cleared.
    env->woPhysical()->rayCast({0, 0}, {100, 0}, hits);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[2].object, level.go("near"));

    hits.clear();
    // Both boxes span y -10..10, so a ray along y = 50 passes above them.
    env->woPhysical()->rayCast({0, 50}, {100, 50}, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(WoPhysicalTest, CircleQueriesMeasureAgainstTheShape)
{
    Env* env = level.load("<gos>" + box("plain", 0, 0, 10, 10) + box("grouped", 100, 0, 10, 10, -3) +
                          box("positive", 200, 0, 10, 10, 4) + "</gos>");
    WoPhysical* physics = env->woPhysical();
    std::vector<CircleQueryHit> hits;

    // A centre inside the shape is its own closest point.
    physics->queryCircle({3, 4}, 1, 1, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object, level.go("plain"));
    EXPECT_EQ(hits[0].point, Vec2(3, 4));

    // A closest point exactly at the radius is in; one just beyond is out.
    hits.clear();
    // The plain box's right face is at x = 10, so from (15, 0) the closest point is (10, 0),
    // exactly 5 away. From 15.5 it is 5.5, beyond the radius.
    physics->queryCircle({15, 0}, 5, 1, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].point, Vec2(10, 0));
    hits.clear();
    physics->queryCircle({15.5f, 0}, 5, 1, hits);
    EXPECT_TRUE(hits.empty());

    // The exclude group: -3 skips the fixtures of group -3, 0 those without a group, a positive
    // value none. Results come in creation order.
    struct Case {
        int exclude;
        std::vector<std::string> names;
    } cases[] = {
        {-3, {"plain", "positive"}},
        {0, {"grouped", "positive"}},
        {5, {"plain", "grouped", "positive"}},
        {4, {"plain", "grouped", "positive"}},
    };
    for (const Case& c : cases) {
        hits.clear();
        // A radius of 200 around (100, 0) reaches all three boxes: the outer two are 90 away.
        physics->queryCircle({100, 0}, 200, c.exclude, hits);
        ASSERT_EQ(hits.size(), c.names.size()) << c.exclude;
        for (size_t i = 0; i < hits.size(); ++i)
            EXPECT_EQ(hits[i].object, level.go(c.names[i])) << c.exclude;
    }
}

TEST_F(WoPhysicalTest, SettingsGravityAndPause)
{
    Env* env = level.load(R"(<gos>
  <go name="settings"><woPhysicalSettings>
    <physicalBits><entry>groundPhysical</entry></physicalBits>
    <filterGroupExcludeBits><entry>shipPhysical</entry></filterGroupExcludeBits>
    <filterGroupIncludeBits merge="true"><entry>crewLogical</entry></filterGroupIncludeBits>
  </woPhysicalSettings></go>
  <go name="ball">
    <placement><transform><translate>0, 0</translate></transform></placement>
    <shapeSource><shape><circle><center>0, 0</center><radius>10</radius></circle></shape></shapeSource>
    <body/>
  </go>
</gos>)");
    WoPhysical* physics = env->woPhysical();
    // A settings component without "gravity" keeps the world's default.
    EXPECT_EQ(physics->getGravity(), Vec2(0, 200));
    EXPECT_EQ(physics->m_world->m_physicalBits, CollisionBits::bitMask("groundPhysical"));
    EXPECT_EQ(physics->m_world->m_filterGroupExcludeBits, CollisionBits::bitMask("shipPhysical"));
    // The settings component names no second exclude set, so that mask stays empty.
    EXPECT_EQ(physics->m_world->m_filterGroupExcludeBits2, 0u);
    // With merge="true" the include bits still equal just the crewLogical mask.
    EXPECT_EQ(physics->m_world->m_filterGroupIncludeBits, CollisionBits::bitMask("crewLogical"));
    physics->setGravity({0, -40});
    EXPECT_EQ(physics->getGravity(), Vec2(0, -40));
    // The world holds gravity in its own units: -40 in design units becomes -1.
    EXPECT_EQ(physics->m_world->GetGravity().y, -1.0f);

    // Paused: the ball stays, but a requested pre-step still runs.
    auto* ball = level.body("ball");
    physics->m_active = false;
    ball->requestRebuild();
    // Two paused steps: the body must not move, but the requested rebuild is still carried out and
    // its flag cleared.
    level.run(2);
    EXPECT_EQ(ball->body()->GetPosition().y, 0.0f);
    EXPECT_FALSE(ball->m_rebuildRequested);
    // After the rebuild the ball still has exactly one fixture.
    EXPECT_EQ(ball->body()->GetFixtureCount(), 1);
    EXPECT_NE(ball->body()->GetFixtureList(), nullptr);
    physics->m_active = true;
    level.run(1);
    // Gravity of (0, -40) pulls toward smaller y, so one active step moves the ball below 0.
    EXPECT_LT(ball->body()->GetPosition().y, 0.0f) << "gravity now points up";
}

TEST_F(WoPhysicalTest, AWorldTornDownWithLiveBodiesLeavesNothingBehind)
{
    Env* env = level.load("<gos>" + box("a", 0, 0, 10, 10) + box("b", 50, 0, 10, 10) + "</gos>");
    auto* a = level.body("a");
    env->woPhysical()->destroyWorld();
    // Destroying the world also clears the body pointer that each body component holds.
    EXPECT_EQ(a->body(), nullptr);
    EXPECT_FALSE(env->woPhysical()->hasWorld());
    std::vector<RayCastHit> hits;
    // With no world a ray cast reports nothing.
    env->woPhysical()->rayCast({0, 0}, {100, 0}, hits);
    EXPECT_TRUE(hits.empty());
    // A step and a second teardown with no world must both go through without failing.
    level.run(1);
    env->woPhysical()->destroyWorld();
}

TEST_F(WoPhysicalTest, IterationCountComesFromTheConfigurationOnce)
{
    level.put("save/config/config.xml", "<settings><physicsSteps>8</physicsSteps></settings>");
    // The configuration is opened from the path the level stored the file under.
    g_config = new Config("/config/config.xml");
    EXPECT_EQ(WoPhysical::iterationCount(), 8);
    g_config->setInt("physicsSteps", 20);
    // The count is read once and kept, so a later change to the setting is not seen.
    EXPECT_EQ(WoPhysical::iterationCount(), 8);
    g_config = nullptr;
}
