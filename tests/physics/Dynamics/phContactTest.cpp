/*
 * Tests of when the world makes, keeps and ends contacts between fixtures, and of the separate
 * rule that decides whether a touching contact pushes. Each test builds a fresh world through the
 * phWorldTestSupport helpers, steps it, and reads the result back through GetContactCount,
 * GetContactList and each contact's IsTouching, IsPhysical and manifold. The filter tests compare
 * the default filter's answer for a pair with whether a step really creates a contact. The
 * remaining tests change filters, joints, transforms or sleep between steps and check when the
 * contact list reacts: at once, at the next step, or only after a wake.
 */
#include "Dynamics/Joints/phWeldJoint.h"
#include "phWorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const float32 dt = 1.0f / 60.0f;

// Builds a filter from its four fields; both group indices default to 0, which the cases treat as
// no group.
phFilterData MakeFilter(uint32 category, uint32 mask, int16 group = 0, int16 group2 = 0)
{
	phFilterData filter;
	filter.categoryBits = category;
	filter.maskBits = mask;
	filter.groupIndex = group;
	filter.groupIndex2 = group2;
	return filter;
}

TEST(phContactFilter, CollideRule)
{
	// Each case gives the two fixtures' filters, the world's two exclude words and the expected
	// answer. Read together, the cases expect a contact only when each fixture's category meets
	// the other's mask, and a shared nonzero group index strikes the bits of its own exclude word.
	struct Case
	{
		const char* name;
		phFilterData a, b;
		uint32 exclude, exclude2;
		bool collides;
	};
	// Worked case: "shared group keeps bits outside them" has category and mask 3 in both fixtures
	// and exclude word 1; striking bit 1 leaves bit 2 in each direction, so the pair still
	// collides.
	const Case cases[] = {
		{ "defaults", phFilterData(), phFilterData(), 0, 0, true },
		{ "both directions meet", MakeFilter(1, 2), MakeFilter(2, 1), 0, 0, true },
		{ "one direction only", MakeFilter(1, 2), MakeFilter(2, 4), 0, 0, false },
		{ "empty mask", MakeFilter(1, 0), MakeFilter(1, 1), 0, 0, false },
		{ "high category bits", MakeFilter(0x80000000u, 0x80000000u), MakeFilter(0x80000000u, 0x80000000u), 0, 0, true },
		{ "high bits beyond the default mask", MakeFilter(0x10000u, 0xFFFFFFFFu), MakeFilter(1, 0xFFFFu), 0, 0, false },
		{ "shared group loses the exclude bits", MakeFilter(1, 1, 5), MakeFilter(1, 1, 5), 1, 0, false },
		{ "shared group keeps bits outside them", MakeFilter(3, 3, 5), MakeFilter(3, 3, 5), 1, 0, true },
		{ "exclude bits covering one direction", MakeFilter(1, 2, 5), MakeFilter(2, 1, 5), 2, 0, false },
		{ "group 0 is never shared", MakeFilter(1, 1, 0), MakeFilter(1, 1, 0), 0xFFFFFFFFu, 0xFFFFFFFFu, true },
		{ "shared negative group", MakeFilter(1, 1, -3), MakeFilter(1, 1, -3), 1, 0, false },
		{ "different groups", MakeFilter(1, 1, 5), MakeFilter(1, 1, 6), 0xFFFFFFFFu, 0, true },
		{ "negative group does not forbid", MakeFilter(1, 1, -3), MakeFilter(1, 1, -3), 0, 0, true },
		{ "shared second group", MakeFilter(1, 1, 0, 7), MakeFilter(1, 1, 0, 7), 0, 1, false },
		{ "second group uses its own word", MakeFilter(1, 1, 0, 7), MakeFilter(1, 1, 0, 7), 1, 0, true },
		{ "first group uses its own word", MakeFilter(1, 1, 7, 0), MakeFilter(1, 1, 7, 0), 0, 1, true },
		{ "both groups shared", MakeFilter(3, 3, 7, 8), MakeFilter(3, 3, 7, 8), 1, 2, false },
	};
	for (const Case& c : cases)
	{
		// A fresh serial world per case, so no contact from an earlier case can carry over.
		phWorld world(phVec2(0.0f, 0.0f), true, false);
		world.m_filterGroupExcludeBits = c.exclude;
		world.m_filterGroupExcludeBits2 = c.exclude2;
		// Stored for the owner only: it changes no case.
		world.m_filterGroupIncludeBits = 0xFFFFFFFFu;
		phBody* bodyA = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
		phBody* bodyB = phAddBody(world, ph_dynamicBody, phVec2(0.5f, 0.0f));
		phFixture* a = phAddShape(bodyA, phMakeBox(1.0f, 1.0f), 1.0f, 0.5f, c.a);
		phFixture* b = phAddShape(bodyB, phMakeBox(1.0f, 1.0f), 1.0f, 0.5f, c.b);
		// Both argument orders are checked, because the answer must not depend on which fixture
		// comes first.
		EXPECT_EQ(ph_defaultFilter.ShouldCollide(a, b), c.collides) << c.name;
		EXPECT_EQ(ph_defaultFilter.ShouldCollide(b, a), c.collides) << c.name;

		// The world makes a contact exactly for the pairs that collide.
		world.Step(dt, 1, 1);
		EXPECT_EQ(world.GetContactCount(), c.collides ? 1 : 0) << c.name;
	}
}

