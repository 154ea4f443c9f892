/*
 * Declares the polygon-against-polygon contact type that the contact's collision dispatch builds
 * and evaluates.
 */
#pragma once

#include "Dynamics/Contacts/phContact.h"

class phBlockAllocator;

// Polygon against polygon.
class phPolygonContact : public phContact
{
public:
	// Create and Destroy must be paired on one allocator.
	static phContact* Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator);
	static void Destroy(phContact* contact, phBlockAllocator* allocator);

	phPolygonContact(phFixture* fixtureA, phFixture* fixtureB);
	~phPolygonContact() override {}

	void Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) override;
};
