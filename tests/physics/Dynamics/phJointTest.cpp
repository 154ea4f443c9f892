/*
 * Tests the joint code by running whole worlds. Most tests build a small world, create joints from
 * their definition structs through phWorld::CreateJoint, step it at 60 Hz, and check what the
 * joint or its bodies report. Two checks run outside any world: the angle wrap, and the prepared
 * mass solver, which is compared bit for bit with phMat33. The revolute, weld, prismatic and
 * distance joints are tested for anchor drift, limits, motors, springs and whole-turn angle
 * handling. Case tables build a fresh world for each case, so no state carries from one case to
 * the next.
 */
#include "Dynamics/Joints/phDistanceJoint.h"
#include "Dynamics/Joints/phPrismaticJoint.h"
#include "Dynamics/Joints/phRevoluteJoint.h"
#include "Dynamics/Joints/phWeldJoint.h"
#include "phWorldTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace
{
// One step of a 60 Hz simulation; step counts below convert to seconds with it, e.g. 15 steps is
// 0.25 s and 120 steps is 2 s.
const float32 dt = 1.0f / 60.0f;
// Radians per degree, so 190.0f * degree is about 3.316 rad, just past pi.
const float32 degree = ph_pi / 180.0f;

TEST(phJoint, AngleWrapping)
{
	// Float literals for pi and two pi, used both as expected results and as the bounds of the
	// wrapped range.
	const float32 pi = 3.1415927f;
	const float32 twoPi = 6.2831855f;
	struct Case
	{
		float32 angle;
		float32 wrapped;
	};
	// The range is closed at both ends: pi and -pi stay as they are. 3.5 is past pi and loses one
	// turn to about -2.783. 7.0 loses one turn to about 0.717. -13.0 needs two turns added to
	// reach about -0.434.
	const Case cases[] = {
		{ 0.0f, 0.0f },
		{ 1.0f, 1.0f },
		{ pi, pi },
		{ -pi, -pi },
		{ 3.5f, 3.5f - twoPi },
		{ -3.5f, -3.5f + twoPi },
		{ 190.0f * degree, 190.0f * degree - twoPi },
		{ 7.0f, 7.0f - twoPi },
		{ -13.0f, -13.0f + twoPi + twoPi },
	};
	for (const Case& c : cases)
	{
		// Streams the input angle so a failing case names itself.
		EXPECT_FLOAT_EQ(phWrapAngle(c.angle), c.wrapped) << c.angle;
	}

	// Many turns out, the result is still the angle modulo a turn, and far enough out that adding a
	// turn changes nothing the wrap still ends.
	for (float32 angle : { 1000.5f, -1000.5f, 1.0e9f, -3.0e30f })
	{
		// Only the range is checked here, because at 1e9 or 3e30 a float has no digits left below
		// a turn to compare against.
		float32 w = phWrapAngle(angle);
		EXPECT_GE(w, -pi) << angle;
		EXPECT_LE(w, pi) << angle;
	}
	// 1000.5 is about 159 turns out; the float result may differ from the double remainder by
	// rounding, hence the 1e-3 tolerance.
	EXPECT_NEAR(phWrapAngle(1000.5f), std::remainder(1000.5, 2.0 * 3.14159265358979), 1e-3);
	// A NaN input is passed through as NaN rather than forced into the range.
	EXPECT_TRUE(std::isnan(phWrapAngle(NAN)));
}

// The prepared solves the joints iterate with give phMat33's results bit for bit, singular and
// ill-conditioned matrices included.
TEST(phJoint, PreparedMassSolvesMatchTheMatrixSolves)
{
	// A well-conditioned symmetric matrix, a badly scaled one whose entries run from 2e-4 to 7e3,
	// and two singular ones, so the solvers' degenerate branches are compared too.
	const phMat33 matrices[] = {
		phMat33(phVec3(2.5f, -0.3f, 0.7f), phVec3(-0.3f, 1.9f, 0.2f), phVec3(0.7f, 0.2f, 3.1f)),
		phMat33(phVec3(1e-3f, 2e-4f, -5e-4f), phVec3(2e-4f, 7e3f, 1.5f), phVec3(-5e-4f, 1.5f, 0.125f)),
		// Singular, and with a singular upper-left block.
		phMat33(phVec3(1.0f, 2.0f, 3.0f), phVec3(2.0f, 4.0f, 6.0f), phVec3(3.0f, 6.0f, 9.0f)),
		phMat33(phVec3(0.0f, 0.0f, 0.0f), phVec3(0.0f, 0.0f, 0.0f), phVec3(0.0f, 0.0f, 0.0f)),
	};
	// The right-hand sides include a negative zero, a tiny entry and a huge one, so zero signs and
	// extreme scales must also match.
	const phVec3 rhs[] = { phVec3(1.0f, -2.0f, 0.5f), phVec3(-0.0f, 3e-7f, -4e5f), phVec3(0.1f, 0.2f, 0.3f) };
	// Comparing bit patterns makes +0 and -0 count as different and lets two identical NaNs pass,
	// neither of which a float comparison would do.
	auto bits = [](float32 x) { return std::bit_cast<uint32>(x); };
	for (const phMat33& K : matrices)
	{
		phMassSolver prepared;
		// Prepared once per matrix and then reused for every right-hand side.
		prepared.Prepare(K);
		for (const phVec3& b : rhs)
		{
			const phVec3 want3 = K.Solve33(b);
			// Both the prepared solver and the free phSolve33 must equal the matrix's own Solve33.
			for (const phVec3& got3 : { prepared.Solve33(b), phSolve33(K, b) })
			{
				EXPECT_EQ(bits(got3.x), bits(want3.x));
				EXPECT_EQ(bits(got3.y), bits(want3.y));
				EXPECT_EQ(bits(got3.z), bits(want3.z));
			}
			// The 2x2 solve takes only the first two components, against the upper-left block.
			const phVec2 want2 = K.Solve22(phVec2(b.x, b.y));
			const phVec2 got2 = prepared.Solve22(phVec2(b.x, b.y));
			EXPECT_EQ(bits(got2.x), bits(want2.x));
			EXPECT_EQ(bits(got2.y), bits(want2.y));
		}
	}
}

TEST(phJoint, FactoryRefusesUnknownKinds)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	phBody* a = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f);
	phBody* b = phAddCircle(world, ph_dynamicBody, phVec2(1.0f, 0.0f), 0.5f);
	// Both the unknown kind and an arbitrary cast value must make CreateJoint return null rather
	// than a joint.
	for (phJointType type : { e_unknownJoint, static_cast<phJointType>(10) })
	{
		phJointDef def;
		def.type = type;
		def.bodyA = a;
		def.bodyB = b;
		EXPECT_EQ(world.CreateJoint(&def), nullptr) << type;
	}
	// A valid kind with no bodies set is refused too, and none of the refusals leaves a joint
	// counted.
	phJointDef noBodies;
	noBodies.type = e_weldJoint;
	EXPECT_EQ(world.CreateJoint(&noBodies), nullptr);
	EXPECT_EQ(world.GetJointCount(), 0);

	phWeldJointDef weld;
	weld.Initialize(a, b, phVec2(0.5f, 0.0f));
	phJoint* j = world.CreateJoint(&weld);
	ASSERT_NE(j, nullptr);
	EXPECT_EQ(j->GetType(), e_weldJoint);
	// Creation links the joint into both bodies' lists, each edge pointing at the opposite body.
	EXPECT_EQ(a->GetJointList()->other, b);
	EXPECT_EQ(b->GetJointList()->other, a);
	// Both bodies are put to sleep first, so the wake caused by DestroyJoint can be observed.
	a->SetAwake(false);
	b->SetAwake(false);
	world.DestroyJoint(j);
	// Destroying a joint wakes both bodies.
	EXPECT_TRUE(a->IsAwake());
	EXPECT_TRUE(b->IsAwake());
	// Destroying the joint also removes its edge from the body's list.
	EXPECT_EQ(a->GetJointList(), nullptr);
}

