#include "Dynamics/Joints/phDistanceJoint.h"
#include "Dynamics/Joints/phFrictionJoint.h"
#include "Dynamics/Joints/phGearJoint.h"
#include "Dynamics/Joints/phLineJoint.h"
#include "Dynamics/Joints/phMouseJoint.h"
#include "Dynamics/Joints/phPrismaticJoint.h"
#include "Dynamics/Joints/phPulleyJoint.h"
#include "Dynamics/Joints/phRevoluteJoint.h"
#include "phWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
const float32 dt = 1.0f / 60.0f;
const float32 degree = ph_pi / 180.0f;

bool phAllBodiesFinite(const phWorld& world)
{
	for (const phBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
	{
		if (!b->GetPosition().IsValid() || !phIsValid(b->GetAngle()) || !b->GetLinearVelocity().IsValid() ||
			!phIsValid(b->GetAngularVelocity()))
		{
			return false;
		}
	}
	return true;
}

TEST(phFurtherJoints, FactoryMakesAndFreesEveryKind)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	phBody* a = phAddCircle(world, ph_dynamicBody, phVec2(-1.0f, 0.0f), 0.5f);
	phBody* b = phAddCircle(world, ph_dynamicBody, phVec2(1.0f, 0.0f), 0.5f);

	phRevoluteJointDef rd;
	rd.Initialize(ground, a, a->GetPosition());
	phJoint* revolute = world.CreateJoint(&rd);
	phPrismaticJointDef pd;
	pd.Initialize(ground, b, b->GetPosition(), phVec2(1.0f, 0.0f));
	phJoint* prismatic = world.CreateJoint(&pd);

	phLineJointDef line;
	line.Initialize(a, b, phVec2(0.0f, 0.0f), phVec2(0.0f, 1.0f));
	phPulleyJointDef pulley;
	pulley.bodyA = a;
	pulley.bodyB = b;
	phFrictionJointDef friction;
	friction.Initialize(a, b, phVec2(0.0f, 0.0f));
	phGearJointDef gear;
	gear.bodyA = a;
	gear.bodyB = b;
	gear.joint1 = revolute;
	gear.joint2 = prismatic;
	phMouseJointDef mouse;
	mouse.bodyA = ground;
	mouse.bodyB = b;
	mouse.target = b->GetPosition();

	const phJointDef* defs[] = { &line, &pulley, &friction, &gear, &mouse };
	const phJointType types[] = { e_lineJoint, e_pulleyJoint, e_frictionJoint, e_gearJoint, e_mouseJoint };
	phJoint* joints[5];
	for (int i = 0; i < 5; ++i)
	{
		joints[i] = world.CreateJoint(defs[i]);
		ASSERT_NE(joints[i], nullptr) << types[i];
		EXPECT_EQ(joints[i]->GetType(), types[i]);
	}
	// The gear hangs on the moving bodies of the joints it couples.
	EXPECT_EQ(joints[3]->GetBodyA(), a);
	EXPECT_EQ(joints[3]->GetBodyB(), b);
	EXPECT_EQ(world.GetJointCount(), 7);

	world.Step(dt, 10, 10);
	EXPECT_TRUE(phAllBodiesFinite(world));

	// Gear first: it reads the joints it couples.
	for (int i = 4; i >= 0; --i)
	{
		world.DestroyJoint(joints[i]);
	}
	EXPECT_EQ(world.GetJointCount(), 2);
}

TEST(phFurtherJoints, GearNeedsTwoRevoluteOrPrismaticJoints)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	phBody* a = phAddCircle(world, ph_dynamicBody, phVec2(-1.0f, 0.0f), 0.5f);
	phBody* b = phAddCircle(world, ph_dynamicBody, phVec2(1.0f, 0.0f), 0.5f);
	phRevoluteJointDef rd;
	rd.Initialize(ground, a, a->GetPosition());
	phJoint* revolute = world.CreateJoint(&rd);
	phDistanceJointDef dd;
	dd.Initialize(ground, b, phVec2(0.0f, 0.0f), b->GetPosition());
	phJoint* distance = world.CreateJoint(&dd);

	struct Case
	{
		phJoint* joint1;
		phJoint* joint2;
	};
	const Case cases[] = {
		{ nullptr, revolute },
		{ revolute, nullptr },
		{ revolute, distance },
		{ distance, revolute },
	};
	for (const Case& c : cases)
	{
		phGearJointDef gear;
		gear.bodyA = a;
		gear.bodyB = b;
		gear.joint1 = c.joint1;
		gear.joint2 = c.joint2;
		EXPECT_EQ(world.CreateJoint(&gear), nullptr);
	}
	EXPECT_EQ(world.GetJointCount(), 2);
}

