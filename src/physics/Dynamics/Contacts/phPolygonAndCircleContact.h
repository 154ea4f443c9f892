/*
 * Declares the polygon-against-circle contact, whose fixture order (polygon A, circle B) is the
 * order its collision call expects.
 */
#pragma once

#include "Dynamics/Contacts/phContact.h"

class phBlockAllocator;

// A polygon (fixture A) against a circle (fixture B).
class phPolygonAndCircleContact : public phContact
{
public:
	// Create and Destroy must be used as a pair, with the same allocator.
	static phContact* Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator);
	static void Destroy(phContact* contact, phBlockAllocator* allocator);

	phPolygonAndCircleContact(phFixture* fixtureA, phFixture* fixtureB);
	~phPolygonAndCircleContact() override {}

	void Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) override;
};