TEST(phContactFilter, PhysicalRule)
{
	// Each case sets the world's physical bits and two filters that all collide, so only the
	// physical answer varies.
	struct Case
	{
		const char* name;
		uint32 physicalBits;
		phFilterData a, b;
		bool physical;
	};
	// Worked case: "forward only" has A category 3 mask 3 and B category 3 mask 1 with physical
	// bits 2; A's category against B's mask gives 1, which has no bit 2, so the contact only
	// overlaps.
	const Case cases[] = {
		{ "no physical bits", 0, phFilterData(), phFilterData(), false },
		{ "default category", 1, phFilterData(), phFilterData(), true },
		{ "category outside the physical bits", 2, phFilterData(), phFilterData(), false },
		{ "forward only", 2, MakeFilter(3, 3), MakeFilter(3, 1), false },
		{ "both directions", 2, MakeFilter(3, 3), MakeFilter(2, 2), true },
		{ "high bit", 0x80000000u, MakeFilter(0x80000001u, 0x80000000u), MakeFilter(0x80000000u, 0x80000001u), true },
		// Groups do not enter the physical rule.
		{ "shared group", 1, MakeFilter(1, 1, 4), MakeFilter(1, 1, 4), true },
	};
	for (const Case& c : cases)
	{
		phWorld world(phVec2(0.0f, 0.0f), true, false);
		world.m_physicalBits = c.physicalBits;
		// With no exclude bits the shared group cannot refuse the pair, so the contact exists in
		// every case and only the physical rule is tested.
		world.m_filterGroupExcludeBits = 0;
		phBody* bodyA = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
		phBody* bodyB = phAddBody(world, ph_dynamicBody, phVec2(0.5f, 0.0f));
		phAddShape(bodyA, phMakeBox(1.0f, 1.0f), 1.0f, 0.5f, c.a);
		phAddShape(bodyB, phMakeBox(1.0f, 1.0f), 1.0f, 0.5f, c.b);
		world.Step(dt, 1, 1);
		world.Step(dt, 1, 1);
		ASSERT_EQ(world.GetContactCount(), 1) << c.name;
		const phContact* contact = world.GetContactList();
		EXPECT_EQ(contact->IsPhysical(), c.physical) << c.name;
		EXPECT_TRUE(contact->IsTouching()) << c.name;
		// A touching contact that is not physical keeps an empty manifold.
		EXPECT_EQ(contact->GetManifold()->pointCount > 0, c.physical) << c.name;
	}
}

// A world in which category 2 is solid and category 1 only overlaps, with a ground of both.
std::unique_ptr<phWorld> MakeGhostWorld(bool allowSleep)
{
	// The third argument false keeps this world serial.
	auto world = std::make_unique<phWorld>(phVec2(0.0f, -10.0f), allowSleep, false);
	world->m_physicalBits = 0x2;
	phBody* ground = phAddBody(*world, ph_staticBody, phVec2(0.0f, -1.0f));
	// Category 3 holds both bit 1 and bit 2 and the mask is all ones, so the ground collides with
	// either kind. Against a category 1 box no direction holds bit 2, so that contact only
	// overlaps; against category 2 both directions do, so it is solid.
	phAddShape(ground, phMakeBox(40.0f, 1.0f), 0.0f, 0.6f, MakeFilter(3, 0xFFFFFFFFu));
	return world;
}

