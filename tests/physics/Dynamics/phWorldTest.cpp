#include "Dynamics/Joints/phRevoluteJoint.h"
#include "phWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
const float32 dt = 1.0f / 60.0f;

// Runs a function from inside the pre-solve hook of a world.
struct HookRunner
{
	explicit HookRunner(phWorld& world)
	{
		world.m_preSolveCallback = &HookRunner::Call;
		world.m_preSolveUserData = this;
	}

	static void Call(void* self)
	{
		HookRunner* runner = static_cast<HookRunner*>(self);
		++runner->calls;
		if (runner->function)
		{
			runner->function();
		}
	}

	int calls = 0;
	std::function<void()> function;
};

TEST(phWorld, PreSolveHookRunsOncePerStepBetweenUpdateAndSolve)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddGround(world);
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.49f), 0.5f, 0.5f);

	HookRunner hook(world);
	phVec2 velocityBefore(0.0f, 0.0f);
	bool sawFreshContact = false;
	hook.function = [&]
	{
		EXPECT_TRUE(world.IsLocked());
		// No impulse or gravity of this step has been applied yet.
		EXPECT_EQ(box->GetLinearVelocity(), velocityBefore);
		const phContact* c = world.GetContactList();
		if (c != nullptr && c->IsTouching() && c->GetManifold()->pointCount > 0)
		{
			sawFreshContact = true;
			EXPECT_EQ(c->GetTangentSpeed(), 0.0f);
			EXPECT_FLOAT_EQ(c->GetFriction(), 0.6f);
		}
	};

	// The new fixture's contact is found at the start of the first step and updated before the
	// hook runs.
	world.Step(dt, 10, 10);
	EXPECT_EQ(hook.calls, 1);
	EXPECT_TRUE(sawFreshContact);
	for (int i = 0; i < 5; ++i)
	{
		velocityBefore = box->GetLinearVelocity();
		world.Step(dt, 10, 10);
	}
	EXPECT_EQ(hook.calls, 6);
	EXPECT_TRUE(sawFreshContact);
	EXPECT_FALSE(world.IsLocked());
}

TEST(phWorld, CreationIsRefusedWhileLocked)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	phBody* a = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f);
	phBody* b = phAddCircle(world, ph_dynamicBody, phVec2(2.0f, 0.0f), 0.5f);
	phRevoluteJointDef jd;
	jd.Initialize(a, b, phVec2(1.0f, 0.0f));
	phJoint* joint = world.CreateJoint(&jd);
	ASSERT_NE(joint, nullptr);

	HookRunner hook(world);
	hook.function = [&]
	{
		phBodyDef bd;
		bd.type = ph_dynamicBody;
		EXPECT_EQ(world.CreateBody(&bd), nullptr);
		EXPECT_EQ(world.CreateJoint(&jd), nullptr);
		phCircleShape circle;
		circle.m_radius = 1.0f;
		EXPECT_EQ(phAddShape(a, circle), nullptr);
		world.DestroyBody(b);
		world.DestroyJoint(joint);
		a->DestroyFixture(a->GetFixtureList());
		phMassData md = { 10.0f, phVec2(0.0f, 0.0f), 1.0f };
		a->SetMassData(&md);
		a->SetTransform(phVec2(5.0f, 5.0f), 1.0f);
	};
	world.Step(dt, 8, 8);

	EXPECT_EQ(hook.calls, 1);
	EXPECT_EQ(world.GetBodyCount(), 2);
	EXPECT_EQ(world.GetJointCount(), 1);
	EXPECT_EQ(a->GetFixtureCount(), 1);
	EXPECT_NE(a->GetMass(), 10.0f);
	EXPECT_LT(a->GetPosition().x, 1.0f);

	// Unlocked again after the step.
	hook.function = nullptr;
	phBodyDef bd;
	EXPECT_NE(world.CreateBody(&bd), nullptr);
}