TEST(phRevoluteJoint, PendulumKeepsItsPin)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	// The bob starts 3 m out along the x axis from the pin at the origin, level with it, and falls
	// under gravity.
	phBody* bob = phAddBox(world, ph_dynamicBody, phVec2(3.0f, 0.0f), 0.5f, 0.25f);
	phRevoluteJointDef jd;
	jd.Initialize(ground, bob, phVec2(0.0f, 0.0f));
	phRevoluteJoint* joint = static_cast<phRevoluteJoint*>(world.CreateJoint(&jd));
	ASSERT_NE(joint, nullptr);

	float32 worstGap = 0.0f;
	float32 lowest = 0.0f;
	for (int i = 0; i < 2000; ++i)
	{
		world.Step(dt, 10, 10);
		// The largest anchor separation over 2000 steps, about 33 s of swinging.
		worstGap = std::max(worstGap, (joint->GetAnchorB() - joint->GetAnchorA()).Length());
		lowest = std::min(lowest, bob->GetPosition().y);
	}
	EXPECT_LT(worstGap, 0.005f);
	// It swings through the bottom of the circle.
	EXPECT_LT(lowest, -2.9f);
	// The bob's distance from the pin is still the 3 m it started at.
	EXPECT_NEAR((bob->GetPosition() - phVec2(0.0f, 0.0f)).Length(), 3.0f, 0.01f);
}