TEST(phContact, OverlapOnlyContactsReportWithoutPushing)
{
	std::unique_ptr<phWorld> owner = MakeGhostWorld(true);
	phWorld& world = *owner;
	phBody* ghost = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.45f));
	phAddShape(ghost, phMakeBox(0.5f, 0.5f), 1.0f, 0.6f, MakeFilter(1, 0xFFFFFFFFu));
	phBody* solid = phAddBody(world, ph_dynamicBody, phVec2(5.0f, 0.45f));
	// Category 3 includes bit 2, so this box lands on the ground as a solid one.
	phAddShape(solid, phMakeBox(0.5f, 0.5f), 1.0f, 0.6f, MakeFilter(3, 0xFFFFFFFFu));

	phVec2 v(0.0f, 0.0f);
	bool ghostTouched = false;
	for (int i = 0; i < 60; ++i)
	{
		world.Step(dt, 10, 10);
		// Compared exactly, so any impulse from the ground contact, however small, would make the
		// ghost's velocity differ from pure gravity.
		v += dt * phVec2(0.0f, -10.0f);
		// The ghost falls freely through the ground.
		ASSERT_EQ(ghost->GetLinearVelocity(), v);
		for (const phContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
		{
			bool isGhost = c->GetFixtureA()->GetBody() == ghost || c->GetFixtureB()->GetBody() == ghost;
			if (isGhost && c->IsTouching())
			{
				ghostTouched = true;
				EXPECT_FALSE(c->IsPhysical());
				EXPECT_EQ(c->GetManifold()->pointCount, 0);
			}
		}
	}
	EXPECT_TRUE(ghostTouched);
	// Sixty steps of free fall from 0.45 drop it by about half of 10 times one second squared, to
	// near -4.55, well below -4.
	EXPECT_LT(ghost->GetPosition().y, -4.0f);
	// The solid box rests on the ground.
	EXPECT_NEAR(solid->GetPosition().y, 0.5f, 0.02f);
}

TEST(phContact, AFilterChangeTurnsASolidContactOverlapOnlyAndBack)
{
	// Without sleeping, so that the resting box's contact is updated in every step.
	std::unique_ptr<phWorld> owner = MakeGhostWorld(false);
	phWorld& world = *owner;
	phBody* box = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
	phAddShape(box, phMakeBox(0.5f, 0.5f), 1.0f, 0.6f, MakeFilter(2, 0xFFFFFFFFu));
	for (int i = 0; i < 30; ++i)
	{
		world.Step(dt, 10, 10);
	}
	// The box and the ground are the only pair that can touch, so the first contact in the list is
	// theirs.
	const phContact* contact = world.GetContactList();
	ASSERT_NE(contact, nullptr);
	ASSERT_TRUE(contact->IsPhysical());
	const float32 restingY = box->GetPosition().y;
	EXPECT_NEAR(restingY, 0.5f, 0.02f);

	// Still colliding but no longer solid: the box sinks into the ground from the next step.
	box->GetFixtureList()->SetFilterData(MakeFilter(1, 0xFFFFFFFFu));
	// Read before any step: the physical answer follows the new filter at once.
	EXPECT_FALSE(contact->IsPhysical());
	for (int i = 0; i < 20; ++i)
	{
		world.Step(dt, 10, 10);
	}
	// The same contact object is still first in the list: the filter still collides, so the
	// contact is neither destroyed nor remade.
	ASSERT_EQ(world.GetContactList(), contact);
	EXPECT_TRUE(contact->IsTouching());
	EXPECT_EQ(contact->GetManifold()->pointCount, 0);
	EXPECT_LT(box->GetPosition().y, restingY - 0.2f);

	// Solid again: the ground holds it.
	box->GetFixtureList()->SetFilterData(MakeFilter(2, 0xFFFFFFFFu));
	EXPECT_TRUE(contact->IsPhysical());
	world.Step(dt, 10, 10);
	// A single step is enough for the contact to regain manifold points.
	EXPECT_GT(contact->GetManifold()->pointCount, 0);
	const float32 heldY = box->GetPosition().y;
	for (int i = 0; i < 30; ++i)
	{
		world.Step(dt, 10, 10);
	}
	// Over 30 more steps the box may sink by at most 0.05.
	EXPECT_GT(box->GetPosition().y, heldY - 0.05f);
}