TEST(phWorld, ZeroTimeStepUpdatesContactsButSolvesNothing)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddGround(world);
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.45f), 0.5f, 0.5f);
	HookRunner hook(world);

	box->ApplyForce(phVec2(5.0f, 0.0f), box->GetWorldCenter());
	world.Step(0.0f, 10, 10);
	world.Step(0.0f, 10, 10);
	EXPECT_EQ(hook.calls, 2);
	ASSERT_EQ(world.GetContactCount(), 1);
	EXPECT_TRUE(world.GetContactList()->IsTouching());
	EXPECT_EQ(box->GetPosition(), phVec2(0.0f, 0.45f));
	EXPECT_EQ(box->GetLinearVelocity(), phVec2(0.0f, 0.0f));

	// The force was cleared, and the next real step is the world's first (no warm start).
	world.Step(dt, 10, 10);
	EXPECT_NEAR(box->GetLinearVelocity().x, 0.0f, 1e-6f);
}

// Records every reported hit and answers with a fixed value, or with the hit's own fraction.
struct RecordingRayCast : public phRayCastCallback
{
	static constexpr float32 clip = 2.0f;

	explicit RecordingRayCast(float32 answer) : answer(answer) {}

	float32 ReportFixture(phFixture* fixture, const phVec2& point, const phVec2& normal, float32 fraction) override
	{
		hits.push_back(fraction);
		points.push_back(point);
		normals.push_back(normal);
		return answer == clip ? fraction : answer;
	}

	float32 answer;
	std::vector<float32> hits;
	std::vector<phVec2> points;
	std::vector<phVec2> normals;
};

TEST(phWorld, RayCastCallbackProtocol)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	// Boxes entered at x = 1.5, 4.5 and 7.5 along the ray from (0, 0) to (10, 0).
	for (float32 x : { 2.0f, 5.0f, 8.0f })
	{
		phAddBox(world, ph_staticBody, phVec2(x, 0.0f), 0.5f, 0.5f);
	}
	const phVec2 p1(0.0f, 0.0f), p2(10.0f, 0.0f);

	// 0 ends the cast at the first hit.
	RecordingRayCast stop(0.0f);
	world.RayCast(&stop, p1, p2);
	EXPECT_EQ(stop.hits.size(), 1u);

	// -1 ignores every fixture and goes on unclipped; 1 also reports every hit.
	for (float32 answer : { -1.0f, 1.0f })
	{
		RecordingRayCast all(answer);
		world.RayCast(&all, p1, p2);
		ASSERT_EQ(all.hits.size(), 3u) << answer;
		std::sort(all.hits.begin(), all.hits.end());
		EXPECT_NEAR(all.hits[0], 0.15f, 1e-5f);
		EXPECT_NEAR(all.hits[1], 0.45f, 1e-5f);
		EXPECT_NEAR(all.hits[2], 0.75f, 1e-5f);
	}

	// Returning the fraction clips the ray: the nearest hit is always found, and nothing beyond a
	// reported hit is reported later.
	RecordingRayCast nearest(RecordingRayCast::clip);
	world.RayCast(&nearest, p1, p2);
	ASSERT_FALSE(nearest.hits.empty());
	for (size_t i = 1; i < nearest.hits.size(); ++i)
	{
		EXPECT_LT(nearest.hits[i], nearest.hits[i - 1]);
	}
	EXPECT_NEAR(nearest.hits.back(), 0.15f, 1e-5f);
	EXPECT_NEAR(nearest.points.back().x, 1.5f, 1e-4f);
	EXPECT_NEAR(nearest.points.back().y, 0.0f, 1e-6f);
	EXPECT_NEAR(nearest.normals.back().x, -1.0f, 1e-6f);
}

struct CountingQuery : public phQueryCallback
{
	bool ReportFixture(phFixture* fixture) override
	{
		fixtures.push_back(fixture);
		return static_cast<int>(fixtures.size()) < limit;
	}

	int limit = 1000;
	std::vector<phFixture*> fixtures;
};

TEST(phWorld, QueryAABBReportsFatBoxesUntilTold)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	for (int i = 0; i < 5; ++i)
	{
		phAddBox(world, ph_staticBody, phVec2(3.0f * static_cast<float32>(i), 0.0f), 0.5f, 0.5f);
	}
	phAABB box;
	box.lowerBound.Set(-1.0f, -1.0f);
	box.upperBound.Set(6.55f, 1.0f);
	CountingQuery all;
	world.QueryAABB(&all, box);
	// The third box's shape starts at 5.49, its fat box at 5.39; the fourth's fat box at 8.39.
	EXPECT_EQ(all.fixtures.size(), 3u);

	CountingQuery one;
	one.limit = 1;
	world.QueryAABB(&one, box);
	EXPECT_EQ(one.fixtures.size(), 1u);
}

