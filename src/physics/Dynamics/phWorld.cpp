#include "Dynamics/phWorld.h"

#include "Collision/phBroadPhase.h"
#include "Common/phStepPhases.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/Joints/phGearJoint.h"
#include "Dynamics/Joints/phJoint.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phIsland.h"

#include <new>

phWorld::phWorld(const phVec2& gravity, bool allowSleep, bool useWorkers)
	: m_contactManager(useWorkers)
{
	m_preSolveCallback = nullptr;
	m_preSolveUserData = nullptr;

	m_bodyList = nullptr;
	m_jointList = nullptr;

	m_bodyCount = 0;
	m_jointCount = 0;

	m_warmStarting = true;
	m_continuousPhysics = false;

	m_allowSleep = allowSleep;
	m_gravity = gravity;

	m_flags = e_clearForces;

	m_inv_dt0 = 0.0f;

	m_contactManager.m_allocator = &m_blockAllocator;

	m_physicalBits = 0;
	m_filterGroupExcludeBits = 0;
	m_filterGroupExcludeBits2 = 0;
	m_filterGroupIncludeBits = 0;
}

phWorld::~phWorld()
{
	// The workers go first; the pools then free every object at once.
	m_contactManager.shutdown();
}

void phWorld::SetContactFilter(phContactFilter* filter)
{
	m_contactManager.m_contactFilter = filter != nullptr ? filter : &ph_defaultFilter;
}

phBody* phWorld::CreateBody(const phBodyDef* def)
{
	if (IsLocked())
	{
		return nullptr;
	}

	void* mem = m_blockAllocator.Allocate(sizeof(phBody));
	phBody* b = new (mem) phBody(def, this);

	b->m_prev = nullptr;
	b->m_next = m_bodyList;
	if (m_bodyList != nullptr)
	{
		m_bodyList->m_prev = b;
	}
	m_bodyList = b;
	++m_bodyCount;

	return b;
}

void phWorld::DestroyBody(phBody* b)
{
	phAssert(m_bodyCount > 0);
	if (IsLocked())
	{
		return;
	}

	// One at a time from the head: destroying a joint can destroy gears on it that are further
	// down the list.
	while (b->m_jointList != nullptr)
	{
		DestroyJoint(b->m_jointList->joint);
	}

	phContactEdge* ce = b->m_contactList;
	while (ce != nullptr)
	{
		phContactEdge* ce0 = ce;
		ce = ce->next;
		m_contactManager.Destroy(ce0->contact);
	}
	b->m_contactList = nullptr;

	phFixture* f = b->m_fixtureList;
	while (f != nullptr)
	{
		phFixture* f0 = f;
		f = f->m_next;

		f0->DestroyProxy(&m_contactManager.m_broadPhase);
		f0->Destroy(&m_blockAllocator);
		f0->~phFixture();
		m_blockAllocator.Free(f0, sizeof(phFixture));
	}
	b->m_fixtureList = nullptr;
	b->m_fixtureCount = 0;

	if (b->m_prev != nullptr)
	{
		b->m_prev->m_next = b->m_next;
	}
	if (b->m_next != nullptr)
	{
		b->m_next->m_prev = b->m_prev;
	}
	if (b == m_bodyList)
	{
		m_bodyList = b->m_next;
	}

	--m_bodyCount;
	b->~phBody();
	m_blockAllocator.Free(b, sizeof(phBody));
}

