/*
 * Drives whole worlds step by step to check body behaviour. This covers integration under gravity,
 * kinematic and static bodies, damping and per-step speed limits, and mass and inertia drawn from
 * fixtures or set by hand. It also covers type changes, serial numbers, sleeping and waking, and
 * the cleanup of joints, contacts and proxies when a body is destroyed. Each test builds its own
 * world through the shared test helpers. Expected values are traced by hand from the integrator's
 * formulas.
 */
#include "Dynamics/Joints/phRevoluteJoint.h"
#include "phWorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Every test steps at 60 Hz, so one step is 1/60 s.
const float32 dt = 1.0f / 60.0f;

TEST(phBody, FreeFallMatchesTheIntegrationExactly)
{
	// With the second argument set to false, no body sleeps, as SleepAndWake shows.
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* body = phAddCircle(world, ph_dynamicBody, phVec2(1.0f, 10.0f), 0.5f);
	body->SetLinearVelocity(phVec2(0.25f, 3.0f));

	phVec2 v(0.25f, 3.0f);
	phVec2 c(1.0f, 10.0f);
	const phVec2 g(0.0f, -10.0f);
	for (int i = 0; i < 120; ++i)
	{
		world.Step(dt, 8, 8);

		// This mirrors the integrator in the same order: gravity, then the damping factor clamp(1
		// − dt·damping) with damping 0, then the position from the new velocity. Exact equality
		// only holds if the operations match one for one.
		v += dt * g;
		v *= phClamp(1.0f - dt * 0.0f, 0.0f, 1.0f);
		c += dt * v;

		ASSERT_EQ(body->GetLinearVelocity(), v) << "step " << i;
		ASSERT_EQ(body->GetWorldCenter(), c) << "step " << i;
	}
	// The circle is centred on the body origin, so the position equals the centre of mass.
	EXPECT_EQ(body->GetPosition(), c);
	EXPECT_TRUE(body->IsAwake());
}

TEST(phBody, GravitySwitchOffKeepsTheVelocity)
{
	phWorld world(phVec2(0.0f, -10.0f), false, false);
	phBody* off = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f);
	phBody* on = phAddCircle(world, ph_dynamicBody, phVec2(10.0f, 0.0f), 0.5f);
	// This body skips gravity entirely, so it keeps its velocity and rises 2 units in one second.
	off->m_gravityEffected = false;
	off->SetLinearVelocity(phVec2(1.0f, 2.0f));
	on->SetLinearVelocity(phVec2(1.0f, 2.0f));

	for (int i = 0; i < 60; ++i)
	{
		world.Step(dt, 8, 8);
	}
	EXPECT_EQ(off->GetLinearVelocity(), phVec2(1.0f, 2.0f));
	EXPECT_NEAR(off->GetPosition().y, 2.0f, 1e-4f);
	// 60 steps of dt·10 take 10 off the vertical speed.
	EXPECT_NEAR(on->GetLinearVelocity().y, 2.0f - 10.0f, 1e-3f);
}

TEST(phBody, KinematicBodiesIgnoreForcesGravityAndDamping)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* body = phAddBox(world, ph_kinematicBody, phVec2(0.0f, 0.0f), 1.0f, 1.0f);
	body->SetLinearDamping(5.0f);
	body->SetLinearVelocity(phVec2(2.0f, 0.0f));
	body->SetAngularVelocity(1.0f);
	body->ApplyForce(phVec2(100.0f, 100.0f), phVec2(1.0f, 0.0f));

	world.Step(dt, 8, 8);

	// A kinematic body keeps its velocity despite damping, gravity and the applied force, and has
	// zero mass.
	EXPECT_EQ(body->GetLinearVelocity(), phVec2(2.0f, 0.0f));
	EXPECT_EQ(body->GetAngularVelocity(), 1.0f);
	EXPECT_NEAR(body->GetPosition().x, 2.0f * dt, 1e-6f);
	EXPECT_EQ(body->GetMass(), 0.0f);
}

