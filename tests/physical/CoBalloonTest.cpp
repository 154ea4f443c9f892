#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "physical/CoBalloon.h"
#include "physical/CoBody.h"
#include "physical/CoForceApplier.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

namespace {
// Gravity off, so a pass changes velocity only by what the component adds.
const char* kTemplates = R"(<gos>
  <go name="balloon">
    <placement/><animator/>
    <shapeSource><shape><circle><radius>10</radius></circle></shape></shapeSource>
    <body><gravityEffected>false</gravityEffected></body>
    <balloon/>
  </go>
  <go name="heavy">
    <placement/><animator/>
    <shapeSource><density>40</density><shape><circle><radius>30</radius></circle></shape></shapeSource>
    <body><gravityEffected>false</gravityEffected></body>
    <balloon/>
  </go>
  <go name="fixedBalloon">
    <placement/><animator/>
    <shapeSource><density>0</density><shape><circle><radius>10</radius></circle></shape></shapeSource>
    <body/>
    <balloon/>
  </go>
  <go name="pushed">
    <placement/>
    <shapeSource><shape><circle><radius>10</radius></circle></shape></shapeSource>
    <body><gravityEffected>false</gravityEffected></body>
    <forceApplier><force>100, 0</force></forceApplier>
  </go>
  <go name="pushedOffCentre">
    <placement/>
    <shapeSource><shape><circle><center>0, 20</center><radius>10</radius></circle></shape></shapeSource>
    <body><gravityEffected>false</gravityEffected></body>
    <forceApplier><force>100, 0</force></forceApplier>
  </go>
  <go name="pushedStatic">
    <placement/>
    <shapeSource><density>0</density><shape><circle><radius>10</radius></circle></shape></shapeSource>
    <body/>
    <forceApplier><force>100, 0</force></forceApplier>
  </go>
  <go name="zeroForce">
    <placement/>
    <shapeSource><shape><circle><radius>10</radius></circle></shape></shapeSource>
    <body><gravityEffected>false</gravityEffected></body>
    <forceApplier/>
  </go>
</gos>)";

struct Level : PhysicalLevel {
    // One object "o" of the template, at (0, y).
    Level(const char* templ, float y = 0)
    {
        putTemplates("templs/lift/lift.xml", kTemplates);
        load(std::string("<gos><go name=\"o\" templs=\"/templs/lift/") + templ + "\"><placement><transform><translate>0, " +
             std::to_string(y) + "</translate></transform></placement></go></gos>");
    }
    CoBody* body() { return PhysicalLevel::body("o"); }
};
} // namespace

TEST(CoBalloon, VelocityChangeByHeightAndClock)
{
    struct Case {
        const char* templ;
        float y, t;
        float dvy; // over one pass of 1/60 s
    };
    const Case cases[] = {
        {"balloon", 0, 0, -800},               // -50000 lift + 2000 bob
        {"heavy", 0, 0, -800},                 // a velocity change: the same for any mass
        {"balloon", 300, 0, -883.333f},        // lower down the lift grows linearly
        {"balloon", -2880, 0, 0},              // lift exactly at the -2000 floor
        {"balloon", -2900, 0, 0},              // above it the floor holds
        {"balloon", -3000, 2.5f, -66.667f},    // half period: bob -2000
        {"balloon", -3000, 1.25f, -33.333f},   // quarter period: bob about 0
        {"balloon", -6000, 0, 0},              // above the zero-lift height still the floor
    };
    for (const Case& c : cases) {
        Level level(c.templ, c.y);
        CoBody* body = level.body();
        body->setLinearVelocity(7, 5);
        Vec2 before = body->getLinearVelocity();
        level.env->m_time = c.t;
        level.go("o")->getComponentOrWarn<CoBalloon>("balloon")->think(1.0f / 60);
        Vec2 after = body->getLinearVelocity();
        EXPECT_NEAR(after.m[0], before.m[0], 1e-3) << c.templ << " y=" << c.y << " t=" << c.t;
        EXPECT_NEAR(after.m[1] - before.m[1], c.dvy, 0.05) << c.templ << " y=" << c.y << " t=" << c.t;
    }
}

TEST(CoBalloon, StaticBodyTurnsKinematicThenRises)
{
    // The first velocity change on a static body only makes it kinematic at rest.
    Level level("fixedBalloon");
    CoBalloon* balloon = level.go("o")->getComponentOrWarn<CoBalloon>("balloon");
    balloon->think(1.0f / 60);
    EXPECT_EQ(level.body()->body()->GetType(), ph_kinematicBody);
    EXPECT_EQ(level.body()->getLinearVelocity().m[1], 0);
    balloon->think(1.0f / 60);
    EXPECT_NEAR(level.body()->getLinearVelocity().m[1], -800, 0.05);
}

TEST(CoBalloon, ThinksEveryPassOnceStarted)
{
    Level level("balloon");
    level.run(2);
    // Two passes near y = 0 at clock about 0: each lifts by close to 800 upward.
    EXPECT_NEAR(level.body()->getLinearVelocity().m[1], -1600, 20);
    EXPECT_LT(goPosition(level.go("o")).m[1], 0);
}

TEST(CoForceApplier, PushesDynamicBodiesAndTurnsThemOffCentre)
{
    struct Case {
        const char* templ;
        bool moves;
        int spinSign;
    };
    const Case cases[] = {
        {"pushed", true, 0},
        {"pushedOffCentre", true, 1}, // the point lies 20 above the centre of mass
        {"pushedStatic", false, 0},
    };
    const float dt = 1.0f / 60;
    for (const Case& c : cases) {
        Level level(c.templ);
        level.run(1, dt);
        CoBody* body = level.body();
        Vec2 v = body->getLinearVelocity();
        float w = body->getAngularVelocity();
        if (c.moves) {
            // F (engine units) = 100 x 0.025 over the engine mass; velocity back in design units.
            float expected = 100 * worldScale / body->body()->GetMass() * dt / worldScale;
            EXPECT_NEAR(v.m[0], expected, expected * 1e-3) << c.templ;
        } else {
            EXPECT_EQ(v.m[0], 0) << c.templ;
            EXPECT_EQ(goPosition(level.go("o")).m[0], 0) << c.templ;
        }
        EXPECT_NEAR(v.m[1], 0, 1e-4) << c.templ;
        if (c.spinSign == 0) {
            EXPECT_NEAR(w, 0, 1e-5) << c.templ;
        } else {
            EXPECT_GT(w * c.spinSign, 1e-4) << c.templ;
        }
    }
}

TEST(CoForceApplier, ZeroForceStillWakesTheBody)
{
    Level level("zeroForce");
    phBody* b = level.body()->body();
    b->SetAwake(false);
    level.go("o")->getComponentOrWarn<CoForceApplier>("forceApplier")->think(1.0f / 60);
    EXPECT_TRUE(b->IsAwake());
    EXPECT_EQ(level.body()->getLinearVelocity().m[0], 0);
}
