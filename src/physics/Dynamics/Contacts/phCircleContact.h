/*
 * Declares the circle-circle contact: static Create and Destroy that manage its allocator memory,
 * and the Evaluate override that fills the manifold.
 */
#pragma once

#include "Dynamics/Contacts/phContact.h"

class phBlockAllocator;

// Circle against circle.
class phCircleContact : public phContact
{
public:
	static phContact* Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator);
	static void Destroy(phContact* contact, phBlockAllocator* allocator);

	phCircleContact(phFixture* fixtureA, phFixture* fixtureB);
	~phCircleContact() override {}

	void Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) override;
};
