/*
 * Checks the prismatic joint component between a static rail and a block that gravity does not
 * move. Both start at (300, 300), and the block's centre of mass is at (310, 310). Each Slider
 * builds a fresh level holding the joint on a third object, whose placement transform orients the
 * sliding axis. Slider also gives helpers to teleport the block and to run a single thinker tick.
 * The tests cover limits and motor converted to engine units, default and given anchors, the
 * translation servo, motion under stepping, and what each kind of kill removes.
 */
#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/CoPrismaticJoint.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

namespace {
// A static rail and a weightless sliding block whose centre of mass sits off its origin.
const char* kTemplates = R"(<gos>
  <go name="rail">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-10, -10</entry><entry>10, -10</entry><entry>10, 10</entry><entry>-10, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/>
  </go>
  <go name="block">
    <placement/>
    <shapeSource><shape><convexPoly><vertices>
      <entry>0, 0</entry><entry>20, 0</entry><entry>20, 20</entry><entry>0, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body><gravityEffected>false</gravityEffected></body>
  </go>
</gos>)";

// Both anchors at the block's centre of mass: the translation starts at 0.
const std::string kCentred = "<localAnchor0>10, 10</localAnchor0><localAnchor1>10, 10</localAnchor1>";

// Each Slider owns its level, so cases never share bodies or joints.
struct Slider {
    PhysicalLevel level;
    CoPrismaticJoint* joint = nullptr;

    // The joint's placement transform is given as template elements.
    explicit Slider(const std::string& props, const std::string& transform = "<translate>300, 300</translate>")
    {
        level.putTemplates("templs/pri/pri.xml", kTemplates);
        level.load("<gos>"
                   "<go name=\"rail\" templs=\"/templs/pri/rail\"><placement><transform><translate>300, 300</translate></transform></placement></go>"
                   "<go name=\"block\" templs=\"/templs/pri/block\"><placement><transform><translate>300, 300</translate></transform></placement></go>"
                   "<go name=\"slide\"><placement><transform>" + transform + "</transform></placement>"
                   "<prismaticJoint><body0>rail</body0><body1>block</body1>" + props + "</prismaticJoint></go></gos>");
        // Points into this Slider's level; it is valid only while the Slider lives.
        joint = level.go("slide")->getComponentOrWarn<CoPrismaticJoint>("prismaticJoint");
    }
    // Moving the placement moves the engine body at once, so the joint translation can be read
    // without a step.
    void moveBlock(float x, float y) { level.go("block")->getPlacement()->setTransform(makeTranslation({x, y})); }
    // Runs only the thinker, for one 1/60 s tick; the engine is not stepped.
    void think() { level.env->m_woThinker->think(1.0f / 60); }
};
} // namespace

TEST(CoPrismaticJoint, CreationCarriesLimitsMotorAndAUnitAxis)
{
    // A scaled or rotated placement still slides one engine unit per 40 design units.
    struct Case {
        const char* transform;
        float dx, dy;
    };
    // With no rotation, the axis runs along y, so 40 design units down is one engine unit. The
    // scale of 2, 3 leaves the axis unit length. A quarter turn points the axis along -x.
    for (const Case& c : {Case{"<translate>300, 300</translate>", 0, 40},
                          Case{"<translate>300, 300</translate><scale>2, 3</scale>", 0, 40},
                          Case{"<translate>300, 300</translate><rotate>1.5707963</rotate><scale>0.5, 0.5</scale>", -40, 0}}) {
        Slider s("<enableLimit>true</enableLimit><lowerLimit>-40</lowerLimit><upperLimit>80</upperLimit>"
                 "<enableMotor>true</enableMotor><motorSpeed>1</motorSpeed><maxMotorForce>7</maxMotorForce>",
                 c.transform);
        phPrismaticJoint* j = s.joint->joint();
        ASSERT_TRUE(j) << c.transform;
        EXPECT_TRUE(j->IsLimitEnabled());
        // -40 and 80 design units become -1 and 2 engine units. The motor speed of 1 passes
        // through unchanged.
        EXPECT_FLOAT_EQ(j->GetLowerLimit(), -1);
        EXPECT_FLOAT_EQ(j->GetUpperLimit(), 2);
        EXPECT_TRUE(j->IsMotorEnabled());
        EXPECT_FLOAT_EQ(j->GetMotorSpeed(), 1);
        EXPECT_EQ(j->GetUserData(), s.level.go("slide"));
        float before = j->GetJointTranslation();
        s.moveBlock(300 + c.dx, 300 + c.dy);
        // The difference is compared because the translation does not start at 0 here. The default
        // anchors are the two centres of mass, which are 10 units apart along the axis, giving
        // 0.25 before the move.
        EXPECT_NEAR(j->GetJointTranslation() - before, 1, 1e-4) << c.transform;
    }
}