TEST(phRevoluteJoint, NoBrakeMotor)
{
	struct Case
	{
		bool noBrake;
		float32 motorSpeed;
		float32 startSpeed;
		float32 expectedSpeed;
	};
	const Case cases[] = {
		// The motor never holds back a joint already turning faster its way.
		{ true, 2.0f, 5.0f, 5.0f },
		{ false, 2.0f, 5.0f, 2.0f },
		{ true, 2.0f, 0.0f, 2.0f },
		{ true, 2.0f, -3.0f, 2.0f },
		{ true, -2.0f, -5.0f, -5.0f },
		{ true, -2.0f, 0.0f, -2.0f },
		// A speed of 0 counts as positive: it may only push that way.
		{ true, 0.0f, -3.0f, 0.0f },
		{ true, 0.0f, 3.0f, 3.0f },
		{ false, 0.0f, 3.0f, 0.0f },
	};
	for (const Case& c : cases)
	{
		// No gravity, and a fresh world per case; the wheel is pinned at its own centre, so only
		// its spin changes.
		phWorld world(phVec2(0.0f, 0.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* wheel = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f);
		phRevoluteJointDef jd;
		jd.Initialize(ground, wheel, phVec2(0.0f, 0.0f));
		jd.enableMotor = true;
		jd.motorSpeed = c.motorSpeed;
		// The torque is large enough that the wheel reaches its expected speed within the three
		// steps.
		jd.maxMotorTorque = 1000.0f;
		phRevoluteJoint* joint = static_cast<phRevoluteJoint*>(world.CreateJoint(&jd));
		// Set on the joint itself after creation, not through the def.
		joint->m_noBrake = c.noBrake;
		wheel->SetAngularVelocity(c.startSpeed);

		for (int i = 0; i < 3; ++i)
		{
			world.Step(dt, 10, 10);
		}
		EXPECT_NEAR(wheel->GetAngularVelocity(), c.expectedSpeed, 1e-4f)
			<< c.noBrake << " " << c.motorSpeed << " " << c.startSpeed;
		EXPECT_NEAR(joint->GetJointSpeed(), c.expectedSpeed, 1e-4f);
		if (c.noBrake)
		{
			// Zero counts as positive here, matching the table's rule, so with noBrake the torque
			// may never push against the motor's direction.
			float32 sign = c.motorSpeed < 0.0f ? -1.0f : 1.0f;
			EXPECT_GE(joint->GetMotorTorque() * sign, 0.0f);
		}
	}
}

TEST(phRevoluteJoint, Limits)
{
	struct Case
	{
		float32 lower, upper;
		float32 startAngle;
		float32 startSpeed;
		float32 motorSpeed;
		float32 expectedAngle;
	};
	const float32 quarter = 0.5f * ph_pi;
	const Case cases[] = {
		{ -0.5f, 0.5f, 0.0f, 3.0f, 0.0f, 0.5f },
		{ -0.5f, 0.5f, 0.0f, -3.0f, 0.0f, -0.5f },
		// A motor driving into a limit is held there.
		{ -0.5f, 0.5f, 0.0f, 0.0f, 4.0f, 0.5f },
		// Limits closer than two angular slops act as one angle and skip the motor.
		{ 0.3f, 0.33f, 0.0f, 0.0f, 4.0f, 0.3f },
		// A body turned 190 degrees reads as -170 and meets a quarter-turn limit at its lower end.
		{ -quarter, quarter, 190.0f * degree, 0.0f, 0.0f, -quarter },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, 0.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* arm = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f, 0.2f);
		phRevoluteJointDef jd;
		jd.Initialize(ground, arm, phVec2(0.0f, 0.0f));
		jd.enableLimit = true;
		jd.lowerAngle = c.lower;
		jd.upperAngle = c.upper;
		// The motor is enabled only for cases with a nonzero speed.
		jd.enableMotor = c.motorSpeed != 0.0f;
		jd.motorSpeed = c.motorSpeed;
		jd.maxMotorTorque = 50.0f;
		phRevoluteJoint* joint = static_cast<phRevoluteJoint*>(world.CreateJoint(&jd));
		// The start angle is set after the joint exists, so the joint sees the arm already turned
		// away from its initial relative angle of zero.
		arm->SetTransform(arm->GetPosition(), c.startAngle);
		arm->SetAngularVelocity(c.startSpeed);

		for (int i = 0; i < 120; ++i)
		{
			world.Step(dt, 20, 20);
		}
		// Two angular slops of tolerance on the final angle after 2 s, and the same margin around
		// both limits.
		EXPECT_NEAR(joint->GetJointAngle(), c.expectedAngle, 2.0f * ph_angularSlop)
			<< c.lower << " " << c.upper << " " << c.startAngle;
		EXPECT_GE(joint->GetJointAngle(), c.lower - 2.0f * ph_angularSlop);
		EXPECT_LE(joint->GetJointAngle(), c.upper + 2.0f * ph_angularSlop);
	}
}

