#pragma once

#include "Common/phMath.h"

// What one world step hands to the island solver and the joints.
struct phTimeStep
{
	float32 dt;
	// 1 / dt, or 0 when dt is 0.
	float32 inv_dt;
	// This step's dt over the previous one's: the factor applied to the stored impulses before warm
	// starting (0 on a world's first step).
	float32 dtRatio;
	int32 velocityIterations;
	int32 positionIterations;
	bool warmStarting;
};

// The velocity of one island body while the island's velocity constraints are solved. Contacts and
// joints work on these, indexed by the bodies' island indices, so the iterations stay within one
// small array; the island copies them from the bodies before and back after.
struct alignas(16) phSolverVelocity
{
	phVec2 v;
	float32 w;
	// Makes the record the four lanes that the contact solver loads and stores at once.
	float32 unused;
};