namespace
{
// Flags every contact between the two bodies for filtering, so the next update re-runs the
// collide rule on it.
void phFlagContactsBetween(phBody* bodyA, phBody* bodyB)
{
	for (phContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
	{
		if (edge->other == bodyA)
		{
			edge->contact->FlagForFiltering();
		}
	}
}
}

phJoint* phWorld::CreateJoint(const phJointDef* def)
{
	if (IsLocked())
	{
		return nullptr;
	}

	// A joint needs two bodies to hang in.
	if (def->bodyA == nullptr || def->bodyB == nullptr)
	{
		return nullptr;
	}

	phJoint* j = phJoint::Create(def, &m_blockAllocator);
	if (j == nullptr)
	{
		return nullptr;
	}

	j->m_prev = nullptr;
	j->m_next = m_jointList;
	if (m_jointList != nullptr)
	{
		m_jointList->m_prev = j;
	}
	m_jointList = j;
	++m_jointCount;

	j->m_edgeA.joint = j;
	j->m_edgeA.other = j->m_bodyB;
	j->m_edgeA.prev = nullptr;
	j->m_edgeA.next = j->m_bodyA->m_jointList;
	if (j->m_bodyA->m_jointList != nullptr)
	{
		j->m_bodyA->m_jointList->prev = &j->m_edgeA;
	}
	j->m_bodyA->m_jointList = &j->m_edgeA;

	j->m_edgeB.joint = j;
	j->m_edgeB.other = j->m_bodyA;
	j->m_edgeB.prev = nullptr;
	j->m_edgeB.next = j->m_bodyB->m_jointList;
	if (j->m_bodyB->m_jointList != nullptr)
	{
		j->m_bodyB->m_jointList->prev = &j->m_edgeB;
	}
	j->m_bodyB->m_jointList = &j->m_edgeB;

	if (!def->collideConnected)
	{
		phFlagContactsBetween(def->bodyA, def->bodyB);
	}

	return j;
}

void phWorld::DestroyGearsOf(phJoint* joint)
{
	// A gear reads the joints it couples every step. It hangs on their moving bodies, so every gear
	// of this joint is in the joint list of its body B; each is destroyed from a fresh walk, as a
	// gear on one body has two edges in that list.
	for (;;)
	{
		phJoint* gear = nullptr;
		for (phJointEdge* je = joint->m_bodyB->m_jointList; je != nullptr; je = je->next)
		{
			if (je->joint->GetType() == e_gearJoint && static_cast<phGearJoint*>(je->joint)->Couples(joint))
			{
				gear = je->joint;
				break;
			}
		}
		if (gear == nullptr)
		{
			return;
		}
		DestroyJoint(gear);
	}
}

void phWorld::DestroyJoint(phJoint* j)
{
	if (IsLocked())
	{
		return;
	}

	if (j->GetType() == e_revoluteJoint || j->GetType() == e_prismaticJoint)
	{
		DestroyGearsOf(j);
	}

	const bool collideConnected = j->m_collideConnected;

	if (j->m_prev != nullptr)
	{
		j->m_prev->m_next = j->m_next;
	}
	if (j->m_next != nullptr)
	{
		j->m_next->m_prev = j->m_prev;
	}
	if (j == m_jointList)
	{
		m_jointList = j->m_next;
	}

	phBody* bodyA = j->m_bodyA;
	phBody* bodyB = j->m_bodyB;

	bodyA->SetAwake(true);
	bodyB->SetAwake(true);

	if (j->m_edgeA.prev != nullptr)
	{
		j->m_edgeA.prev->next = j->m_edgeA.next;
	}
	if (j->m_edgeA.next != nullptr)
	{
		j->m_edgeA.next->prev = j->m_edgeA.prev;
	}
	if (&j->m_edgeA == bodyA->m_jointList)
	{
		bodyA->m_jointList = j->m_edgeA.next;
	}
	j->m_edgeA.prev = nullptr;
	j->m_edgeA.next = nullptr;

	if (j->m_edgeB.prev != nullptr)
	{
		j->m_edgeB.prev->next = j->m_edgeB.next;
	}
	if (j->m_edgeB.next != nullptr)
	{
		j->m_edgeB.next->prev = j->m_edgeB.prev;
	}
	if (&j->m_edgeB == bodyB->m_jointList)
	{
		bodyB->m_jointList = j->m_edgeB.next;
	}
	j->m_edgeB.prev = nullptr;
	j->m_edgeB.next = nullptr;

	phJoint::Destroy(j, &m_blockAllocator);

	phAssert(m_jointCount > 0);
	--m_jointCount;

	if (!collideConnected)
	{
		phFlagContactsBetween(bodyA, bodyB);
	}
}

bool phWorld::IsIslandSeed(const phBody* body)
{
	// A body already taken, asleep, inactive or static starts no island.
	return (body->m_flags & phBody::e_islandFlag) == 0 && body->IsAwake() && body->IsActive() &&
		body->GetType() != ph_staticBody;
}

void phWorld::BuildIsland(phBody* seed, phIsland& island, phBody** stack, int32 stackSize)
{
	// Depth-first search over the constraint graph from the seed.
	const uint32 physicalBits = m_physicalBits;

	island.Clear();
	int32 stackCount = 0;
	stack[stackCount++] = seed;
	seed->m_flags |= phBody::e_islandFlag;

	while (stackCount > 0)
	{
		phBody* b = stack[--stackCount];
		island.Add(b);

		b->SetAwake(true);

		// Static bodies do not carry an island across them.
		if (b->GetType() == ph_staticBody)
		{
			continue;
		}

		for (phContactEdge* ce = b->m_contactList; ce != nullptr; ce = ce->next)
		{
			phContact* contact = ce->contact;

			if (contact->m_flags & phContact::e_islandFlag)
			{
				continue;
			}

			// Overlap-only contacts never join bodies.
			if (!contact->IsEnabled() || !contact->IsTouching() || !contact->IsPhysical(physicalBits))
			{
				continue;
			}

			phBody* other = ce->other;
			// The edge in body A's list is the contact's first.
			if (ce == &contact->m_nodeA)
			{
				island.Add(contact, b, other);
			}
			else
			{
				island.Add(contact, other, b);
			}
			contact->m_flags |= phContact::e_islandFlag;

			if (other->m_flags & phBody::e_islandFlag)
			{
				continue;
			}

			phAssert(stackCount < stackSize);
			stack[stackCount++] = other;
			other->m_flags |= phBody::e_islandFlag;
		}

		for (phJointEdge* je = b->m_jointList; je != nullptr; je = je->next)
		{
			if (je->joint->m_islandFlag)
			{
				continue;
			}

			phBody* other = je->other;

			if (!other->IsActive())
			{
				continue;
			}

			island.Add(je->joint);
			je->joint->m_islandFlag = true;

			if (other->m_flags & phBody::e_islandFlag)
			{
				continue;
			}

			phAssert(stackCount < stackSize);
			stack[stackCount++] = other;
			other->m_flags |= phBody::e_islandFlag;
		}
	}
}

void phWorld::ClearIslandFlags(phIsland& island)
{
	// Static bodies may join later islands.
	for (int32 i = 0; i < island.m_bodyCount; ++i)
	{
		phBody* b = island.m_bodies[i];
		if (b->GetType() == ph_staticBody)
		{
			b->m_flags &= ~phBody::e_islandFlag;
		}
	}

	// A contact or joint of this island is reached only from its bodies, which no later island
	// visits, so its flag can go now. The moving bodies keep theirs until their proxies moved.
	for (int32 i = 0; i < island.m_contactCount; ++i)
	{
		island.m_contacts[i]->m_flags &= ~phContact::e_islandFlag;
	}
	for (int32 i = 0; i < island.m_jointCount; ++i)
	{
		island.m_joints[i]->m_islandFlag = false;
	}
}

void phWorld::SynchronizeSolvedFixtures()
{
	// Move the proxies of the bodies that were solved, and take their island flags off.
	for (phBody* b = m_bodyList; b != nullptr; b = b->GetNext())
	{
		if ((b->m_flags & phBody::e_islandFlag) == 0)
		{
			continue;
		}

		b->m_flags &= ~phBody::e_islandFlag;

		if (b->GetType() == ph_staticBody)
		{
			continue;
		}

		b->SynchronizeFixtures();
	}
}

void phWorld::Solve(const phTimeStep& step)
{
	// One island sized for the worst case, reused for every island of the step.
	phIsland island(m_bodyCount,
		m_contactManager.m_contactCount,
		m_jointCount,
		&m_stackAllocator,
		m_contactManager.m_contactListener);

	// No body, contact or joint carries the island flag here: each Solve takes the flags off again
	// (contacts and joints right after their island, bodies when their proxies move), which saves
	// walking the lists to clear them.
	const int32 stackSize = m_bodyCount;
	phBody** stack = static_cast<phBody**>(m_stackAllocator.Allocate(stackSize * static_cast<int32>(sizeof(phBody*))));
	for (phBody* seed = m_bodyList; seed != nullptr; seed = seed->m_next)
	{
		if (!IsIslandSeed(seed))
		{
			continue;
		}
		BuildIsland(seed, island, stack, stackSize);
		phPhaseLap(e_phaseIslands);
		island.Solve(step, m_gravity, m_allowSleep);
		ClearIslandFlags(island);
	}
	m_stackAllocator.Free(stack);
	phPhaseLap(e_phaseIslands);

	SynchronizeSolvedFixtures();

	// New contacts are first updated in the next step.
	m_contactManager.FindNewContacts();
	phPhaseLap(e_phaseBroadPhase);
}

void phWorld::Step(float32 dt, int32 velocityIterations, int32 positionIterations)
{
	phPhaseBegin();
	if (m_flags & e_newFixture)
	{
		m_contactManager.FindNewContacts();
		m_flags &= ~e_newFixture;
	}
	phPhaseLap(e_phaseBroadPhase);

	m_flags |= e_locked;

	phTimeStep step;
	step.dt = dt;
	step.velocityIterations = velocityIterations;
	step.positionIterations = positionIterations;
	if (dt > 0.0f)
	{
		step.inv_dt = 1.0f / dt;
	}
	else
	{
		step.inv_dt = 0.0f;
	}

	step.dtRatio = m_inv_dt0 * dt;

	step.warmStarting = m_warmStarting;

	m_contactManager.Collide();
	phPhaseLap(e_phaseNarrowPhase);

	if (m_preSolveCallback != nullptr)
	{
		m_preSolveCallback(m_preSolveUserData);
	}
	phPhaseLap(e_phaseOther);

	if (step.dt > 0.0f)
	{
		Solve(step);
	}

	if (step.dt > 0.0f)
	{
		m_inv_dt0 = step.inv_dt;
	}

	if (m_flags & e_clearForces)
	{
		for (phBody* body = m_bodyList; body != nullptr; body = body->GetNext())
		{
			body->m_force.SetZero();
			body->m_torque = 0.0f;
		}
	}

	m_flags &= ~e_locked;
	phPhaseEnd(e_phaseOther);
}

namespace
{
// Hands the tree's leaves to a query callback as fixtures.
struct phWorldQueryWrapper
{
	bool QueryCallback(int32 proxyId)
	{
		phFixture* fixture = static_cast<phFixture*>(broadPhase->GetUserData(proxyId));
		return callback->ReportFixture(fixture);
	}