TEST(phContact, OverlapOnlyTouchWakesNobodyButSolidTouchDoes)
{
	// With physical bits 0 every contact only overlaps; with 1 the default-category circles touch
	// as solids.
	for (uint32 physicalBits : { 0u, 1u })
	{
		phWorld world(phVec2(0.0f, 0.0f), true, false);
		world.m_physicalBits = physicalBits;
		phBody* sleeper = phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 0.5f);
		phBody* mover = phAddCircle(world, ph_dynamicBody, phVec2(-1.5f, 0.0f), 0.5f);
		sleeper->SetAwake(false);
		mover->m_gravityEffected = false;
		// The surfaces start 0.5 apart; twelve steps at 3 per second cover 0.6, so the mover
		// reaches the sleeper within the loop.
		mover->SetLinearVelocity(phVec2(3.0f, 0.0f));
		mover->SetAwake(true);

		bool touched = false;
		bool sleeperWoke = false;
		for (int i = 0; i < 12; ++i)
		{
			world.Step(dt, 8, 8);
			const phContact* c = world.GetContactList();
			touched = touched || (c != nullptr && c->IsTouching());
			sleeperWoke = sleeperWoke || sleeper->IsAwake();
		}
		EXPECT_TRUE(touched) << physicalBits;
		EXPECT_EQ(sleeperWoke, physicalBits != 0) << physicalBits;
	}
}

TEST(phContact, NoContactsOnOneBodyOrBetweenBodiesThatCannotMove)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	// Pairs tried: two overlapping shapes of one body, two static bodies, and a static against a
	// kinematic body; none may get a contact.
	phBody* twoShapes = phAddBody(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
	phAddShape(twoShapes, phMakeBox(1.0f, 1.0f));
	phAddShape(twoShapes, phMakeBox(1.0f, 1.0f, phVec2(0.5f, 0.0f)));
	phAddBox(world, ph_staticBody, phVec2(10.0f, 0.0f), 1.0f, 1.0f);
	phAddBox(world, ph_staticBody, phVec2(10.5f, 0.0f), 1.0f, 1.0f);
	phAddBox(world, ph_kinematicBody, phVec2(11.0f, 0.0f), 1.0f, 1.0f);
	world.Step(dt, 8, 8);
	world.Step(dt, 8, 8);
	EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(phContact, APairGetsOneContactWhateverItsProxiesDo)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phBody* a = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f, 1.0f);
	phBody* b = phAddBox(world, ph_dynamicBody, phVec2(1.5f, 0.0f), 1.0f, 1.0f);
	world.Step(dt, 8, 8);
	// A single step is enough for the pair to get its contact.
	ASSERT_EQ(world.GetContactCount(), 1);
	// Jumps beyond the fat boxes re-pair the proxies at once, from either side.
	for (int i = 0; i < 4; ++i)
	{
		b->SetTransform(phVec2(1.5f, (i % 2 == 0) ? 0.5f : 0.0f), 0.0f);
		a->SetTransform(phVec2(0.0f, (i % 2 == 0) ? -0.3f : 0.0f), 0.0f);
		// Checked without a step: moving the proxies pairs them again inside SetTransform, and the
		// pair still holds one contact.
		EXPECT_EQ(world.GetContactCount(), 1);
	}
}

TEST(phContact, JointsWithoutCollideConnectedEndTheirBodiesContacts)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phBody* a = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f, 1.0f);
	phBody* b = phAddBox(world, ph_dynamicBody, phVec2(1.9f, 0.0f), 1.0f, 1.0f);
	world.Step(dt, 8, 8);
	world.Step(dt, 8, 8);
	ASSERT_EQ(world.GetContactCount(), 1);

	phWeldJointDef jd;
	jd.Initialize(a, b, phVec2(1.0f, 0.0f));
	phJoint* joint = world.CreateJoint(&jd);
	ASSERT_NE(joint, nullptr);
	// The joint does not end the contact when created; that happens in the next step.
	EXPECT_EQ(world.GetContactCount(), 1);
	world.Step(dt, 8, 8);
	EXPECT_EQ(world.GetContactCount(), 0);
	// Moving the proxies does not bring it back while the joint lives.
	b->SetTransform(phVec2(1.9f, 0.5f), 0.0f);
	EXPECT_EQ(world.GetContactCount(), 0);

	world.DestroyJoint(joint);
	b->SetTransform(phVec2(1.9f, 0.0f), 0.0f);
	// Checked without a step: once the joint is gone, the move pairs the bodies again at once.
	EXPECT_EQ(world.GetContactCount(), 1);
}

