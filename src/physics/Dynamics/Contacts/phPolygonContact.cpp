/*
 * Builds, frees and evaluates polygon-against-polygon contacts. Memory comes from a
 * phBlockAllocator through Create and goes back through Destroy. Evaluate fills the manifold with
 * phCollidePolygons.
 */
#include "Dynamics/Contacts/phPolygonContact.h"

#include "Collision/Shapes/phPolygonShape.h"
#include "Common/phBlockAllocator.h"

#include <new>

// The build fails if the contact no longer fits within ph_maxBlockSize.
static_assert(sizeof(phPolygonContact) <= ph_maxBlockSize);

phContact* phPolygonContact::Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator)
{
	void* mem = allocator->Allocate(sizeof(phPolygonContact));
	if (mem == nullptr)
	{
		// Allocation failure gives null, not an object.
		return nullptr;
	}
	return new (mem) phPolygonContact(fixtureA, fixtureB);
}

void phPolygonContact::Destroy(phContact* contact, phBlockAllocator* allocator)
{
	// Runs the destructor by hand because the object was built with placement new, then frees the
	// exact size.
	static_cast<phPolygonContact*>(contact)->~phPolygonContact();
	allocator->Free(contact, sizeof(phPolygonContact));
}

phPolygonContact::phPolygonContact(phFixture* fixtureA, phFixture* fixtureB)
	: phContact(fixtureA, fixtureB)
{
	phAssert(m_fixtureA->GetType() == phShape::e_polygon);
	phAssert(m_fixtureB->GetType() == phShape::e_polygon);
}

void phPolygonContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB)
{
	// Both shapes are cast to polygons, as the constructor asserts.
	phCollidePolygons(manifold,
		static_cast<const phPolygonShape*>(m_fixtureA->GetShape()), xfA,
		static_cast<const phPolygonShape*>(m_fixtureB->GetShape()), xfB);
}