TEST(phLineJoint, MovesOnlyAlongItsAxis)
{
	struct Case
	{
		bool enableMotor;
		float32 motorSpeed;
		float32 lower, upper;
		float32 expected;
	};
	const Case cases[] = {
		// Gravity slides it down the axis onto the lower limit.
		{ false, 0.0f, -2.0f, 1.0f, -2.0f },
		// The motor drives it up the axis onto the upper limit.
		{ true, 1.0f, -2.0f, 1.0f, 1.0f },
		// Limits closer than two linear slops hold the translation and skip the motor.
		{ true, 3.0f, 0.0f, 0.005f, 0.0f },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, -10.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f, 0.25f);
		phVec2 axis(std::cos(30.0f * degree), std::sin(30.0f * degree));
		phVec2 perp(-axis.y, axis.x);
		phLineJointDef jd;
		// Off the centre of mass, so gravity swings the box about the anchor.
		jd.Initialize(ground, box, phVec2(0.3f, 0.0f), axis);
		jd.enableLimit = true;
		jd.lowerTranslation = c.lower;
		jd.upperTranslation = c.upper;
		jd.enableMotor = c.enableMotor;
		jd.motorSpeed = c.motorSpeed;
		jd.maxMotorForce = 100.0f;
		phLineJoint* joint = static_cast<phLineJoint*>(world.CreateJoint(&jd));
		ASSERT_NE(joint, nullptr);

		float32 worstOffAxis = 0.0f;
		float32 largestTurn = 0.0f;
		for (int i = 0; i < 240; ++i)
		{
			world.Step(dt, 20, 20);
			phVec2 d = joint->GetAnchorB() - joint->GetAnchorA();
			worstOffAxis = std::max(worstOffAxis, phAbs(phDot(perp, d)));
			largestTurn = std::max(largestTurn, phAbs(box->GetAngle()));
			if (c.enableMotor && c.upper - c.lower > 0.01f && i == 29)
			{
				// Half a second at the motor's speed.
				EXPECT_NEAR(joint->GetJointTranslation(), 0.5f * c.motorSpeed, 0.02f);
			}
		}
		EXPECT_LT(worstOffAxis, 0.01f) << c.motorSpeed;
		EXPECT_NEAR(joint->GetJointTranslation(), c.expected, 0.01f) << c.motorSpeed;
		// Unlike a slider, the body is free to turn about the anchor.
		EXPECT_GT(largestTurn, 0.2f) << c.motorSpeed;
		EXPECT_FLOAT_EQ(joint->GetReactionTorque(60.0f), 0.0f);
	}
}

// Two circles hanging from the ground anchors (-2, 10) and (2, 10) at rope lengths 5 and 4.
struct phPulleyScene
{
	explicit phPulleyScene(phVec2 gravity, float32 densityB, float32 ratio = 2.0f)
		: world(gravity, false, false)
	{
		a = phAddCircle(world, ph_dynamicBody, phVec2(-2.0f, 5.0f), 0.5f, 1.0f);
		b = phAddCircle(world, ph_dynamicBody, phVec2(2.0f, 6.0f), 0.5f, densityB);
		def.bodyA = a;
		def.bodyB = b;
		def.groundAnchorA = phVec2(-2.0f, 10.0f);
		def.groundAnchorB = phVec2(2.0f, 10.0f);
		def.localAnchorA.SetZero();
		def.localAnchorB.SetZero();
		def.lengthA = 5.0f;
		def.lengthB = 4.0f;
		def.ratio = ratio;
		float32 constant = def.lengthA + ratio * def.lengthB;
		def.maxLengthA = constant - ratio * ph_minPulleyLength;
		def.maxLengthB = (constant - ph_minPulleyLength) / ratio;
	}

	phPulleyJoint* Create() { return static_cast<phPulleyJoint*>(world.CreateJoint(&def)); }

	phWorld world;
	phBody* a;
	phBody* b;
	phPulleyJointDef def;
};

