/*
 * Creates, updates and destroys contacts between two fixtures. A table indexed by both shape types
 * holds each contact kind's create and destroy functions. Create fills that table once, picks the
 * entry and swaps the fixtures for a mirrored entry, so each contact keeps its fixtures in the
 * registered type order. Update refreshes the manifold or the bare overlap, carries impulses over
 * to matching points, writes back only fields that changed and then reports to the listener. The
 * world manifold code turns a local manifold into world points midway between the two surfaces.
 */
#include "Dynamics/Contacts/phContact.h"

#include "Collision/phDistance.h"
#include "Common/phBlockAllocator.h"
#include "Dynamics/Contacts/phCircleContact.h"
#include "Dynamics/Contacts/phPolygonAndCircleContact.h"
#include "Dynamics/Contacts/phPolygonContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phWorld.h"
#include "Dynamics/phWorldCallbacks.h"

#include <bit>
#include <cstring>
#include <mutex>

// Indexed by fixture A's type, then fixture B's. Static storage starts zeroed, so a pair of types
// never added keeps null functions and Create returns nullptr for it.
phContactRegister phContact::s_registers[phShape::e_typeCount][phShape::e_typeCount];
bool phContact::s_initialized = false;

namespace
{
std::once_flag s_registersOnce;
}

void phContact::InitializeRegisters()
{
	AddType(phCircleContact::Create, phCircleContact::Destroy, phShape::e_circle, phShape::e_circle);
	AddType(phPolygonAndCircleContact::Create, phPolygonAndCircleContact::Destroy, phShape::e_polygon, phShape::e_circle);
	AddType(phPolygonContact::Create, phPolygonContact::Destroy, phShape::e_polygon, phShape::e_polygon);
}

void phContact::AddType(phContactCreateFcn* createFcn, phContactDestroyFcn* destroyFcn,
	phShape::Type type1, phShape::Type type2)
{
	phAssert(phShape::e_unknown < type1 && type1 < phShape::e_typeCount);
	phAssert(phShape::e_unknown < type2 && type2 < phShape::e_typeCount);

	s_registers[type1][type2].createFcn = createFcn;
	s_registers[type1][type2].destroyFcn = destroyFcn;
	s_registers[type1][type2].primary = true;

	// A pair of equal types has a single entry. Otherwise the swapped order is filled as well:
	// AddType(polygon, circle) also fills the [circle][polygon] entry, marked not primary.
	if (type1 != type2)
	{
		s_registers[type2][type1].createFcn = createFcn;
		s_registers[type2][type1].destroyFcn = destroyFcn;
		s_registers[type2][type1].primary = false;
	}
}

phContact* phContact::Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator)
{
	// Filled once for the process, safely even when two worlds on two threads race for it.
	std::call_once(s_registersOnce, []
	{
		InitializeRegisters();
		s_initialized = true;
	});

	int32 type1 = fixtureA->GetType();
	int32 type2 = fixtureB->GetType();

	phAssert(phShape::e_unknown < type1 && type1 < phShape::e_typeCount);
	phAssert(phShape::e_unknown < type2 && type2 < phShape::e_typeCount);

	phContactCreateFcn* createFcn = s_registers[type1][type2].createFcn;
	if (createFcn == nullptr)
	{
		return nullptr;
	}

	// A circle fixture A with a polygon fixture B hits the non-primary entry, so the create
	// function still receives the polygon first.
	if (s_registers[type1][type2].primary)
	{
		return createFcn(fixtureA, fixtureB, allocator);
	}
	return createFcn(fixtureB, fixtureA, allocator);
}

void phContact::Destroy(phContact* contact, phBlockAllocator* allocator)
{
	// Only a manifold with points wakes the bodies. An overlap-only contact always has zero
	// points, so destroying it wakes no one.
	if (contact->m_manifold.pointCount > 0)
	{
		contact->GetFixtureA()->GetBody()->SetAwake(true);
		contact->GetFixtureB()->GetBody()->SetAwake(true);
	}

	// These are the contact's own fixtures, already in primary order. Both entries of a mirrored
	// pair hold the same destroy function, so either lookup frees correctly.
	int32 typeA = contact->GetFixtureA()->GetType();
	int32 typeB = contact->GetFixtureB()->GetType();

	phAssert(phShape::e_unknown < typeA && typeA < phShape::e_typeCount);
	phAssert(phShape::e_unknown < typeB && typeB < phShape::e_typeCount);

	phContactDestroyFcn* destroyFcn = s_registers[typeA][typeB].destroyFcn;
	destroyFcn(contact, allocator);
}

