/*
 * Defines the shared default filter and listener objects and the default collide rule, which needs
 * each fixture's mask to meet the other's category after shared groups strip the world's exclude
 * bits.
 */
#include "Dynamics/phWorldCallbacks.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phWorld.h"

phContactFilter ph_defaultFilter;
phContactListener ph_defaultListener;

bool phContactFilter::ShouldCollide(phFixture* fixtureA, phFixture* fixtureB)
{
	const phFilterData& filterA = fixtureA->GetFilterData();
	const phFilterData& filterB = fixtureB->GetFilterData();
	const phWorld* world = fixtureA->GetBody()->GetWorld();

	// Both directions must survive. Example: A with category 1 and mask 2, B with category 2 and
	// mask 1, gives forward 1 and backward 2, so they collide; the exclude bits come from
	// fixtureA's world.
	uint32 forward = filterB.maskBits & filterA.categoryBits;
	uint32 backward = filterA.maskBits & filterB.categoryBits;

	// A shared group takes the world's exclude bits out of both directions; it means nothing else.
	if (filterA.groupIndex != 0 && filterA.groupIndex == filterB.groupIndex)
	{
		forward &= ~world->m_filterGroupExcludeBits;
		backward &= ~world->m_filterGroupExcludeBits;
	}

	if (filterA.groupIndex2 != 0 && filterA.groupIndex2 == filterB.groupIndex2)
	{
		forward &= ~world->m_filterGroupExcludeBits2;
		backward &= ~world->m_filterGroupExcludeBits2;
	}

	return forward != 0 && backward != 0;
}