TEST(phBody, DampingAndTheSpeedLimits)
{
	struct Case
	{
		float32 damping;
		phVec2 velocity;
		float32 angularVelocity;
		phVec2 expectedVelocity;
		float32 expectedAngular;
	};
	// A damping of 60 gives 1 − dt·60 = 0. A damping of 1000 gives a negative factor, which the
	// clamp raises to 0.
	const Case cases[] = {
		// Damping of 1 / dt or more stops the body in one step.
		{ 60.0f, phVec2(3.0f, 0.0f), 0.0f, phVec2(0.0f, 0.0f), 0.0f },
		{ 1000.0f, phVec2(3.0f, 4.0f), 0.0f, phVec2(0.0f, 0.0f), 0.0f },
		{ 0.0f, phVec2(3.0f, 4.0f), 0.0f, phVec2(3.0f, 4.0f), 0.0f },
		// A body that would move more than 2 units in a step moves exactly 2.
		{ 0.0f, phVec2(240.0f, 0.0f), 0.0f, phVec2(120.0f, 0.0f), 0.0f },
		// Nor may it turn more than a quarter turn.
		{ 0.0f, phVec2(0.0f, 0.0f), 300.0f, phVec2(0.0f, 0.0f), 0.5f * ph_pi * 60.0f },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, 0.0f), true, false);
		phBody* body = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f);
		body->SetLinearDamping(c.damping);
		body->SetLinearVelocity(c.velocity);
		body->SetAngularVelocity(c.angularVelocity);
		world.Step(dt, 8, 8);
		EXPECT_NEAR(body->GetLinearVelocity().x, c.expectedVelocity.x, 1e-3f) << c.damping;
		EXPECT_NEAR(body->GetLinearVelocity().y, c.expectedVelocity.y, 1e-3f) << c.damping;
		EXPECT_NEAR(body->GetAngularVelocity(), c.expectedAngular, 1e-2f);
		EXPECT_LE((body->GetWorldCenter() - phVec2(0.0f, 0.0f)).Length(), 2.0f + 1e-5f);
	}
}

TEST(phBody, MassDataFromFixtures)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);

	// Without fixtures, or with only density-0 ones, a dynamic body has unit mass and no rotation.
	phBody* bare = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
	EXPECT_EQ(bare->GetMass(), 1.0f);
	phAddShape(bare, phMakeBox(1.0f, 1.0f), 0.0f);
	EXPECT_EQ(bare->GetMass(), 1.0f);
	EXPECT_EQ(bare->GetInertia(), 0.0f);

	// A 2 x 2 box of density 1 off the origin: mass 4, centre (3, 0).
	phBody* body = phAddBody(world, ph_dynamicBody, phVec2(1.0f, 1.0f));
	body->SetAngularVelocity(2.0f);
	// Half-extents of 1 make a 2×2 box, so the mass is 4. The centre in world space is (1, 1) +
	// (3, 0) = (4, 1).
	phAddShape(body, phMakeBox(1.0f, 1.0f, phVec2(3.0f, 0.0f)), 1.0f);
	EXPECT_FLOAT_EQ(body->GetMass(), 4.0f);
	EXPECT_EQ(body->GetLocalCenter(), phVec2(3.0f, 0.0f));
	EXPECT_EQ(body->GetWorldCenter(), phVec2(4.0f, 1.0f));
	// Inertia about the centre: m (w^2 + h^2) / 12 = 8/3; about the origin plus m d^2.
	EXPECT_NEAR(body->GetInertia(), 8.0f / 3.0f + 36.0f, 1e-4f);
	// The origin keeps its velocity when the centre of mass moves: v = w x (c - origin).
	EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-6f);
	EXPECT_NEAR(body->GetLinearVelocity().y, 6.0f, 1e-5f);

	// A fixed-rotation body has no rotational inertia.
	phBodyDef fixedDef;
	fixedDef.type = ph_dynamicBody;
	fixedDef.fixedRotation = true;
	// Fixed rotation keeps the mass but drops the inertia.
	phBody* fixed = world.CreateBody(&fixedDef);
	phAddShape(fixed, phMakeBox(1.0f, 1.0f));
	EXPECT_FLOAT_EQ(fixed->GetMass(), 4.0f);
	EXPECT_EQ(fixed->GetInertia(), 0.0f);
}