phContact::phContact(phFixture* fixtureA, phFixture* fixtureB)
{
	// A new contact is enabled and not touching; Update sets the touching flag.
	m_flags = e_enabledFlag;

	m_fixtureA = fixtureA;
	m_fixtureB = fixtureB;

	// Every byte defined, since the update compares whole manifolds.
	std::memset(&m_manifold, 0, sizeof(m_manifold));

	m_prev = nullptr;
	m_next = nullptr;

	m_nodeA.contact = nullptr;
	m_nodeA.prev = nullptr;
	m_nodeA.next = nullptr;
	m_nodeA.other = nullptr;

	m_nodeB.contact = nullptr;
	m_nodeB.prev = nullptr;
	m_nodeB.next = nullptr;
	m_nodeB.other = nullptr;

	m_friction = 0.0f;

	m_serial = 0;
	// -1 means the contact has no entry in the manager's array yet.
	m_arrayIndex = -1;

	// This needs both fixtures set, since it reads their filters.
	RefreshFilterWords();
}

void phContact::RefreshFilterWords()
{
	const phFilterData& a = m_fixtureA->GetFilterData();
	const phFilterData& b = m_fixtureB->GetFilterData();
	// For example, A's categories 0x2 and B's mask 0x6 give 0x2. IsPhysical then needs the world's
	// bits to share a bit with both words.
	m_categoryAMaskB = a.categoryBits & b.maskBits;
	m_maskACategoryB = a.maskBits & b.categoryBits;
}

bool phContact::IsPhysical() const
{
	return IsPhysical(m_fixtureA->GetBody()->GetWorld()->m_physicalBits);
}

bool phContact::Update(phContactListener* listener)
{
	// The update works on copies and writes back only what changed: a contact that did not change
	// (most of those whose shapes are apart) keeps its memory clean in the worker's cache, so the
	// stepping thread reads it after the pass without fetching it from there.
	const phManifold oldManifold = m_manifold;
	phManifold manifold = oldManifold;

	// Pre-solve code has to set the tangent speed again after every update.
	manifold.tangentSpeed = 0.0f;
	// The geometric mean of the two frictions: 0.4 and 0.9 give 0.6.
	const float32 friction = phSqrt(m_fixtureA->m_friction * m_fixtureB->m_friction);

	// Enabled is forced back on, while the island and filter flags pass through unchanged.
	uint32 flags = m_flags | e_enabledFlag;

	bool touching = false;
	bool wasTouching = (m_flags & e_touchingFlag) != 0;
	bool wake = false;

	phBody* bodyA = m_fixtureA->GetBody();
	phBody* bodyB = m_fixtureB->GetBody();
	const phTransform& xfA = bodyA->GetTransform();
	const phTransform& xfB = bodyB->GetTransform();

	const bool physical = IsPhysical(bodyA->GetWorld()->m_physicalBits);

	if (physical)
	{
		Evaluate(&manifold, xfA, xfB);
		touching = manifold.pointCount > 0;

		// Carry the impulses of points made by the same features over to the new manifold.
		for (int32 i = 0; i < manifold.pointCount; ++i)
		{
			phManifoldPoint* mp2 = manifold.points + i;
			// A point with no matching id in the old manifold starts with zero impulses.
			mp2->normalImpulse = 0.0f;
			mp2->tangentImpulse = 0.0f;
			uint32 id2 = mp2->id.key;

			for (int32 j = 0; j < oldManifold.pointCount; ++j)
			{
				const phManifoldPoint* mp1 = oldManifold.points + j;

				if (mp1->id.key == id2)
				{
					mp2->normalImpulse = mp1->normalImpulse;
					mp2->tangentImpulse = mp1->tangentImpulse;
					break;
				}
			}
		}

		// Only physical contacts ask for a wake.
		if (touching != wasTouching)
		{
			wake = true;
		}
	}
	else
	{
		// Overlap only: no points, no impulses, nobody woken.
		touching = phTestOverlap(m_fixtureA->GetShape(), m_fixtureB->GetShape(), xfA, xfB);
		manifold.pointCount = 0;
	}

	if (touching)
	{
		flags |= e_touchingFlag;
	}
	else
	{
		flags &= ~e_touchingFlag;
	}

	// The fields are written only on a change. Friction is compared by bits, so a NaN that stays
	// NaN causes no write.
	if (std::memcmp(&manifold, &m_manifold, sizeof(phManifold)) != 0)
	{
		m_manifold = manifold;
	}
	if (std::bit_cast<uint32>(friction) != std::bit_cast<uint32>(m_friction))
	{
		m_friction = friction;
	}
	if (flags != m_flags)
	{
		m_flags = flags;
	}

	// The listener runs after the write-back, so callbacks see the new manifold and flags.
	// PreSolve also receives the old manifold copy.
	if (listener != nullptr)
	{
		if (!wasTouching && touching)
		{
			listener->BeginContact(this);
		}

		if (wasTouching && !touching)
		{
			listener->EndContact(this);
		}

		if (physical && touching)
		{
			listener->PreSolve(this, &oldManifold);
		}
	}

	return wake;
}