TEST(CoPrismaticJoint, AnchorsAreCentresOfMassUnlessGiven)
{
    struct Case {
        const char* props;
        float ax, ay, bx, by;
    };
    // The rail's centre is its origin (300, 300); the block's is (310, 310), its origin (300, 300).
    for (const Case& c : {Case{"", 300, 300, 310, 310}, Case{"<localAnchor0>4, 8</localAnchor0>", 304, 308, 300, 300},
                          Case{"<localAnchor0>4, 8</localAnchor0><localAnchor1>2, 2</localAnchor1>", 304, 308, 302, 302}}) {
        Slider s(c.props, "<translate>900, 900</translate>");
        phPrismaticJoint* j = s.joint->joint();
        ASSERT_TRUE(j);
        // Converts engine units back to design units.
        EXPECT_NEAR(j->GetAnchorA().x * 40, c.ax, 1e-3) << c.props;
        EXPECT_NEAR(j->GetAnchorA().y * 40, c.ay, 1e-3) << c.props;
        EXPECT_NEAR(j->GetAnchorB().x * 40, c.bx, 1e-3) << c.props;
        EXPECT_NEAR(j->GetAnchorB().y * 40, c.by, 1e-3) << c.props;
    }
}

TEST(CoPrismaticJoint, TheServoClampsTheErrorAndIgnoresTheGain)
{
    Slider s(kCentred + "<targetTranslation>100</targetTranslation><targetTranslationGain>9</targetTranslationGain>"
             "<enableTargetTranslation>true</enableTargetTranslation><motorSpeed>3</motorSpeed>");
    struct Case {
        float target, max, gain, speed;
    };
    // Both anchors are centred, so the error equals the target. The motor speed is the error
    // clamped to the maximum speed, converted to engine units: 30 / 40 = 0.75, 100 / 40 = 2.5, a
    // maximum of 0 gives 0, and -30 / 40 = -0.75. The gain varies across the cases without
    // changing the result.
    for (const Case& c : {Case{100, 30, 9, 0.75f}, Case{100, 200, 0, 2.5f}, Case{100, 0, 5, 0}, Case{-100, 30, 1, -0.75f}}) {
        s.joint->setTargetTranslation(c.target);
        s.joint->setMaxTargetTranslationSpeed(c.max);
        s.joint->setTargetTranslationGain(c.gain);
        s.think();
        EXPECT_FLOAT_EQ(s.joint->joint()->GetMotorSpeed(), c.speed) << c.target << " " << c.max;
    }
    // The servo writes only the engine motor speed; the component's own motor speed property stays
    // 3.
    EXPECT_FLOAT_EQ(s.joint->motorSpeed(), 3);
    // The flag is read once: clearing it later leaves the servo running.
    s.joint->setEnableTargetTranslation(false);
    s.joint->setTargetTranslation(100);
    s.joint->setMaxTargetTranslationSpeed(200);
    s.think();
    // 100 clamped to 200 is 100, which is 2.5 engine units, so the servo is still running.
    EXPECT_FLOAT_EQ(s.joint->joint()->GetMotorSpeed(), 2.5f);

    // Set only after start: no servo.
    Slider late(kCentred + "<maxTargetTranslationSpeed>30</maxTargetTranslationSpeed><targetTranslation>100</targetTranslation>");
    late.joint->setEnableTargetTranslation(true);
    late.think();
    // The enable flag was false at start, so turning it on later leaves the motor at 0.
    EXPECT_EQ(late.joint->joint()->GetMotorSpeed(), 0);
}