	const phBroadPhase* broadPhase;
	phQueryCallback* callback;
};

// Casts the ray against each candidate leaf's shape and lets the callback steer the cast.
struct phWorldRayCastWrapper
{
	float32 RayCastCallback(const phRayCastInput& input, int32 proxyId)
	{
		phFixture* fixture = static_cast<phFixture*>(broadPhase->GetUserData(proxyId));
		phRayCastOutput output;
		bool hit = fixture->RayCast(&output, input);

		if (hit)
		{
			float32 fraction = output.fraction;
			phVec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
			return callback->ReportFixture(fixture, point, output.normal, fraction);
		}

		// A miss leaves the ray as it is.
		return input.maxFraction;
	}

	const phBroadPhase* broadPhase;
	phRayCastCallback* callback;
};
}

void phWorld::QueryAABB(phQueryCallback* callback, const phAABB& aabb) const
{
	phWorldQueryWrapper wrapper;
	wrapper.broadPhase = &m_contactManager.m_broadPhase;
	wrapper.callback = callback;
	m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void phWorld::RayCast(phRayCastCallback* callback, const phVec2& point1, const phVec2& point2) const
{
	phWorldRayCastWrapper wrapper;
	wrapper.broadPhase = &m_contactManager.m_broadPhase;
	wrapper.callback = callback;
	phRayCastInput input;
	input.maxFraction = 1.0f;
	input.p1 = point1;
	input.p2 = point2;
	m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
