#pragma once

#include "Collision/phCollision.h"
#include "Common/phMath.h"

class phContact;
class phBody;
class phStackAllocator;
struct phSolverVelocity;

struct phContactConstraintPoint
{
	phVec2 localPoint;
	// Contact point relative to each body's centre of mass, world coordinates.
	phVec2 rA;
	phVec2 rB;
	float32 normalImpulse;
	float32 tangentImpulse;
	float32 normalMass;
	float32 tangentMass;
	// Target normal velocity from restitution.
	float32 velocityBias;
};

struct phContactConstraint
{
	phContactConstraintPoint points[ph_maxManifoldPoints];
	phVec2 localNormal;
	phVec2 localPoint;
	phVec2 normal;
	// Inverse of K, for the block solve of two points.
	phMat22 normalMass;
	phMat22 K;
	phBody* bodyA;
	phBody* bodyB;
	// The bodies' island indices, into the solver velocities.
	int32 indexA;
	int32 indexB;
	// The bodies' inverse masses and inertias, copied for the iterations.
	float32 invMassA, invIA;
	float32 invMassB, invIB;
	int32 type;
	float32 radius;
	float32 friction;
	// The manifold's tangent speed, fixed for the solve once pre-solve code has run.
	float32 tangentSpeed;
	int32 pointCount;
	phManifold* manifold;
};

// Solves the touching physical contacts of one island by sequential impulses: friction towards the
// contact's tangent speed, non-penetration with a block solve of two-point contacts, restitution
// above a speed threshold, warm starting, and a separate position correction.
class phContactSolver
{
public:
	// The velocity steps work on the island's solver velocities (see phSolverVelocity), one per
	// island body.
	phContactSolver(phContact** contacts, int32 contactCount, phSolverVelocity* velocities,
		int32 bodyCount, phStackAllocator* allocator, float32 impulseRatio);
	~phContactSolver();

	phContactSolver(const phContactSolver&) = delete;
	phContactSolver& operator=(const phContactSolver&) = delete;

	void WarmStart();
	void SolveVelocityConstraints();
	void StoreImpulses();

	// One position iteration; true when every contact is within tolerance.
	bool SolvePositionConstraints(float32 baumgarte);

private:
	// Fills m_order (see below).
	void Schedule(int32 bodyCount);

public:
	phStackAllocator* m_allocator;
	phSolverVelocity* m_velocities;
	phContactConstraint* m_constraints;
	int32 m_constraintCount;

	// The order in which the iterations visit the constraints: the constraints' own order, except
	// that constraints without a moving body in common may trade places. Two such constraints
	// change disjoint bodies, so the result is bit for bit that of the constraints' own order, while
	// neighbours in this order seldom wait on each other's results.
	int32* m_order;
};
