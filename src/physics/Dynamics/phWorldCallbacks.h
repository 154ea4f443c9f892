#pragma once

#include "Common/phMath.h"

class phFixture;
class phContact;
struct phManifold;

// The accumulated impulses of one contact after a step's solve, one entry per manifold point.
struct phContactImpulse
{
	float32 normalImpulses[ph_maxManifoldPoints];
	float32 tangentImpulses[ph_maxManifoldPoints];
};

// Decides whether two fixtures get a contact at all. The contact workers call it, so an
// implementation must be safe to call from two threads at once.
class phContactFilter
{
public:
	virtual ~phContactFilter() {}

	// The collide rule: 32-bit categories and masks in both directions, with the world's group
	// exclude bits taken out when the fixtures share a non-zero group index.
	virtual bool ShouldCollide(phFixture* fixtureA, phFixture* fixtureB);
};

// Hears about contacts. BeginContact, EndContact and PreSolve are called from the contact workers
// (EndContact also from the main thread when a touching contact is destroyed), PostSolve from the
// island solver; an implementation must be safe to call from two threads at once.
class phContactListener
{
public:
	virtual ~phContactListener() {}

	virtual void BeginContact(phContact* contact) {}
	virtual void EndContact(phContact* contact) {}
	virtual void PreSolve(phContact* contact, const phManifold* oldManifold) {}
	virtual void PostSolve(const phContact* contact, const phContactImpulse* impulse) {}
};

// Receives the fixtures whose fat broad-phase boxes overlap a query box.
class phQueryCallback
{
public:
	virtual ~phQueryCallback() {}

	// False ends the query.
	virtual bool ReportFixture(phFixture* fixture) = 0;
};

// Receives the fixtures a ray hits, in no particular order.
class phRayCastCallback
{
public:
	virtual ~phRayCastCallback() {}

	// The answer steers the cast: 0 ends it, a positive value clips the ray to that fraction, a
	// negative value ignores this fixture and goes on unclipped. Returning the given fraction keeps
	// the nearest hit so far.
	virtual float32 ReportFixture(phFixture* fixture, const phVec2& point, const phVec2& normal, float32 fraction) = 0;
};

// The filter and listener every world uses.
extern phContactFilter ph_defaultFilter;
extern phContactListener ph_defaultListener;