TEST(phWeldJoint, WeldedBoxesStayTogether)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phBody* ground = phAddGround(world);
	// A beam of two welded boxes hinged at one end, swinging and striking the ground.
	phBody* a = phAddBox(world, ph_dynamicBody, phVec2(1.0f, 4.0f), 1.0f, 0.25f);
	// Body b lies wholly beyond a, so the weld at (2, 4) is the only thing holding it up.
	phBody* b = phAddBox(world, ph_dynamicBody, phVec2(3.0f, 4.0f), 1.0f, 0.25f, 1.0f, 0.0f);
	phRevoluteJointDef hinge;
	hinge.Initialize(ground, a, phVec2(0.0f, 4.0f));
	world.CreateJoint(&hinge);
	phWeldJointDef weld;
	weld.Initialize(a, b, phVec2(2.0f, 4.0f));
	phWeldJoint* joint = static_cast<phWeldJoint*>(world.CreateJoint(&weld));

	float32 worstGap = 0.0f;
	float32 worstAngle = 0.0f;
	for (int i = 0; i < 1000; ++i)
	{
		world.Step(dt, 10, 10);
		worstGap = std::max(worstGap, (joint->GetAnchorB() - joint->GetAnchorA()).Length());
		// The angle difference is wrapped, so a full turn between the bodies does not count as
		// misalignment.
		worstAngle = std::max(worstAngle, phAbs(phWrapAngle(b->GetAngle() - a->GetAngle())));
	}
	EXPECT_LT(worstGap, 0.005f);
	EXPECT_LT(worstAngle, 0.035f);
	// b started at y = 4, so ending below 3 shows the beam did swing down under the hinge.
	EXPECT_LT(b->GetPosition().y, 3.0f);
}