TEST(phPulleyJoint, KeepsTheLengthSum)
{
	// Body B weighs three times body A, so at ratio 2 it sinks and hauls A up twice as fast.
	phPulleyScene scene(phVec2(0.0f, -10.0f), 3.0f);
	phPulleyJoint* joint = scene.Create();
	ASSERT_NE(joint, nullptr);
	EXPECT_FLOAT_EQ(joint->GetRatio(), 2.0f);
	EXPECT_NEAR(joint->GetLength1(), 5.0f, 1e-5f);
	EXPECT_NEAR(joint->GetLength2(), 4.0f, 1e-5f);

	// With vA = -2 vB: mA (g + aA) = T and mB (g - aA / 2) = 2 T.
	const float32 g = 10.0f;
	const float32 mA = scene.a->GetMass();
	const float32 mB = scene.b->GetMass();
	const float32 accelA = g * (mB - 2.0f * mA) / (2.0f * mA + 0.5f * mB);
	const float32 tension = mA * (g + accelA);

	const float32 constant = 13.0f;
	float32 worst = 0.0f;
	for (int i = 1; i <= 80; ++i)
	{
		scene.world.Step(dt, 10, 10);
		worst = std::max(worst, phAbs(joint->GetLength1() + 2.0f * joint->GetLength2() - constant));
	}
	EXPECT_LT(worst, 0.01f);
	EXPECT_GT(joint->GetLength2(), 5.2f);
	EXPECT_NEAR(scene.a->GetLinearVelocity().y, accelA * 80.0f * dt, 0.01f);
	EXPECT_NEAR(scene.b->GetLinearVelocity().y, -0.5f * accelA * 80.0f * dt, 0.01f);
	// The reaction points along B's rope, away from its ground anchor.
	phVec2 force = joint->GetReactionForce(1.0f / dt);
	EXPECT_NEAR(force.x, 0.0f, 1e-4f);
	EXPECT_NEAR(force.y, -tension, 0.01f * tension);

	// B's rope stops at its own maximum length; A flies on up on the slack rope and is caught
	// again, and the sum never stretches past the constant by more than one step's travel.
	float32 longestB = 0.0f;
	float32 worstOver = 0.0f;
	for (int i = 0; i < 160; ++i)
	{
		scene.world.Step(dt, 10, 10);
		longestB = std::max(longestB, joint->GetLength2());
		worstOver = std::max(worstOver, joint->GetLength1() + 2.0f * joint->GetLength2() - constant);
	}
	EXPECT_LT(longestB, scene.def.maxLengthB + 0.03f);
	EXPECT_LT(worstOver, 0.1f);
	EXPECT_LT(joint->GetLength1() + 2.0f * joint->GetLength2() - constant, 0.01f);
}

TEST(phPulleyJoint, RopePullsButNeverPushes)
{
	struct Case
	{
		float32 speedA;
		bool pullsB;
	};
	const Case cases[] = {
		// A rising slackens its rope: B is left alone.
		{ 3.0f, false },
		// A sinking hauls B up at twice the speed (ratio 2) of its own descent share.
		{ -3.0f, true },
	};
	for (const Case& c : cases)
	{
		phPulleyScene scene(phVec2(0.0f, 0.0f), 1.0f);
		phPulleyJoint* joint = scene.Create();
		scene.a->SetLinearVelocity(phVec2(0.0f, c.speedA));
		for (int i = 0; i < 20; ++i)
		{
			scene.world.Step(dt, 10, 10);
		}
		float32 sum = joint->GetLength1() + 2.0f * joint->GetLength2();
		if (c.pullsB)
		{
			EXPECT_GT(scene.b->GetLinearVelocity().y, 0.1f);
			EXPECT_NEAR(sum, 13.0f, 0.01f);
		}
		else
		{
			EXPECT_EQ(scene.b->GetLinearVelocity().y, 0.0f);
			EXPECT_NEAR(scene.a->GetLinearVelocity().y, c.speedA, 1e-4f);
			EXPECT_LT(sum, 13.0f - 0.5f);
		}
	}
}