void phContact::GetWorldManifold(phWorldManifold* worldManifold) const
{
	const phBody* bodyA = m_fixtureA->GetBody();
	const phBody* bodyB = m_fixtureB->GetBody();
	const phShape* shapeA = m_fixtureA->GetShape();
	const phShape* shapeB = m_fixtureB->GetShape();

	worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), shapeA->m_radius,
		bodyB->GetTransform(), shapeB->m_radius);
}

void phWorldManifold::Initialize(const phManifold* manifold,
	const phTransform& xfA, float32 radiusA,
	const phTransform& xfB, float32 radiusB)
{
	// A manifold without points leaves the normal and points as they were.
	if (manifold->pointCount == 0)
	{
		return;
	}

	switch (manifold->type)
	{
	case phManifold::e_circles:
	{
		// When the centres coincide within epsilon, the normal falls back to (1, 0).
		normal.Set(1.0f, 0.0f);
		phVec2 pointA = phMul(xfA, manifold->localPoint);
		phVec2 pointB = phMul(xfB, manifold->points[0].localPoint);
		if ((pointA - pointB).LengthSquared() > ph_epsilon * ph_epsilon)
		{
			normal = pointB - pointA;
			normal.Normalize();
		}

		phVec2 cA = pointA + radiusA * normal;
		phVec2 cB = pointB - radiusB * normal;
		// Example: A at (0, 0) and B at (3, 0), both of radius 1. The normal is (1, 0), cA is (1,
		// 0), cB is (2, 0), and the point is (1.5, 0).
		points[0] = 0.5f * (cA + cB);
	}
	break;

	case phManifold::e_faceA:
	{
		normal = phMul(xfA.R, manifold->localNormal);
		phVec2 planePoint = phMul(xfA, manifold->localPoint);

		for (int32 i = 0; i < manifold->pointCount; ++i)
		{
			phVec2 clipPoint = phMul(xfB, manifold->points[i].localPoint);
			// The clip point is projected onto A's face plane, then moved out by A's radius along
			// the normal.
			phVec2 cA = clipPoint + (radiusA - phDot(clipPoint - planePoint, normal)) * normal;
			phVec2 cB = clipPoint - radiusB * normal;
			points[i] = 0.5f * (cA + cB);
		}
	}
	break;

	case phManifold::e_faceB:
	{
		normal = phMul(xfB.R, manifold->localNormal);
		phVec2 planePoint = phMul(xfB, manifold->localPoint);

		for (int32 i = 0; i < manifold->pointCount; ++i)
		{
			phVec2 clipPoint = phMul(xfA, manifold->points[i].localPoint);
			// The same as face A with the roles swapped. The normal here is B's face normal until
			// it is flipped below.
			phVec2 cB = clipPoint + (radiusB - phDot(clipPoint - planePoint, normal)) * normal;
			phVec2 cA = clipPoint - radiusA * normal;
			points[i] = 0.5f * (cA + cB);
		}

		// The normal points from A to B.
		normal = -normal;
	}
	break;
	}
}

bool phTestOverlap(const phShape* shapeA, const phShape* shapeB,
	const phTransform& xfA, const phTransform& xfB)
{
	phDistanceInput input;
	input.proxyA.Set(shapeA);
	input.proxyB.Set(shapeB);
	input.transformA = xfA;
	input.transformB = xfB;
	input.useRadii = true;

	phSimplexCache cache;
	// An empty simplex cache, so the distance search starts fresh every call.
	cache.count = 0;

	phDistanceOutput output;

	phDistance(&output, &cache, &input);

	// Radii are included, so shapes just grazing within 10 epsilon count as overlapping.
	return output.distance < 10.0f * ph_epsilon;
}
