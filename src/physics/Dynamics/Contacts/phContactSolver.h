#pragma once

#include "Collision/phCollision.h"
#include "Common/phLanes.h"
#include "Common/phMath.h"

class phContact;
class phBody;
class phStackAllocator;
struct phSolverVelocity;
struct phWorldManifold;

// The bodies of an island contact, A and B, as the island search found them: the solver's set-up
// reads them from here rather than through the contact and its fixtures again and again.
struct phContactBodies
{
	phBody* bodyA;
	phBody* bodyB;
};

// One manifold point of up to four contact constraints in lanes (see phContactLanes).
struct phContactLanesPoint
{
	// Contact point relative to each body's centre of mass, world coordinates.
	phLanes rAx, rAy;
	phLanes rBx, rBy;
	phLanes normalImpulse;
	phLanes tangentImpulse;
	// 1 / effective mass along the normal and the tangent.
	phLanes normalMass;
	phLanes tangentMass;
	// Target normal velocity from restitution.
	phLanes velocityBias;
};

// The velocity constraints of up to four contacts with the same solved point count that share no
// body whose velocity a contact changes, solved side by side, one contact per lane. Unused lanes
// hold zeros and read a velocity slot of zeros that nothing writes.
struct phContactLanes
{
	phContactLanesPoint points[ph_maxManifoldPoints];
	// The world normal from A to B at set-up.
	phLanes normalX, normalY;
	// The bodies' inverse masses and inertias.
	phLanes invMassA, invIA;
	phLanes invMassB, invIB;
	// The contact's friction, and its manifold's tangent speed as pre-solve code left it.
	phLanes friction;
	phLanes tangentSpeed;
	// K, the effective mass matrix of two normal constraints, and its inverse, both symmetric: for
	// the block solve of two points.
	phLanes k11, k12, k22;
	phLanes normalMass11, normalMass12, normalMass22;
	// All bits set in the lanes after the used ones.
	phLaneMask unused;
	// The velocity slots of the lanes' bodies.
	int32 indexA[ph_laneCount];
	int32 indexB[ph_laneCount];
	int32 laneCount;
	int32 pointCount;
	// Whether a lane has a tangent speed, or a point a restitution target, other than a positive
	// zero (subtracting which changes nothing).
	bool hasTangentSpeed;
	bool hasVelocityBias[ph_maxManifoldPoints];
};

// What the position iterations need of one contact, kept apart from its velocity constraint so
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
// The constraints are visited in an order of levels: a constraint's level is one more than that of
// the latest constraint before it in the island's order that shares a moving body with it. The
// constraints of one level change disjoint bodies, so the result is bit for bit that of the
// island's order. The velocity iterations solve up to four constraints of a level side by side in
// lanes (phContactLanes); the position iterations visit them one by one in the same order.
//
// A body without mass (static or kinematic) is read by many contacts, which change nothing of its
// velocity: each adds products of zero. Chained through one shared slot, those contacts would still
// wait on each other, so each contact reads and writes such a body through a slot of its own, filled
// with the body's velocity. Adding a zero leaves a value unchanged unless the value is a negative
// zero, or the term is not a number; a body with a negative zero or a non-finite component in its
// velocity therefore keeps its shared slot, and a slot of its own that ends up changed (a term that
// was not a number) is handed to the shared one afterwards. Two contacts of one level that share such
// a slot go into lanes of different blocks, in their order.
class phContactSolver
{
public:
	// The velocity steps work on the island's solver velocities (see phSolverVelocity): one per
	// island body, followed by GetExtraVelocityCount more for the solver's own use.
	phContactSolver(phContact** contacts, const phContactBodies* contactBodies, int32 contactCount, phBody** bodies,
		phSolverVelocity* velocities, int32 bodyCount, phStackAllocator* allocator, float32 impulseRatio);
	~phContactSolver();

	phContactSolver(const phContactSolver&) = delete;
	phContactSolver& operator=(const phContactSolver&) = delete;

	// How many velocity slots the solver needs after the island bodies' ones.
	static int32 GetExtraVelocityCount(const phContactBodies* contactBodies, int32 contactCount);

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

	// The solved points of the island's contact i, and their accumulated impulses.
	int32 GetPointCount(int32 i) const;
	float32 GetNormalImpulse(int32 i, int32 point) const;
	float32 GetTangentImpulse(int32 i, int32 point) const;

private:
	// Where an island contact is solved: a block of m_blocks and a lane of it.
	struct phLanePlace
	{
		int32 block;
		int32 lane;
	};

	// A body that a contact can change: one with mass or rotational inertia.
	static bool Moves(const phBody* body);

	// The phases of the set-up, in order.
	void AssignVelocitySlots(int32 bodyCount, int32* slotsA, int32* slotsB);
	void OrderByLevel(int32 bodyCount, int32* levels, int32* visits);
	void CollectPositionBodies(int32 bodyCount);
	// K's entry for world manifold points j and k: mA + mB + iA cross(rAj, n) cross(rAk, n) + the same
	// for body B.
	static float32 BlockMass(const phBody* bodyA, const phBody* bodyB, const phWorldManifold& worldManifold,
		int32 j, int32 k);

	// The contact's world manifold, and how many points it is solved at: a two-point contact whose
	// points are nearly redundant (K is ill-conditioned) is solved at its first point alone.
	int32 PrepareContact(int32 i, phWorldManifold* worldManifold) const;
	void FormBlocks(int32 bodyCount, const int32* levels, const int32* visits, const int32* slotsA,
		const int32* slotsB, const int32* pointCounts);
	void InitConstraint(int32 i, float32 impulseRatio, const phWorldManifold& worldManifold, int32 pointCount,
		phPositionConstraint* pc);

	phStackAllocator* m_allocator;
	phContact** m_contacts;
	const phContactBodies* m_contactBodies;
	phBody** m_bodies;
	phSolverVelocity* m_velocities;
	// The velocity slot of zeros that unused lanes read.
	int32 m_zeroSlot;
	phContactLanes* m_blocks;
	int32 m_blockCount;
	phLanePlace* m_places;
	// The island's contacts in the visiting order.
	int32* m_order;
	phSolverPosition* m_positions;
	// In the visiting order.
	phPositionConstraint* m_positionConstraints;
	// The island indices of the bodies the contacts touch, whose positions are loaded and stored.
	int32* m_positionBodies;
	int32 m_positionBodyCount;
	int32 m_constraintCount;
};
