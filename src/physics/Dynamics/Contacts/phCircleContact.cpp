/*
 * Makes circle-circle contacts in block-allocator memory with placement new and removes them with
 * an explicit destructor call. Evaluate fills their manifold with the circle collider.
 */
#include "Dynamics/Contacts/phCircleContact.h"

#include "Collision/Shapes/phCircleShape.h"
#include "Common/phBlockAllocator.h"

#include <new>

// Create's request must fit within the allocator's largest block size.
static_assert(sizeof(phCircleContact) <= ph_maxBlockSize);

phContact* phCircleContact::Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator)
{
	void* mem = allocator->Allocate(sizeof(phCircleContact));
	if (mem == nullptr)
	{
		return nullptr;
	}
	return new (mem) phCircleContact(fixtureA, fixtureB);
}

void phCircleContact::Destroy(phContact* contact, phBlockAllocator* allocator)
{
	// The object was built with placement new, so its destructor runs by hand, and the memory goes
	// back with the size it was taken with.
	static_cast<phCircleContact*>(contact)->~phCircleContact();
	allocator->Free(contact, sizeof(phCircleContact));
}

phCircleContact::phCircleContact(phFixture* fixtureA, phFixture* fixtureB)
	: phContact(fixtureA, fixtureB)
{
	phAssert(m_fixtureA->GetType() == phShape::e_circle);
	phAssert(m_fixtureB->GetType() == phShape::e_circle);
}

void phCircleContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB)
{
	phCollideCircles(manifold,
		static_cast<const phCircleShape*>(m_fixtureA->GetShape()), xfA,
		static_cast<const phCircleShape*>(m_fixtureB->GetShape()), xfB);
}