TEST(phBody, SetMassDataAndFixtureDestruction)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	phBody* body = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
	phFixture* dense = phAddShape(body, phMakeBox(1.0f, 1.0f), 2.0f);
	phFixture* light = phAddShape(body, phMakeBox(0.5f, 0.5f, phVec2(3.0f, 0.0f)), 0.0f);

	phMassData data;
	data.mass = 0.0f;
	data.center = phVec2(0.0f, 0.0f);
	data.I = 0.0f;
	// A mass of zero is replaced by 1.
	body->SetMassData(&data);
	// Mass 0 becomes 1; inertia 0 locks the rotation.
	EXPECT_EQ(body->GetMass(), 1.0f);
	EXPECT_EQ(body->GetInertia(), 0.0f);

	data.mass = 5.0f;
	data.center = phVec2(1.0f, 0.0f);
	// data.I is taken about the body origin. Subtracting mass·|center|² = 5 leaves a central
	// inertia of 2, and GetInertia adds the 5 back, giving 7.
	data.I = 5.0f + 2.0f;
	body->SetMassData(&data);
	EXPECT_EQ(body->GetMass(), 5.0f);
	EXPECT_FLOAT_EQ(body->GetInertia(), 7.0f);

	// An inertia below the shift to the centre cannot rotate the body.
	data.I = 1.0f;
	body->SetMassData(&data);
	// 1 − 5 would be negative, so the central inertia becomes zero and only the shift of 5 is
	// reported.
	EXPECT_FLOAT_EQ(body->GetInertia(), 5.0f);

	// Destroying a density-0 fixture keeps the mass set by hand...
	data.I = 7.0f;
	body->SetMassData(&data);
	body->DestroyFixture(light);
	EXPECT_EQ(body->GetMass(), 5.0f);
	EXPECT_EQ(body->GetFixtureCount(), 1);
	// ...one with density recomputes it from the rest.
	body->DestroyFixture(dense);
	// With no fixtures left, the mass recomputes to the default of 1.
	EXPECT_EQ(body->GetMass(), 1.0f);
	EXPECT_EQ(body->GetFixtureCount(), 0);
	EXPECT_EQ(body->GetFixtureList(), nullptr);

	// A static body ignores mass data.
	phBody* ground = phAddGround(world);
	ground->SetMassData(&data);
	// A static body keeps a mass of zero regardless of the data passed in.
	EXPECT_EQ(ground->GetMass(), 0.0f);
}

TEST(phBody, TypeChanges)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* body = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 5.0f), 1.0f, 1.0f, 1.0f);
	body->SetLinearVelocity(phVec2(1.0f, 2.0f));
	body->SetAngularVelocity(3.0f);

	// Becoming static zeroes the mass and both velocities, and the next step leaves the body where
	// it is.
	body->SetType(ph_staticBody);
	EXPECT_EQ(body->GetMass(), 0.0f);
	EXPECT_EQ(body->GetLinearVelocity(), phVec2(0.0f, 0.0f));
	EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
	world.Step(dt, 8, 8);
	EXPECT_EQ(body->GetPosition(), phVec2(0.0f, 5.0f));

	body->SetType(ph_dynamicBody);
	// Becoming dynamic again recomputes the mass from the fixture (a 2×2 box of density 1 gives 4)
	// and wakes the body.
	EXPECT_FLOAT_EQ(body->GetMass(), 4.0f);
	EXPECT_TRUE(body->IsAwake());
	world.Step(dt, 8, 8);
	EXPECT_LT(body->GetPosition().y, 5.0f);
}

