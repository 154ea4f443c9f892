#pragma once

#include "Collision/phCollision.h"
#include "Common/phMath.h"

class phContact;
class phBody;
class phStackAllocator;
struct phSolverVelocity;

// What the velocity iterations read and write of one manifold point.
struct phContactConstraintPoint
{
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

// What the velocity iterations need of one contact, packed so that an iteration walks one array.
struct phContactConstraint
{
	phContactConstraintPoint points[ph_maxManifoldPoints];
	phVec2 normal;
	// Inverse of K, for the block solve of two points.
	phMat22 normalMass;
	phMat22 K;
	// The bodies' inverse masses and inertias.
	float32 invMassA, invIA;
	float32 invMassB, invIB;
	float32 friction;
	// The manifold's tangent speed, fixed for the solve once pre-solve code has run.
	float32 tangentSpeed;
	// The bodies' island indices, into the solver velocities and positions.
	int32 indexA;
	int32 indexB;
	// 1 or 2; a two-point contact whose K is ill-conditioned is reduced to its first point.
	int32 pointCount;
	// The contact's index in the island.
	int32 contactIndex;
};

// What the position iterations need of one contact, kept apart from its phContactConstraint so
// that each kind of iteration walks only the data it reads.
struct phPositionConstraint
{
	phVec2 localPoints[ph_maxManifoldPoints];
	phVec2 localNormal;
	phVec2 localPoint;
	// The bodies' mass-normalised inverse masses and inertias: 1 and the inverse inertia scaled by
	// the mass for a dynamic body, 0 for one without mass.
	float32 invMassA, invIA;
	float32 invMassB, invIB;
	float32 radius;
	int32 indexA;
	int32 indexB;
	int32 type;
	int32 pointCount;
};

// The position of one island body while the position constraints are solved: the sweep's end
// state and the transform of the body origin that goes with it.
//
// The rotation of a body whose centre of mass is its origin is brought up to date with its angle
// only when something needs it: turning such a body does not move its origin, and a point at its
// origin does not move with the rotation either, so until then the rotation only adds zeros (see
// phContactSolver.cpp for the exact conditions). A circle centred on its body thus costs no sine
// and cosine per correction.
struct phSolverPosition
{
	phVec2 c;
	float32 a;
	phMat22 R;
	phVec2 origin;
	phVec2 localCenter;
	// The centre of mass is at the origin, so the rotation may lag behind the angle.
	bool lazy;
	// R is not yet that of a.
	bool stale;
};

// Solves the touching physical contacts of one island by sequential impulses: friction towards the
// contact's tangent speed, non-penetration with a block solve of two-point contacts, restitution
// above a speed threshold, warm starting, and a separate position correction.
//
// The constraints are kept in the order in which the iterations visit them: the island's order,
// except that constraints without a moving body in common may trade places. Two such constraints
// change disjoint bodies, so the result is bit for bit that of the island's order, while neighbours
// in this order seldom wait on each other's results.
//
// A body without mass (static or kinematic) is read by many contacts, which change nothing of its
// velocity: each adds products of zero. Chained through one shared slot, those contacts would still
// wait on each other, so each contact reads and writes such a body through a slot of its own, filled
// with the body's velocity. Adding a zero leaves a value unchanged unless the value is a negative
// zero, or the term is not a number; a body with a negative zero or a non-finite component in its
// velocity therefore keeps its shared slot, and a slot of its own that ends up changed (a term that
// was not a number) is handed to the shared one afterwards.
class phContactSolver
{
public:
	// The velocity steps work on the island's solver velocities (see phSolverVelocity): one per
	// island body, followed by GetExtraVelocityCount more for the solver's own use.
	phContactSolver(phContact** contacts, int32 contactCount, phBody** bodies, phSolverVelocity* velocities,
		int32 bodyCount, phStackAllocator* allocator, float32 impulseRatio);
	~phContactSolver();

	phContactSolver(const phContactSolver&) = delete;
	phContactSolver& operator=(const phContactSolver&) = delete;

	// How many velocity slots the solver needs after the island bodies' ones.
	static int32 GetExtraVelocityCount(phContact* const* contacts, int32 contactCount);

	void WarmStart();
	void SolveVelocityConstraints();
	void StoreImpulses();

	// Hands the changes made in the solver's own slots to the island bodies' ones; run after the
	// last velocity iteration.
	void MergeVelocities();

	// Takes the positions of the bodies the contacts touch for the position iterations, and hands
	// them back.
	void LoadPositions();
	void StorePositions();

	// One position iteration on the loaded positions; true when every contact is within tolerance.
	bool SolvePositionConstraints(float32 baumgarte);

	int32 GetConstraintCount() const { return m_constraintCount; }

	// The constraint of the island's contact i.
	const phContactConstraint& GetConstraint(int32 i) const { return m_constraints[m_slots[i]]; }

private:
	// The phases of the set-up: the visiting order by level, the bodies of the position pass, and
	// one velocity and one position constraint per contact.
	void OrderByLevel(int32 bodyCount);
	void CollectPositionBodies(int32 bodyCount);
	void InitConstraints(int32 bodyCount, float32 impulseRatio);

	phStackAllocator* m_allocator;
	phContact** m_contacts;
	phBody** m_bodies;
	phSolverVelocity* m_velocities;
	phSolverPosition* m_positions;
	phContactConstraint* m_constraints;
	phPositionConstraint* m_positionConstraints;
	// Where the island's contact i went in the visiting order.
	int32* m_slots;
	// The island indices of the bodies the contacts touch, whose positions are loaded and stored.
	int32* m_positionBodies;
	int32 m_positionBodyCount;
	int32 m_constraintCount;
};