TEST(phPulleyJoint, DegenerateRopesStayFinite)
{
	// A static body A whose rope is at its maximum: its side has no mass to invert.
	{
		phPulleyScene scene(phVec2(0.0f, -10.0f), 1.0f);
		scene.a->SetType(ph_staticBody);
		scene.def.maxLengthA = scene.def.lengthA;
		phPulleyJoint* joint = scene.Create();
		for (int i = 0; i < 120; ++i)
		{
			scene.world.Step(dt, 10, 10);
		}
		EXPECT_TRUE(phAllBodiesFinite(scene.world));
		// B hangs at the length the fixed side leaves it.
		EXPECT_NEAR(joint->GetLength2(), 4.0f, 0.01f);
		EXPECT_EQ(scene.a->GetPosition(), phVec2(-2.0f, 5.0f));
	}
	// A ratio of 0 leaves B out of the sum; B is bounded by its own maximum only.
	{
		phPulleyScene scene(phVec2(0.0f, -10.0f), 1.0f, 0.0f);
		scene.def.lengthA = 2.0f;
		scene.def.maxLengthA = 5.0f;
		scene.def.maxLengthB = 4.5f;
		phPulleyJoint* joint = scene.Create();
		for (int i = 0; i < 120; ++i)
		{
			scene.world.Step(dt, 10, 10);
		}
		EXPECT_TRUE(phAllBodiesFinite(scene.world));
		EXPECT_NEAR(joint->GetLength2(), 4.5f, 0.01f);
		EXPECT_NEAR(joint->GetLength1(), 2.0f, 0.01f);
	}
}

TEST(phFrictionJoint, StopsSlidingWithinItsMaximumForce)
{
	phWorld world(phVec2(0.0f, 0.0f), false, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	// Mass 1, rotational inertia 1/6.
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f, 0.5f);
	const float32 maxForce = 10.0f;
	const float32 maxTorque = 2.0f;
	phFrictionJointDef jd;
	jd.Initialize(ground, box, phVec2(0.0f, 0.0f));
	jd.maxForce = maxForce;
	jd.maxTorque = maxTorque;
	phFrictionJoint* joint = static_cast<phFrictionJoint*>(world.CreateJoint(&jd));
	ASSERT_NE(joint, nullptr);
	box->SetLinearVelocity(phVec2(4.0f, 0.0f));
	box->SetAngularVelocity(3.0f);

	const float32 mass = box->GetMass();
	const float32 inertia = box->GetInertia();
	for (int i = 1; i <= 60; ++i)
	{
		world.Step(dt, 10, 10);
		float32 t = static_cast<float32>(i) * dt;
		// While sliding the friction brakes at exactly its limit, then holds the body still.
		float32 v = std::max(0.0f, 4.0f - maxForce / mass * t);
		float32 w = std::max(0.0f, 3.0f - maxTorque / inertia * t);
		ASSERT_NEAR(box->GetLinearVelocity().x, v, 1e-3f) << i;
		ASSERT_NEAR(box->GetAngularVelocity(), w, 1e-3f) << i;
		ASSERT_LE(joint->GetReactionForce(1.0f / dt).Length(), maxForce * 1.0001f);
		ASSERT_LE(phAbs(joint->GetReactionTorque(1.0f / dt)), maxTorque * 1.0001f);
	}
	EXPECT_NEAR(box->GetLinearVelocity().y, 0.0f, 1e-5f);
}

TEST(phFrictionJoint, HoldsAPushBelowItsMaximum)
{
	struct Case
	{
		float32 push;
		float32 expectedSpeed;
	};
	// Mass 1 and a maximum force of 10: a push of 15 leaves 5 to accelerate the body.
	const Case cases[] = { { 5.0f, 0.0f }, { 15.0f, 5.0f } };
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, 0.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f, 0.5f);
		phFrictionJointDef jd;
		jd.Initialize(ground, box, phVec2(0.0f, 0.0f));
		jd.maxForce = 10.0f;
		world.CreateJoint(&jd);
		for (int i = 0; i < 60; ++i)
		{
			box->ApplyForce(phVec2(c.push, 0.0f), box->GetWorldCenter());
			world.Step(dt, 10, 10);
		}
		EXPECT_NEAR(box->GetLinearVelocity().x, c.expectedSpeed, 1e-3f) << c.push;
	}
}

