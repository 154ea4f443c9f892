/*
 * Tests a revolute joint component that pins a wheel to a static post at (300, 300). Each test
 * loads the post, the wheel and a hinge object into a level, then reads the engine joint back. The
 * tests cover how properties and setters reach the joint, how a mirrored hinge flips limits and
 * motor speed, how the target-angle servo sets the motor, how the joint is rebuilt after its body
 * changes, and what is left once a body dies.
 */
#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "core/WoThinker.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "support/ErrorCapture.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A static post and a wheel turning on it. The wheel and the rider can be merged.
const char* kTemplates = R"(<gos>
  <go name="post">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-10, -10</entry><entry>10, -10</entry><entry>10, 10</entry><entry>-10, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/>
  </go>
  <go name="wheel">
    <placement/>
    <shapeSource><shape><circle><radius>20</radius></circle></shape></shapeSource>
    <body><mergeable>true</mergeable></body>
  </go>
  <go name="rider">
    <placement/>
    <shapeSource><shape><convexPoly><vertices>
      <entry>-10, -10</entry><entry>10, -10</entry><entry>10, 10</entry><entry>-10, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body><mergeable>true</mergeable></body>
  </go>
</gos>)";

std::string at(const std::string& name, const char* templ, const char* transform)
{
    return placedGo(name, std::string("/templs/rev/") + templ, transform);
}

// A hinge between the post and the wheel at (300, 300).
std::string hinge(const char* props, bool mirrored = false)
{
    // The hinge's own placement gives the pivot. The mirrored form adds an x-mirror to that
    // transform, which flips the joint's sense of rotation.
    return std::string("<go name=\"hinge\"><placement><transform><translate>300, 300</translate>") +
           (mirrored ? "<xmirror/>" : "") + "</transform></placement><revoluteJoint><body0>post</body0><body1>wheel</body1>" +
           props + "</revoluteJoint></go>";
}
} // namespace

class CoRevoluteJointTest : public ::testing::Test {
protected:
    CoRevoluteJointTest() { level.putTemplates("templs/rev/rev.xml", kTemplates); }
    CoRevoluteJoint* load(const char* props, bool mirrored = false, const std::string& more = "")
    {
        return loadInto(level, props, mirrored, more);
    }
    static CoRevoluteJoint* loadInto(PhysicalLevel& level, const char* props, bool mirrored = false, const std::string& more = "")
    {
        // This repeats the constructor's call because loadInto can be handed a level other than
        // the fixture's own, as the mirror cases do.
        level.putTemplates("templs/rev/rev.xml", kTemplates);
        // The post, the wheel and the hinge share one point, so the pivot sits at both bodies'
        // centres.
        level.load("<gos>" + at("post", "post", "<translate>300, 300</translate>") +
                   at("wheel", "wheel", "<translate>300, 300</translate>") + hinge(props, mirrored) + more + "</gos>");
        return level.go("hinge")->getComponentOrWarn<CoRevoluteJoint>("revoluteJoint");
    }
    void think() { level.env->m_woThinker->think(1.0f / 60); }
    void turnWheel(float angle)
    {
        // The translation is applied after the rotation, so the wheel turns about its own centre
        // and stays on the pivot.
        level.go("wheel")->getPlacement()->setTransform(makeTranslation({300, 300}) * makeRotation(angle));
    }

    PhysicalLevel level;
};

TEST_F(CoRevoluteJointTest, LimitsAndMotorFollowTheMirror)
{
    struct Case {
        bool mirrored;
        float lower, upper, engineSpeed;
    };
    // Mirroring swaps the limits and negates them, so -0.5..0.2 becomes -0.2..0.5. It also negates
    // the motor speed, so the property value 1 reaches the engine as 1 or -1.
    for (const Case& c : {Case{false, -0.5f, 0.2f, 2}, Case{true, -0.2f, 0.5f, -2}}) {
        PhysicalLevel own;
        CoRevoluteJoint* j = loadInto(own, "<enableLimit>true</enableLimit><lowerLimit>-0.5</lowerLimit><upperLimit>0.2</upperLimit>"
                                  "<enableMotor>true</enableMotor><motorSpeed>1</motorSpeed>",
                                  c.mirrored);
        ASSERT_TRUE(j->joint());
        EXPECT_TRUE(j->joint()->IsLimitEnabled());
        EXPECT_FLOAT_EQ(j->joint()->GetLowerLimit(), c.lower);
        EXPECT_FLOAT_EQ(j->joint()->GetUpperLimit(), c.upper);
        EXPECT_FLOAT_EQ(j->joint()->GetMotorSpeed(), c.engineSpeed / 2);
        j->setMotorSpeed(2);
        EXPECT_FLOAT_EQ(j->joint()->GetMotorSpeed(), c.engineSpeed);
        EXPECT_FLOAT_EQ(j->getMotorSpeed(), c.engineSpeed);
        // The stored speed keeps the unmirrored value that was set, while getMotorSpeed reports
        // the engine's signed value.
        EXPECT_FLOAT_EQ(j->storedMotorSpeed(), 2);
    }
}