TEST(phWeldJoint, WholeTurnsCountAsAligned)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* a = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f, 0.25f);
	phBody* b = phAddBox(world, ph_dynamicBody, phVec2(2.0f, 0.0f), 1.0f, 0.25f);
	phWeldJointDef weld;
	weld.Initialize(a, b, phVec2(1.0f, 0.0f));
	world.CreateJoint(&weld);
	// A full turn of body B after the weld was made.
	b->SetTransform(b->GetPosition(), 2.0f * ph_pi + 0.1f);

	// Two seconds of correction.
	for (int i = 0; i < 120; ++i)
	{
		world.Step(dt, 10, 10);
	}
	// Corrected towards the near side: the 0.1 goes, the turn stays.
	EXPECT_NEAR(b->GetAngle() - a->GetAngle(), 2.0f * ph_pi, 0.01f);
}

TEST(phPrismaticJoint, MotorAndLimits)
{
	struct Case
	{
		float32 lower, upper;
		float32 motorSpeed;
		float32 expected;
	};
	const Case cases[] = {
		{ -1.0f, 2.0f, 1.0f, 2.0f },
		{ -1.0f, 2.0f, -3.0f, -1.0f },
		// Limits closer than two linear slops hold the translation and skip the motor.
		{ 0.0f, 0.005f, 3.0f, 0.0f },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, -10.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* slider = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f, 0.5f);
		phPrismaticJointDef jd;
		// An axis at 30 degrees.
		phVec2 axis(std::cos(30.0f * degree), std::sin(30.0f * degree));
		jd.Initialize(ground, slider, phVec2(0.0f, 0.0f), axis);
		jd.enableLimit = true;
		jd.lowerTranslation = c.lower;
		jd.upperTranslation = c.upper;
		jd.enableMotor = true;
		jd.motorSpeed = c.motorSpeed;
		jd.maxMotorForce = 100.0f;
		phPrismaticJoint* joint = static_cast<phPrismaticJoint*>(world.CreateJoint(&jd));

		// A quarter of a second in, an unblocked motor is at its speed.
		for (int i = 0; i < 15; ++i)
		{
			world.Step(dt, 20, 20);
		}
		// The narrow 0.005 case is held by its limits, so its speed and early position are not
		// checked.
		if (c.upper - c.lower > 0.01f)
		{
			EXPECT_NEAR(joint->GetJointSpeed(), c.motorSpeed, 0.01f);
			// After 0.25 s at the motor's speed, a speed of 1 gives 0.25 and -3 gives -0.75; 0.05
			// allows for the ramp-up.
			EXPECT_NEAR(joint->GetJointTranslation(), 0.25f * c.motorSpeed, 0.05f);
		}
		// Four more seconds: from 0.25, a speed of 1 needs 1.75 s to reach the upper limit of 2,
		// and -3 reaches -1 sooner.
		for (int i = 0; i < 240; ++i)
		{
			world.Step(dt, 20, 20);
		}
		EXPECT_NEAR(joint->GetJointTranslation(), c.expected, 0.01f) << c.lower << " " << c.motorSpeed;
		// Off the axis and in angle the slider is held, against gravity too.
		phVec2 p = slider->GetPosition();
		// With the anchor at the origin, this cross product is the slider's perpendicular offset
		// from the axis line.
		EXPECT_NEAR(phCross(axis, p), 0.0f, 0.005f);
		EXPECT_NEAR(slider->GetAngle(), 0.0f, 0.01f);
	}
}