TEST(phContact, RefilteringDestroysOrKeepsTheContact)
{
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phBody* a = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f, 1.0f);
	phAddBox(world, ph_dynamicBody, phVec2(1.5f, 0.0f), 1.0f, 1.0f);
	world.Step(dt, 8, 8);
	ASSERT_EQ(world.GetContactCount(), 1);

	// Still accepted: the contact stays and is updated.
	a->GetFixtureList()->SetFilterData(MakeFilter(1, 3));
	world.Step(dt, 8, 8);
	EXPECT_EQ(world.GetContactCount(), 1);

	// Refused: gone at the next update.
	a->GetFixtureList()->SetFilterData(MakeFilter(1, 2));
	world.Step(dt, 8, 8);
	EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(phContact, ARefilterJudgesAgainThePairsTheFilterRefusedOrAllowed)
{
	// A filter whose answer the test turns; the bodies never move, so only a refilter pairs them
	// again.
	struct Switch : phContactFilter
	{
		bool ShouldCollide(phFixture* a, phFixture* b) override { return allow && phContactFilter::ShouldCollide(a, b); }
		bool allow = false;
	} filter;
	phWorld world(phVec2(0.0f, 0.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	world.SetContactFilter(&filter);
	phBody* a = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.0f), 1.0f, 1.0f);
	phAddBox(world, ph_dynamicBody, phVec2(1.5f, 0.0f), 1.0f, 1.0f);
	world.Step(dt, 8, 8);
	ASSERT_EQ(world.GetContactCount(), 0);

	filter.allow = true;
	world.Step(dt, 8, 8);
	// The filter now allows the pair, but nothing pairs the unmoving proxies again, so still no
	// contact.
	EXPECT_EQ(world.GetContactCount(), 0);
	// Refilter makes the pair be judged again, so the next step creates the contact.
	a->GetFixtureList()->Refilter();
	world.Step(dt, 8, 8);
	EXPECT_EQ(world.GetContactCount(), 1);

	filter.allow = false;
	a->GetFixtureList()->Refilter();
	// A refilter under a refusing filter ends the contact at the next step.
	world.Step(dt, 8, 8);
	EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(phContact, ContactsOfSleepingBodiesAreLeftAlone)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddGround(world);
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.5f), 0.5f, 0.5f);
	for (int i = 0; i < 200 && box->IsAwake(); ++i)
	{
		world.Step(dt, 10, 10);
	}
	ASSERT_FALSE(box->IsAwake());
	ASSERT_EQ(world.GetContactCount(), 1);

	// Moved far away while asleep: its contact is neither updated nor destroyed...
	box->SetTransform(phVec2(0.0f, 20.0f), 0.0f);
	// A mask of 0 refuses every pair, yet the contact stays while the body sleeps.
	box->GetFixtureList()->SetFilterData(MakeFilter(1, 0));
	world.Step(dt, 10, 10);
	EXPECT_EQ(world.GetContactCount(), 1);
	EXPECT_TRUE(world.GetContactList()->IsTouching());

	// ...until the body wakes.
	box->SetAwake(true);
	world.Step(dt, 10, 10);
	// Awake, the body's contact is updated in this step and destroyed under the refusing filter.
	EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(phContact, ImpulsesCarryOverWhileFeaturesMatch)
{
	phWorld world(phVec2(0.0f, -10.0f), true, false);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddGround(world);
	phBody* box = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.5f), 0.5f, 0.5f);
	for (int i = 0; i < 20; ++i)
	{
		world.Step(dt, 10, 10);
	}
	const phContact* c = world.GetContactList();
	ASSERT_NE(c, nullptr);
	// The flat box rests on the ground edge to edge, so its manifold holds two points.
	ASSERT_EQ(c->GetManifold()->pointCount, 2);
	// A resting box carries its weight over both points, and the weight per step is m g dt.
	float32 total = c->GetManifold()->points[0].normalImpulse + c->GetManifold()->points[1].normalImpulse;
	// With gravity 10 and dt 1/60 the expected total is the mass divided by 6; the impulses carry
	// over from step to step, so the points hold the whole weight.
	EXPECT_NEAR(total, box->GetMass() * 10.0f * dt, 0.01f);
}
}