TEST(phWorld, PyramidStandsAndFallsAsleep)
{
	phWorld world(phVec2(0.0f, -10.0f), true);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddGround(world);
	std::vector<phBody*> boxes = phAddPyramid(world, 10);
	ASSERT_EQ(boxes.size(), 55u);
	std::vector<phVec2> start;
	for (phBody* b : boxes)
	{
		start.push_back(b->GetPosition());
	}

	float32 worstDrift = 0.0f;
	for (int i = 0; i < 600; ++i)
	{
		world.Step(dt, 100, 100);
		for (size_t k = 0; k < boxes.size(); ++k)
		{
			worstDrift = std::max(worstDrift, (boxes[k]->GetPosition() - start[k]).Length());
		}
	}
	EXPECT_LT(worstDrift, 0.05f);
	for (phBody* b : boxes)
	{
		EXPECT_FALSE(b->IsAwake());
	}
}

phFilterData MakeFilter(uint32 category, uint32 mask)
{
	phFilterData filter;
	filter.categoryBits = category;
	filter.maskBits = mask;
	return filter;
}

TEST(phWorld, IslandsSleepSeparately)
{
	struct Case
	{
		const char* name;
		// Where the second box stands, and the filters of the ground, the moving box and the second.
		phVec2 second;
		uint32 physicalBits;
		phFilterData groundFilter, movingFilter, secondFilter;
		bool secondSleeps;
	};
	const phFilterData plain;
	const Case cases[] = {
		// Sharing only the static ground does not join two islands.
		{ "apart on one ground", phVec2(10.0f, 0.5f), 0x1, plain, plain, plain, true },
		// A solid stack is one island: the moving box keeps the one on it awake.
		{ "stacked", phVec2(0.0f, 1.5f), 0x1, plain, plain, plain, false },
		// Both stand solidly on the ground but only overlap each other: separate islands.
		{ "overlap only", phVec2(0.5f, 0.5f), 0x5, MakeFilter(0x5, 0xFF), MakeFilter(0x3, 0xFF), MakeFilter(0x4, 0x6), true },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, -10.0f), true, false);
		world.m_physicalBits = c.physicalBits;
		phBody* ground = phAddBody(world, ph_staticBody, phVec2(0.0f, -1.0f));
		phAddShape(ground, phMakeBox(40.0f, 1.0f), 0.0f, 0.6f, c.groundFilter);
		phBody* moving = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
		phAddShape(moving, phMakeBox(0.5f, 0.5f), 1.0f, 0.6f, c.movingFilter);
		phBody* second = phAddBody(world, ph_dynamicBody, c.second);
		phAddShape(second, phMakeBox(0.5f, 0.5f), 1.0f, 0.6f, c.secondFilter);

		bool overlapped = false;
		for (int i = 0; i < 180; ++i)
		{
			// A slow sideways drag keeps the first box moving.
			moving->SetLinearVelocity(phVec2(0.5f, moving->GetLinearVelocity().y));
			world.Step(dt, 10, 10);
			for (const phContact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
			{
				const phBody* a = contact->GetFixtureA()->GetBody();
				const phBody* b = contact->GetFixtureB()->GetBody();
				if ((a == moving && b == second) || (a == second && b == moving))
				{
					overlapped = overlapped || (contact->IsTouching() && !contact->IsPhysical());
				}
			}
		}
		EXPECT_TRUE(moving->IsAwake()) << c.name;
		EXPECT_EQ(!second->IsAwake(), c.secondSleeps) << c.name;
		EXPECT_NEAR(second->GetPosition().y, c.second.y, 0.05f) << c.name;
		if (c.physicalBits == 0x5)
		{
			EXPECT_TRUE(overlapped);
		}
	}
}

