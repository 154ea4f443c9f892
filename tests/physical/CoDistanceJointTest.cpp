#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/CoDistanceJoint.h"
#include "support/ErrorCapture.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// No gravity; nothing collides. "post" is static, "bob" and "piece" are dynamic, "piece" can be
// merged by a weld.
const char* kTemplates = R"(<gos>
  <go name="settings"><woPhysicalSettings><gravity>0, 0</gravity></woPhysicalSettings></go>
  <go name="post">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-10, -10</entry><entry>10, -10</entry><entry>10, 10</entry><entry>-10, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/>
  </go>
  <go name="bob">
    <placement/>
    <shapeSource><density>1</density><shape><circle><radius>10</radius></circle></shape></shapeSource>
    <body/>
  </go>
  <go name="piece">
    <placement/>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body><mergeable>true</mergeable></body>
  </go>
</gos>)";

std::string at(const std::string& name, const char* templ, float x, float y, const std::string& body = "")
{
    return placedGo(name, std::string("/templs/dj/") + templ, translate(x, y), body);
}

std::string joint(const std::string& name, const std::string& a, const std::string& b, float x, float y,
                  const std::string& props = "")
{
    return jointGo(name, "distanceJoint", a, b, x, y, props);
}

std::string weld(const std::string& name, const std::string& a, const std::string& b, float x, float y)
{
    return jointGo(name, "weldJoint", a, b, x, y);
}
} // namespace

class CoDistanceJointTest : public ::testing::Test {
protected:
    CoDistanceJointTest() { level.putTemplates("templs/dj/dj.xml", kTemplates); }
    void load(const std::string& gos) { level.load("<gos>" + at("settings", "settings", 0, 0) + gos + "</gos>"); }
    CoDistanceJoint* dj(const std::string& name) { return level.go(name)->getComponentOrWarn<CoDistanceJoint>("distanceJoint"); }
    CoBody* body(const std::string& name) { return level.body(name); }
    phWorld* world() { return level.world(); }

    PhysicalLevel level;
};

TEST_F(CoDistanceJointTest, BothAnchorsAreTheJointOriginAndTheRestLengthIsZero)
{
    load(at("a", "bob", 300, 250) + at("b", "bob", 520, 340) +
         joint("j", "a", "b", 400, 300, "<frequency>4</frequency><damping>0.5</damping>"));
    phDistanceJoint* j = dj("j")->joint();
    ASSERT_TRUE(j);
    EXPECT_EQ(j->GetBodyA(), body("a")->body());
    EXPECT_EQ(j->GetBodyB(), body("b")->body());
    for (phVec2 anchor : {j->GetAnchorA(), j->GetAnchorB()}) {
        EXPECT_NEAR(anchor.x, 10, 1e-5);
        EXPECT_NEAR(anchor.y, 7.5, 1e-5);
    }
    EXPECT_EQ(j->GetLength(), 0);
    EXPECT_EQ(j->GetFrequency(), 4);
    EXPECT_EQ(j->GetDampingRatio(), 0.5f);
    EXPECT_EQ(j->GetUserData(), level.go("j"));
    // Read only at start.
    dj("j")->setFrequency(9);
    EXPECT_EQ(j->GetFrequency(), 4);

    // "frequency" 0 makes it rigid.
    load(at("a", "bob", 300, 300) + at("b", "bob", 400, 300) + joint("j", "a", "b", 350, 300));
    ASSERT_TRUE(dj("j")->joint());
    EXPECT_EQ(dj("j")->joint()->GetFrequency(), 0);
    EXPECT_EQ(dj("j")->joint()->GetLength(), 0);
}

TEST_F(CoDistanceJointTest, ASpringOscillatesAtItsFrequency)
{
    // The bob leaves the post's anchor at speed; with no damping it swings through it.
    load(at("post", "post", 300, 300) + at("bob", "bob", 300, 300, "<body><linearVel>600, 0</linearVel></body>") +
         joint("spring", "post", "bob", 300, 300, "<frequency>2</frequency>"));
    ASSERT_TRUE(dj("spring")->joint());
    std::vector<float> upCrossings;
    float prev = 0;
    const float dt = 1.0f / 60;
    for (int i = 1; i <= 360; ++i) {
        level.run(1, dt);
        float x = body("bob")->body()->GetPosition().x * designPerEngineUnit - 300;
        if (prev < 0 && x >= 0)
            upCrossings.push_back((i - 1 + prev / (prev - x)) * dt);
        prev = x;
    }
    ASSERT_GE(upCrossings.size(), 10u);
    float period = (upCrossings.back() - upCrossings.front()) / float(upCrossings.size() - 1);
    EXPECT_NEAR(1 / period, 2.0f, 2.0f * 0.05f);
}

TEST_F(CoDistanceJointTest, KillsDestroyTheEngineJointOnce)
{
    // Killing the joint's object while both bodies live destroys the engine joint.
    load(at("a", "bob", 300, 300) + at("b", "bob", 400, 300) + joint("j", "a", "b", 350, 300));
    EXPECT_EQ(world()->GetJointCount(), 1);
    level.go("j")->kill();
    EXPECT_EQ(world()->GetJointCount(), 0);
    EXPECT_EQ(dj("j")->joint(), nullptr);

    // Killing a body takes the engine joint with its engine body; the joint's object lives on and
    // its own kill destroys nothing.
    load(at("a", "bob", 300, 300) + at("b", "bob", 400, 300) + joint("j", "a", "b", 350, 300) +
         at("c", "bob", 500, 300) + at("d", "bob", 600, 300) + joint("other", "c", "d", 550, 300));
    level.go("a")->kill();
    EXPECT_FALSE(level.go("j")->isDestroyed());
    EXPECT_EQ(dj("j")->joint(), nullptr);
    EXPECT_EQ(world()->GetJointCount(), 1);
    level.go("j")->kill();
    EXPECT_EQ(world()->GetJointCount(), 1);
    level.run(2);

    // An empty body name: no joint, nothing at kill.
    load(at("a", "bob", 300, 300) + "<go name=\"j\"><placement/><distanceJoint><body1>a</body1></distanceJoint></go>");
    EXPECT_EQ(world()->GetJointCount(), 0);
    level.go("j")->kill();
}

TEST_F(CoDistanceJointTest, AWeldMergeUnderABodyLeavesNoJointToDestroyTwice)
{
    // "loose" ties m1 to the box, "kept" ties m2 to it; the weld then moves m1 onto m2's engine
    // body, and m1's old engine body goes with the joint on it. "kept" stays on m2's body.
    load(at("m1", "piece", 300, 200) + at("m2", "piece", 260, 200) + at("box", "bob", 400, 200) +
         joint("loose", "m1", "box", 350, 200) + joint("kept", "m2", "box", 330, 200) + weld("w", "m1", "m2", 280, 200));
    ASSERT_EQ(body("m1")->body(), body("m2")->body());
    EXPECT_EQ(world()->GetJointCount(), 1);
    EXPECT_EQ(dj("loose")->joint(), nullptr);
    ASSERT_TRUE(dj("kept")->joint());
    level.run(10);

    // Both bodies still have engine bodies; only the live joint is destroyed.
    level.go("loose")->kill();
    EXPECT_EQ(world()->GetJointCount(), 1);
    level.go("kept")->kill();
    EXPECT_EQ(world()->GetJointCount(), 0);
    level.run(2);
}