TEST_F(CoRevoluteJointTest, TheServoTurnsTheShortWayAndClamps)
{
    CoRevoluteJoint* j = load("<enableMotor>true</enableMotor><maxMotorTorque>1000</maxMotorTorque>"
                              "<targetAngle>1</targetAngle><targetAngleGain>3</targetAngleGain>");
    // Off: the think changes nothing.
    think();
    // The servo has not been enabled yet and no motor speed was given, so the motor stays at 0.
    EXPECT_EQ(j->joint()->GetMotorSpeed(), 0);

    j->setEnableTargetAngle(true);
    struct Case {
        float target, angle, gain, max, speed;
    };
    // The servo sets speed = gain × shortest angle error, clamped to ±max unless max is 0. For
    // target 3 and angle -3 the error is 6, which wraps to 6 - 2π = -0.283. For target 0.5 with
    // gain 30 the speed is 15, which the max of 2 clamps to 2.
    for (const Case& c : {Case{1, 0, 3, 0, 3}, Case{3.0f, -3.0f, 1, 0, -0.2831853f}, Case{0.5f, 0, 30, 2, 2},
                          Case{-0.5f, 0, 30, 2, -2}, Case{0.5f, 0, 30, 0, 15}, Case{-0.5f, 0, 30, 0, -15}}) {
        turnWheel(c.angle);
        j->setTargetAngle(c.target);
        j->setTargetAngleGain(c.gain);
        j->setMaxTargetAngleSpeed(c.max);
        think();
        EXPECT_NEAR(j->joint()->GetMotorSpeed(), c.speed, 1e-4) << c.target << " " << c.angle;
    }

    // Left running, it brings the wheel to the target angle and holds it there.
    turnWheel(0);
    j->setTargetAngle(1);
    j->setTargetAngleGain(5);
    j->setMaxTargetAngleSpeed(4);
    level.run(180);
    EXPECT_NEAR(j->getJointAngle(), 1, 0.02);
}

TEST_F(CoRevoluteJointTest, TheMirroredServoStoresTheMirroredSpeed)
{
    CoRevoluteJoint* j = load("<targetAngle>1</targetAngle><targetAngleGain>3</targetAngleGain>"
                              "<enableTargetAngle>true</enableTargetAngle>",
                              true);
    think();
    EXPECT_FLOAT_EQ(j->joint()->GetMotorSpeed(), 3);
    // In a mirrored hinge the engine speed is 3 while the stored speed is -3, consistent with the
    // negation in the limits test.
    EXPECT_FLOAT_EQ(j->storedMotorSpeed(), -3);
}

TEST_F(CoRevoluteJointTest, AReplacedBodyGetsTheJointBackAtTheSamePointAndAngle)
{
    CoRevoluteJoint* j = load("<enableMotor>true</enableMotor><maxMotorTorque>500</maxMotorTorque><motorSpeed>2</motorSpeed>"
                              "<noBrake>true</noBrake>",
                              false, at("rider", "rider", "<translate>330, 300</translate>"));
    // A template's no-brake never reaches the joint; the setter does, while the joint lives.
    ASSERT_TRUE(j->joint());
    // The template asked for no-brake, yet the joint does not have it.
    EXPECT_FALSE(j->joint()->m_noBrake);
    j->setNoBrake(true);
    EXPECT_TRUE(j->joint()->m_noBrake);
    level.run(20);
    float angle = j->getJointAngle();
    EXPECT_GT(angle, 0.3f);
    Vec2 pivot = j->getAnchorA();

    // The wheel moves onto the rider's engine body (as a weld merge does): the joint is lost at
    // once, then remade before the next step.
    CoBody* wheel = level.body("wheel");
    wheel->moveToBody(level.body("rider")->body());
    // Moving the wheel to another engine body drops the joint at once, but getJointAngle still
    // returns the last angle it read.
    EXPECT_EQ(j->joint(), nullptr);
    EXPECT_FLOAT_EQ(j->getJointAngle(), angle);
    j->setNoBrake(true);
    // A zero-length update rebuilds the joint at the old anchor and angle. The motor settings come
    // back, but the no-brake flag set while there was no joint does not.
    level.env->woPhysical()->update(0);
    ASSERT_TRUE(j->joint());
    EXPECT_NEAR(j->getJointAngle(), angle, 1e-5);
    EXPECT_NEAR(j->getAnchorA().m[0], pivot.m[0], 1e-3);
    EXPECT_NEAR(j->getAnchorA().m[1], pivot.m[1], 1e-3);
    EXPECT_FALSE(j->joint()->m_noBrake);
    EXPECT_FLOAT_EQ(j->getMotorSpeed(), 2);
    // Only one joint exists in the world, so the dropped joint was not left behind next to the new
    // one.
    EXPECT_EQ(level.env->woPhysical()->m_world->GetJointCount(), 1);
}

TEST_F(CoRevoluteJointTest, KillingABodyKillsTheJoint)
{
    CoRevoluteJoint* j = load("<maxMotorTorque>5</maxMotorTorque><motorSpeed>1</motorSpeed><enableMotor>true</enableMotor>");
    EXPECT_FLOAT_EQ(j->getMaxMotorTorque(), 5);
    level.go("post")->kill();
    EXPECT_TRUE(level.go("hinge")->isDestroyed());
    EXPECT_EQ(j->joint(), nullptr);
    EXPECT_EQ(level.env->woPhysical()->m_world->GetJointCount(), 0);
    // With no joint, the getters report a stopped, disabled motor.
    EXPECT_EQ(j->getMotorSpeed(), 0);
    EXPECT_FALSE(j->getEnableMotor());
    j->setMotorSpeed(4);
    j->setMaxMotorTorque(9);
    // Without a joint, setMotorSpeed leaves the stored speed unchanged, while setMaxMotorTorque
    // still records its value.
    EXPECT_FLOAT_EQ(j->storedMotorSpeed(), 1);
    EXPECT_FLOAT_EQ(j->getMaxMotorTorque(), 9);
    // Running a pass after the kill confirms that stepping the level still works with the hinge
    // gone.
    level.run(1);
}