TEST(phGearJoint, KeepsTheRatioOverManyTurns)
{
	struct Case
	{
		bool prismatic2;
		float32 ratio;
		float32 expectedSpeed2;
	};
	const float32 motorSpeed = 3.0f;
	const Case cases[] = {
		// Two wheels: angle1 + 2 angle2 held, so wheel 2 turns at -1.5.
		{ false, 2.0f, -1.5f },
		// Rack and pinion: angle + translation held, so the rack slides at -3.
		{ true, 1.0f, -3.0f },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, 0.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* wheel = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f);
		phBody* other = c.prismatic2 ? phAddBox(world, ph_dynamicBody, phVec2(0.0f, -2.0f), 1.0f, 0.25f)
									 : phAddCircle(world, ph_dynamicBody, phVec2(3.0f, 0.0f), 0.5f);

		phRevoluteJointDef rd1;
		rd1.Initialize(ground, wheel, wheel->GetPosition());
		rd1.enableMotor = true;
		rd1.motorSpeed = motorSpeed;
		rd1.maxMotorTorque = 1000.0f;
		phJoint* joint1 = world.CreateJoint(&rd1);
		phJoint* joint2 = nullptr;
		phRevoluteJointDef rd2;
		phPrismaticJointDef pd2;
		if (c.prismatic2)
		{
			pd2.Initialize(ground, other, other->GetPosition(), phVec2(1.0f, 0.0f));
			joint2 = world.CreateJoint(&pd2);
		}
		else
		{
			rd2.Initialize(ground, other, other->GetPosition());
			joint2 = world.CreateJoint(&rd2);
		}
		phGearJointDef gd;
		gd.bodyA = wheel;
		gd.bodyB = other;
		gd.joint1 = joint1;
		gd.joint2 = joint2;
		gd.ratio = c.ratio;
		phGearJoint* gear = static_cast<phGearJoint*>(world.CreateJoint(&gd));
		ASSERT_NE(gear, nullptr);

		auto coordinate2 = [&]()
		{
			return c.prismatic2 ? static_cast<phPrismaticJoint*>(joint2)->GetJointTranslation() : other->GetAngle();
		};
		// Four seconds at 3 rad/s: the driven wheel passes the half-turn four times.
		float32 worst = 0.0f;
		for (int i = 0; i < 240; ++i)
		{
			world.Step(dt, 10, 10);
			worst = std::max(worst, phAbs(wheel->GetAngle() + c.ratio * coordinate2()));
		}
		EXPECT_GT(wheel->GetAngle(), 11.0f);
		EXPECT_LT(worst, 0.01f) << c.prismatic2;
		float32 speed2 = c.prismatic2 ? other->GetLinearVelocity().x : other->GetAngularVelocity();
		EXPECT_NEAR(speed2, c.expectedSpeed2, 1e-3f) << c.prismatic2;
		EXPECT_TRUE(phAllBodiesFinite(world));
	}
}