TEST(CoPrismaticJoint, MotorServoLimitAndRotationOnlyMoveTheBlock)
{
    // The motor pushes the block down (y grows downward) at 1 engine unit per second until the
    // limit at 80 design units stops it.
    {
        Slider s(kCentred + "<enableMotor>true</enableMotor><motorSpeed>1</motorSpeed><maxMotorForce>1000</maxMotorForce>"
                 "<enableLimit>true</enableLimit><upperLimit>80</upperLimit>");
        s.level.run(30);
        // At one engine unit per second, 30 frames give 0.5. The block does not drift off the axis
        // in x.
        EXPECT_NEAR(s.joint->joint()->GetJointTranslation(), 0.5f, 0.05f);
        EXPECT_NEAR(goPosition(s.level.go("block")).m[0], 300, 0.5f);
        s.level.run(120);
        // Without the limit the motor would reach 2.5 after 150 frames; the upper limit of 80
        // design units holds it at 2.
        EXPECT_NEAR(s.joint->joint()->GetJointTranslation(), 2, 0.05f);
    }
    // The servo closes the error at its own size per second, so it settles within a few seconds.
    {
        Slider s(kCentred + "<enableMotor>true</enableMotor><maxMotorForce>1000</maxMotorForce><targetTranslation>-60</targetTranslation>"
                 "<maxTargetTranslationSpeed>100</maxTargetTranslationSpeed><enableTargetTranslation>true</enableTargetTranslation>");
        s.level.run(360);
        EXPECT_NEAR(s.joint->joint()->GetJointTranslation() * 40, -60, 1);
        // The target of -60 moves the block's origin from y 300 to 240.
        EXPECT_NEAR(goPosition(s.level.go("block")).m[1], 240, 1);
    }
    // Rotation only: the block drifts sideways freely but keeps its angle; the translation stays 0.
    {
        Slider s(kCentred + "<rotationOnly>true</rotationOnly>");
        CoBody* block = s.level.body("block");
        block->setLinearVelocity(120, 60);
        block->setAngularVelocity(3);
        s.level.run(30);
        // At 120 design units per second, 30 frames carry the block 60 units, from x 300 to 360.
        EXPECT_NEAR(goPosition(s.level.go("block")).m[0], 360, 2);
        EXPECT_NEAR(block->body()->GetAngle(), 0, 1e-3);
        // In this mode the joint reports a translation of exactly 0, even while the block moves.
        EXPECT_EQ(s.joint->joint()->GetJointTranslation(), 0);
    }
}

TEST(CoPrismaticJoint, ABodyKilledTakesTheJointWithIt)
{
    Slider s("");
    ASSERT_TRUE(s.joint->joint());
    s.level.go("block")->kill();
    // Killing either body kills the joint's object and removes the engine joint; the extra step
    // then runs without it.
    EXPECT_TRUE(s.level.go("slide")->isDestroyed());
    EXPECT_EQ(s.level.env->woPhysical()->m_world->GetJointCount(), 0);
    s.level.run(1);

    Slider own("");
    own.level.go("slide")->kill();
    // Killing the joint's own object clears its joint and leaves both bodies alive.
    EXPECT_EQ(own.joint->joint(), nullptr);
    EXPECT_EQ(own.level.env->woPhysical()->m_world->GetJointCount(), 0);
    EXPECT_FALSE(own.level.go("block")->isDestroyed());
}
