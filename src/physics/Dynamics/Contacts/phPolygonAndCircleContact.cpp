/*
 * Builds, frees and evaluates contacts between a polygon fixture (A) and a circle fixture (B).
 * Create puts the object in memory taken from a phBlockAllocator, Destroy returns it, and Evaluate
 * passes the two shapes to phCollidePolygonAndCircle.
 */
#include "Dynamics/Contacts/phPolygonAndCircleContact.h"

#include "Collision/Shapes/phPolygonShape.h"
#include "Collision/Shapes/phCircleShape.h"
#include "Common/phBlockAllocator.h"

#include <new>

// The build fails if this class grows past ph_maxBlockSize, the size limit for these allocations.
static_assert(sizeof(phPolygonAndCircleContact) <= ph_maxBlockSize);

phContact* phPolygonAndCircleContact::Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator)
{
	void* mem = allocator->Allocate(sizeof(phPolygonAndCircleContact));
	if (mem == nullptr)
	{
		// An empty allocation gives null and builds no object, so callers must check the result.
		return nullptr;
	}
	return new (mem) phPolygonAndCircleContact(fixtureA, fixtureB);
}

void phPolygonAndCircleContact::Destroy(phContact* contact, phBlockAllocator* allocator)
{
	// The object was placement-built, so it is destroyed explicitly and then freed with the same
	// size Create asked for.
	static_cast<phPolygonAndCircleContact*>(contact)->~phPolygonAndCircleContact();
	allocator->Free(contact, sizeof(phPolygonAndCircleContact));
}

phPolygonAndCircleContact::phPolygonAndCircleContact(phFixture* fixtureA, phFixture* fixtureB)
	: phContact(fixtureA, fixtureB)
{
	phAssert(m_fixtureA->GetType() == phShape::e_polygon);
	phAssert(m_fixtureB->GetType() == phShape::e_circle);
}

void phPolygonAndCircleContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB)
{
	// The static casts depend on the fixture types that the constructor asserts: polygon first,
	// circle second.
	phCollidePolygonAndCircle(manifold,
		static_cast<const phPolygonShape*>(m_fixtureA->GetShape()), xfA,
		static_cast<const phCircleShape*>(m_fixtureB->GetShape()), xfB);
}