TEST(phPrismaticJoint, WholeTurnsCountAsAligned)
{
	phWorld world(phVec2(0.0f, 0.0f), false, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	phBody* slider = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f, 0.5f);
	phPrismaticJointDef jd;
	jd.Initialize(ground, slider, phVec2(0.0f, 0.0f), phVec2(1.0f, 0.0f));
	world.CreateJoint(&jd);
	// 0.05 rad past a full turn; the joint must pull back to 2 pi rather than unwind the whole
	// turn to 0.
	slider->SetTransform(phVec2(0.0f, 0.0f), 2.0f * ph_pi + 0.05f);
	for (int i = 0; i < 60; ++i)
	{
		world.Step(dt, 10, 10);
	}
	EXPECT_NEAR(slider->GetAngle(), 2.0f * ph_pi, 0.01f);
}

TEST(phDistanceJoint, SpringFrequency)
{
	for (float32 hz : { 1.0f, 2.0f })
	{
		phWorld world(phVec2(0.0f, 0.0f), false, false);
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
		phBody* bob = phAddCircle(world, ph_dynamicBody, phVec2(2.0f, 0.0f), 0.25f);
		phDistanceJointDef jd;
		jd.Initialize(ground, bob, phVec2(0.0f, 0.0f), phVec2(2.0f, 0.0f));
		jd.frequencyHz = hz;
		jd.dampingRatio = 0.0f;
		world.CreateJoint(&jd);
		// Stretch it and let go.
		bob->SetTransform(phVec2(2.2f, 0.0f), 0.0f);

		// Time between the first and the last of several upward crossings of the rest length.
		std::vector<float32> crossings;
		// Starts at the initial 0.2 stretch, so the first step cannot register a crossing.
		float32 previous = 0.2f;
		for (int i = 1; i <= 600; ++i)
		{
			world.Step(dt, 10, 10);
			float32 stretch = bob->GetPosition().x - 2.0f;
			// Only upward crossings, from compressed to stretched, are counted, which is one per
			// period.
			if (previous < 0.0f && stretch >= 0.0f)
			{
				// Linear interpolation of the crossing time.
				float32 t = (static_cast<float32>(i) - stretch / (stretch - previous)) * dt;
				crossings.push_back(t);
			}
			previous = stretch;
		}
		ASSERT_GE(crossings.size(), 3u) << hz;
		// n crossings span n - 1 periods; 600 steps is 10 s, so at 1 Hz about nine periods are
		// averaged.
		float32 period = (crossings.back() - crossings.front()) / static_cast<float32>(crossings.size() - 1);
		EXPECT_NEAR(1.0f / period, hz, 0.05f * hz);
		// A spring never corrects positions: it stays on the line.
		EXPECT_NEAR(bob->GetPosition().y, 0.0f, 1e-5f);
	}
}

TEST(phDistanceJoint, RigidLength)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f));
	phBody* bob = phAddCircle(world, ph_dynamicBody, phVec2(2.0f, 1.0f), 0.25f);
	phDistanceJointDef jd;
	jd.Initialize(ground, bob, phVec2(0.0f, 0.0f), bob->GetPosition());
	// The anchors at (0, 0) and (2, 1) are sqrt(4 + 1) apart, so Initialize takes its length from
	// them.
	EXPECT_NEAR(jd.length, std::sqrt(5.0f), 1e-6f);
	phDistanceJoint* joint = static_cast<phDistanceJoint*>(world.CreateJoint(&jd));
	for (int i = 0; i < 300; ++i)
	{
		world.Step(dt, 10, 10);
		// ASSERT ends the test at the first step that stretches too far, and reports that step.
		ASSERT_NEAR((joint->GetAnchorB() - joint->GetAnchorA()).Length(), std::sqrt(5.0f), 0.01f) << i;
	}
}
}