// A gear reads the joints it couples every step, so it goes with them: destroying either coupled
// joint, or a body one of them hangs on, leaves no gear behind to read freed memory (which the
// address sanitizer would report in the steps that follow).
TEST(phGearJoint, GoesWithTheJointsItCouples)
{
	enum What
	{
		revoluteJoint,
		prismaticJoint,
		wheelBody,
		groundBody,
	};
	struct Case
	{
		What destroy;
		// Joints left: of the revolute, the prismatic, the two gears and the wheel's distance joint.
		int32 jointsLeft;
	};
	const Case cases[] = {
		{ revoluteJoint, 2 },
		{ prismaticJoint, 2 },
		// The revolute, both gears and the distance joint hang on the wheel.
		{ wheelBody, 1 },
		{ groundBody, 1 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.destroy);
		phWorld world(phVec2(0.0f, -10.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* anchor = phAddBody(world, ph_staticBody, phVec2(5.0f, 5.0f));
		phBody* wheel = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f);
		phBody* rack = phAddBox(world, ph_dynamicBody, phVec2(0.0f, -2.0f), 1.0f, 0.25f);

		phRevoluteJointDef rd;
		rd.Initialize(ground, wheel, wheel->GetPosition());
		rd.enableMotor = true;
		rd.motorSpeed = 2.0f;
		rd.maxMotorTorque = 100.0f;
		phJoint* revolute = world.CreateJoint(&rd);
		phPrismaticJointDef pd;
		pd.Initialize(ground, rack, rack->GetPosition(), phVec2(1.0f, 0.0f));
		phJoint* prismatic = world.CreateJoint(&pd);
		// A joint that is no gear's, on the wheel, to show that only gears go with the joint.
		phDistanceJointDef dd;
		dd.Initialize(anchor, wheel, anchor->GetPosition(), wheel->GetPosition());
		world.CreateJoint(&dd);
		// Two gears on the same pair, so that one joint takes more than one gear with it.
		for (float32 ratio : { 1.0f, 2.0f })
		{
			phGearJointDef gd;
			gd.bodyA = wheel;
			gd.bodyB = rack;
			gd.joint1 = revolute;
			gd.joint2 = prismatic;
			gd.ratio = ratio;
			ASSERT_NE(world.CreateJoint(&gd), nullptr);
		}
		world.Step(dt, 10, 10);
		ASSERT_EQ(world.GetJointCount(), 5);

		switch (c.destroy)
		{
		case revoluteJoint:
			world.DestroyJoint(revolute);
			break;
		case prismaticJoint:
			world.DestroyJoint(prismatic);
			break;
		case wheelBody:
			world.DestroyBody(wheel);
			break;
		case groundBody:
			world.DestroyBody(ground);
			break;
		}

		EXPECT_EQ(world.GetJointCount(), c.jointsLeft);
		for (const phJoint* j = world.GetJointList(); j != nullptr; j = j->GetNext())
		{
			EXPECT_NE(j->GetType(), e_gearJoint);
		}
		for (int i = 0; i < 30; ++i)
		{
			world.Step(dt, 10, 10);
		}
		EXPECT_TRUE(phAllBodiesFinite(world));
	}
}

TEST(phMouseJoint, BodyFollowsTheTarget)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	// Mass 1.
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f, 0.5f);
	phMouseJointDef jd;
	jd.bodyA = ground;
	jd.bodyB = box;
	// At the centre of mass, so the box hangs without swinging.
	jd.target = phVec2(0.0f, 0.0f);
	jd.maxForce = 1000.0f;
	jd.frequencyHz = 5.0f;
	jd.dampingRatio = 0.7f;
	phMouseJoint* joint = static_cast<phMouseJoint*>(world.CreateJoint(&jd));
	ASSERT_NE(joint, nullptr);
	EXPECT_EQ(joint->GetAnchorA(), jd.target);
	EXPECT_NEAR((joint->GetAnchorB() - jd.target).Length(), 0.0f, 1e-6f);

	// Held at the target, the box settles and falls asleep.
	for (int i = 0; i < 180; ++i)
	{
		world.Step(dt, 10, 10);
	}
	EXPECT_FALSE(box->IsAwake());
	// The soft spring sags by m g / k = 10 / (2 pi 5)^2 under the weight it carries.
	EXPECT_NEAR((joint->GetAnchorB() - jd.target).Length(), 10.0f / (31.415926f * 31.415926f), 0.005f);
	EXPECT_NEAR(joint->GetReactionForce(1.0f / dt).y, 10.0f, 0.1f);

	// Dragged along a line, it follows closely and wakes at the first move.
	phVec2 start = jd.target;
	float32 worstLag = 0.0f;
	for (int i = 1; i <= 120; ++i)
	{
		joint->SetTarget(start + (static_cast<float32>(i) * dt) * phVec2(1.0f, 0.5f));
		if (i == 1)
		{
			EXPECT_TRUE(box->IsAwake());
		}
		world.Step(dt, 10, 10);
		worstLag = std::max(worstLag, (joint->GetAnchorB() - joint->GetTarget()).Length());
	}
	EXPECT_LT(worstLag, 0.15f);
	for (int i = 0; i < 120; ++i)
	{
		world.Step(dt, 10, 10);
	}
	EXPECT_LT((joint->GetAnchorB() - joint->GetTarget()).Length(), 0.02f);
	EXPECT_FLOAT_EQ(joint->GetReactionTorque(60.0f), 0.0f);
}

TEST(phMouseJoint, ForceStaysWithinItsMaximum)
{
	phWorld world(phVec2(0.0f, -10.0f), false, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f, 0.5f);
	phMouseJointDef jd;
	jd.bodyA = ground;
	jd.bodyB = box;
	jd.target = box->GetPosition();
	// Half the box's weight: it cannot hold the box up.
	jd.maxForce = 5.0f;
	phMouseJoint* joint = static_cast<phMouseJoint*>(world.CreateJoint(&jd));
	for (int i = 0; i < 60; ++i)
	{
		world.Step(dt, 10, 10);
		ASSERT_LE(joint->GetReactionForce(1.0f / dt).Length(), 5.0f * 1.0001f) << i;
	}
	// Net downward acceleration of 10 - 5 over one second.
	EXPECT_NEAR(box->GetPosition().y, -2.5f, 0.1f);

	// Without stiffness the row holds the point still but pulls nothing back: no division by zero.
	joint->SetFrequency(0.0f);
	joint->SetMaxForce(1000.0f);
	phVec2 held = box->GetPosition();
	for (int i = 0; i < 60; ++i)
	{
		world.Step(dt, 10, 10);
	}
	EXPECT_TRUE(phAllBodiesFinite(world));
	EXPECT_NEAR((box->GetPosition() - held).Length(), 0.0f, 0.1f);
}
}