// A resting body's rest goes on when one of its contacts starts touching: waking an awake body
// changes nothing. The box comes to rest at once; a static block put beside it, within the skins,
// makes a new contact that starts touching some steps later.
TEST(phWorld, ATouchDoesNotRestartTheRestOfAnAwakeBody)
{
	for (int touchAt : { 5, 15, 25 })
	{
		phWorld world(phVec2(0.0f, -10.0f), true, false);
		world.m_physicalBits = ph_testPhysicalBits;
		phAddGround(world);
		phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.515f), 0.5f, 0.5f);

		int asleepAt = 0;
		bool touched = false;
		const phBody* block = nullptr;
		for (int step = 1; step <= 120 && asleepAt == 0; ++step)
		{
			if (step == touchAt)
			{
				block = phAddBox(world, ph_staticBody, phVec2(1.015f, 0.515f), 0.5f, 0.5f);
			}
			world.Step(dt, 10, 10);
			for (const phContactEdge* e = box->GetContactList(); e != nullptr; e = e->next)
			{
				touched = touched || (e->other == block && e->contact->IsTouching());
			}
			if (!box->IsAwake())
			{
				asleepAt = step;
			}
		}
		EXPECT_TRUE(touched) << touchAt;
		// Half a second of rest from the first step, whenever the touch came.
		EXPECT_GE(asleepAt, 30) << touchAt;
		EXPECT_LE(asleepAt, 31) << touchAt;
	}
}

// A box on the ground whose contacts pre-solve code turns into a conveyor or makes frictionless.
TEST(phContactSolver, TangentSpeedAndFrictionFromPreSolve)
{
	struct Case
	{
		float32 tangentSpeed;
		float32 friction;
		float32 startSpeed;
		float32 expectedSpeed;
	};
	const Case cases[] = {
		// A belt drags a resting box up to its speed.
		{ 1.0f, 2.0f, 0.0f, 1.0f },
		{ -0.5f, 2.0f, 0.0f, -0.5f },
		// Friction brings the sliding speed to 0.
		{ 0.0f, 2.0f, 2.0f, 0.0f },
		// No friction: the box slides on.
		{ 0.0f, 0.0f, 2.0f, 2.0f },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, -10.0f), false, false);
		world.m_physicalBits = ph_testPhysicalBits;
		phAddGround(world);
		phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.5f), 0.5f, 0.5f);
		box->SetLinearVelocity(phVec2(c.startSpeed, 0.0f));
		HookRunner hook(world);
		hook.function = [&]
		{
			for (phContact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
			{
				// Whichever body is A, the box's speed relative to the ground along +x is driven
				// towards the tangent speed.
				contact->SetTangentSpeed(c.tangentSpeed);
				contact->SetFriction(c.friction);
			}
		};
		for (int i = 0; i < 120; ++i)
		{
			world.Step(dt, 10, 10);
		}
		EXPECT_NEAR(box->GetLinearVelocity().x, c.expectedSpeed, 0.02f) << c.tangentSpeed << " " << c.friction;
		EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.02f);
	}
}

TEST(phContactSolver, RestitutionAboveTheThreshold)
{
	struct Case
	{
		float32 approach;
		float32 restitution;
		float32 rebound;
	};
	const Case cases[] = {
		{ 4.0f, 0.5f, 2.0f },
		{ 4.0f, 1.0f, 4.0f },
		{ 4.0f, 0.0f, 0.0f },
		// Below 1 unit per second nothing bounces.
		{ 0.9f, 1.0f, 0.0f },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, 0.0f), false, false);
		world.m_physicalBits = ph_testPhysicalBits;
		phAddGround(world);
		phBody* ball = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.6f));
		phCircleShape circle;
		circle.m_radius = 0.5f;
		phFixtureDef fd;
		fd.shape = &circle;
		fd.density = 1.0f;
		fd.restitution = c.restitution;
		ball->CreateFixture(&fd);
		ball->SetLinearVelocity(phVec2(0.0f, -c.approach));
		for (int i = 0; i < 60; ++i)
		{
			world.Step(dt, 10, 10);
		}
		EXPECT_NEAR(ball->GetLinearVelocity().y, c.rebound, 0.05f) << c.approach << " " << c.restitution;
	}
}
}
