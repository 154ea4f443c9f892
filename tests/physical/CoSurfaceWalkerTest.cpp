#include "PhysicalLevel.h"

#include "physical/CoBody.h"
#include "physical/CoSurfaceWalker.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
// Solid blocks and walkers; "zone" only overlaps walkers. Gravity is the default 200 downward.
const char* kTemplates = R"(<gos>
  <go name="settings"><woPhysicalSettings>
    <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
  </woPhysicalSettings></go>
  <go name="block">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-1000, -50</entry><entry>1000, -50</entry><entry>1000, 50</entry><entry>-1000, 50</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>groundPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="zone">
    <placement/>
    <shapeSource><density>0</density><shape><circle><radius>100</radius></circle></shape></shapeSource>
    <body>
      <collideBelong><entry>sensor</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="walker">
    <placement/>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry><entry>sensor</entry></collideWith>
    </body>
  </go>
</gos>)";

std::string at(const std::string& name, const char* templ, float x, float y, const std::string& extra = "",
               float angle = 0)
{
    return placedGo(name, std::string("/templs/sw/") + templ,
                    translate(x, y) + "<rotate>" + std::to_string(angle) + "</rotate>", extra);
}

std::string walker(float x, float y, const std::string& props)
{
    return at("walker", "walker", x, y, "<surfaceWalker>" + props + "</surfaceWalker>");
}
} // namespace

class CoSurfaceWalkerTest : public ::testing::Test {
protected:
    CoSurfaceWalkerTest() { level.putTemplates("templs/sw/sw.xml", kTemplates); }
    // The floor's top is at y 450 (a walker standing on it is at y 430).
    CoSurfaceWalker* load(const std::string& gos, const std::string& settings = "")
    {
        level.load("<gos>" + at("settings", "settings", 0, 0, settings) + gos + "</gos>");
        return level.go("walker")->getComponentOrWarn<CoSurfaceWalker>("surfaceWalker");
    }
    phBody* body() { return level.body("walker")->body(); }
    float vx() { return body()->GetLinearVelocity().x * designPerEngineUnit; }
    float vy() { return body()->GetLinearVelocity().y * designPerEngineUnit; }
    // The walker's touching contact with the named object.
    phContact* contactWith(const std::string& name)
    {
        for (phContactEdge* e = body()->GetContactList(); e; e = e->next)
            if (e->contact->IsTouching() && (e->contact->GetFixtureA()->GetUserData() == level.go(name) ||
                                             e->contact->GetFixtureB()->GetUserData() == level.go(name)))
                return e->contact;
        return nullptr;
    }

    PhysicalLevel level;
};

TEST_F(CoSurfaceWalkerTest, WalksAtItsTargetSpeedOnLevelGround)
{
    for (float target : {150.0f, -150.0f}) {
        SCOPED_TRACE(target);
        CoSurfaceWalker* w = load(at("floor", "block", 0, 500) +
                                  walker(0, 430, "<targetWalkVel>" + std::to_string(target) + "</targetWalkVel>"));
        EXPECT_FALSE(w->onGround());
        // No rotation: the start takes the inertia away.
        EXPECT_EQ(body()->GetInertia(), 0);
        level.run(90);
        EXPECT_TRUE(w->onGround());
        EXPECT_NEAR(vx(), target, 2);
        EXPECT_NEAR(body()->GetAngle(), 0, 1e-4);
        phContact* c = contactWith("floor");
        ASSERT_TRUE(c);
        EXPECT_FLOAT_EQ(c->GetTangentSpeed(), -target * 0.025f);
        EXPECT_FLOAT_EQ(c->GetFriction(), 0.75f);
    }

    // Target 0: friction holds it; disabled: contacts keep what the contact update gave them.
    CoSurfaceWalker* w = load(at("floor", "block", 0, 500) +
                              walker(0, 430, "<groundFriction>0.9</groundFriction>"));
    level.run(20);
    body()->SetLinearVelocity(phVec2(2, 0));
    level.run(30);
    EXPECT_NEAR(vx(), 0, 0.5);
    EXPECT_FLOAT_EQ(contactWith("floor")->GetFriction(), 0.9f);
    w->setEnabled(false);
    w->setOnGround(true);
    level.run(3);
    EXPECT_TRUE(w->onGround());
    EXPECT_FLOAT_EQ(contactWith("floor")->GetTangentSpeed(), 0);
    EXPECT_FLOAT_EQ(contactWith("floor")->GetFriction(), 0.5f);
}

TEST_F(CoSurfaceWalkerTest, SlidesOnWalls)
{
    // A wall to the right (its left face at x 50); the walker pushes into it in the air and,
    // with no friction on the wall, falls freely.
    CoSurfaceWalker* w = load(at("wall", "block", 100, 0, "", 1.5707964f) +
                              walker(29, 0, "<targetWalkVel>300</targetWalkVel>"));
    level.run(30);
    EXPECT_FALSE(w->onGround());
    phContact* c = contactWith("wall");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetFriction(), 0);
    EXPECT_NEAR(vy(), 200 * 30 / 60.0f, 5);
    EXPECT_NEAR(vx(), 0, 1);

    // On the ground against the same wall: the floor is ground, the wall is not.
    w = load(at("floor", "block", 0, 500) + at("wall", "block", 100, 0, "", 1.5707964f) +
             walker(29, 430, "<targetWalkVel>300</targetWalkVel>"));
    level.run(30);
    EXPECT_TRUE(w->onGround());
    ASSERT_TRUE(contactWith("wall"));
    EXPECT_EQ(contactWith("wall")->GetFriction(), 0);
    EXPECT_FLOAT_EQ(contactWith("floor")->GetFriction(), 0.75f);
}

TEST_F(CoSurfaceWalkerTest, SteersInTheAirByAtMostItsAirAccelerationPerStep)
{
    // No gravity; the walker sits in an overlap-only zone, whose contact has no points and is
    // not ground.
    CoSurfaceWalker* w = load(at("zone", "zone", 0, 0) + walker(0, 0, "<targetWalkVel>300</targetWalkVel>"),
                              "<woPhysicalSettings><gravity>0, 0</gravity></woPhysicalSettings>");
    for (float expected : {100.0f, 200.0f, 300.0f, 300.0f}) {
        level.run(1);
        EXPECT_NEAR(vx(), expected, 1e-3);
    }
    phContact* c = contactWith("zone");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetManifold()->pointCount, 0);
    EXPECT_FALSE(w->onGround());
    EXPECT_EQ(c->GetFriction(), 0.5f);

    w->setTargetWalkVel(-300);
    w->setAirAccel(50);
    level.run(2);
    EXPECT_NEAR(vx(), 200, 1e-3);
}

TEST_F(CoSurfaceWalkerTest, JumpRisesByTheHeight)
{
    CoSurfaceWalker* w = load(walker(0, 0, ""));
    body()->SetLinearVelocity(phVec2(1, 0));
    w->jump(100);
    // Under 200 units per second squared: v = sqrt(2 g h).
    EXPECT_NEAR(vy(), -200, 1e-3);
    EXPECT_NEAR(vx(), 40, 1e-4);
    // A negative height has no rise: the velocity stays.
    w->jump(-100);
    EXPECT_NEAR(vy(), -200, 1e-3);
}