TEST(phBody, SerialNumbersGrowAcrossWorlds)
{
	int32 first;
	{
		phWorld world(phVec2(0.0f, 0.0f), true, false);
		first = phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f))->GetSerial();
		EXPECT_EQ(phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f))->GetSerial(), first + 1);
	}
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	// The serial counter outlives the first world, so the next world continues at first + 2.
	EXPECT_EQ(phAddBody(world, ph_staticBody, phVec2(0.0f, 0.0f))->GetSerial(), first + 2);
}

TEST(phBody, SleepAndWake)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddGround(world);
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.5f), 0.5f, 0.5f);
	// A lone body in the air with no gravity sleeps after half a second of rest.
	phBody* floating = phAddCircle(world, ph_dynamicBody, phVec2(10.0f, 10.0f), 0.5f);
	floating->m_gravityEffected = false;

	int steps = 0;
	// The cap of 300 steps is five seconds of simulation.
	while (box->IsAwake() && steps < 300)
	{
		world.Step(dt, 10, 10);
		++steps;
	}
	EXPECT_FALSE(box->IsAwake());
	EXPECT_FALSE(floating->IsAwake());
	// Resting for half a second takes at least 30 steps at 60 Hz.
	EXPECT_GE(steps, 30);
	// A body put to sleep has its velocity zeroed.
	EXPECT_EQ(box->GetLinearVelocity(), phVec2(0.0f, 0.0f));

	// A velocity wakes it; an impulse on a sleeping body too.
	box->SetLinearVelocity(phVec2(0.0f, 1.0f));
	EXPECT_TRUE(box->IsAwake());
	floating->ApplyLinearImpulse(phVec2(1.0f, 0.0f), floating->GetWorldCenter());
	EXPECT_TRUE(floating->IsAwake());
	EXPECT_GT(floating->GetLinearVelocity().x, 0.0f);

	// Without sleeping allowed nothing sleeps.
	phWorld awake(phVec2(0.0f, -10.0f), false, false);
	awake.m_physicalBits = ph_testPhysicalBits;
	phAddGround(awake);
	phBody* other = phAddBox(awake, ph_dynamicBody, phVec2(0.0f, 0.5f), 0.5f, 0.5f);
	for (int i = 0; i < 120; ++i)
	{
		awake.Step(dt, 10, 10);
	}
	EXPECT_TRUE(other->IsAwake());
}

TEST(phBody, DestroyBodyTakesItsJointsContactsAndFixtures)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phBody* ground = phAddGround(world);
	phBody* a = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.5f), 0.5f, 0.5f);
	phBody* b = phAddBox(world, ph_dynamicBody, phVec2(1.0f, 0.5f), 0.5f, 0.5f);
	phRevoluteJointDef jd;
	jd.Initialize(a, b, phVec2(0.5f, 1.0f));
	world.CreateJoint(&jd);
	world.Step(dt, 8, 8);
	world.Step(dt, 8, 8);
	// Contacts are counted only after the world has stepped.
	ASSERT_GT(world.GetContactCount(), 0);
	EXPECT_EQ(world.GetJointCount(), 1);

	world.DestroyBody(a);
	// Destroying a removes its joint, detaches that joint from b, and leaves two proxies, one each
	// for ground and b.
	EXPECT_EQ(world.GetBodyCount(), 2);
	EXPECT_EQ(world.GetJointCount(), 0);
	EXPECT_EQ(b->GetJointList(), nullptr);
	EXPECT_EQ(world.GetProxyCount(), 2);
	// No remaining contact may refer to a fixture of a.
	for (const phContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
	{
		EXPECT_NE(c->GetFixtureA()->GetBody(), a);
		EXPECT_NE(c->GetFixtureB()->GetBody(), a);
	}

	world.DestroyBody(b);
	world.DestroyBody(ground);
	EXPECT_EQ(world.GetBodyCount(), 0);
	EXPECT_EQ(world.GetContactCount(), 0);
	// Once every body is gone, the world holds no contacts and no proxies.
	EXPECT_EQ(world.GetProxyCount(), 0);
	EXPECT_EQ(world.GetBodyList(), nullptr);
}
}
