#include "Dynamics/Contacts/phContactSolver.h"

#include "Collision/Shapes/phShape.h"
#include "Common/phStackAllocator.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phTimeStep.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// A two-point contact is solved as a block only while K is well conditioned.
constexpr float32 ph_maxConditionNumber = 100.0f;

// phClamp(a, -limit, limit) and phMax(a, 0): the same results, but a value already in range passes
// through a well-predicted branch instead of adding the latency of min and max to the iteration's
// chain of dependent arithmetic. The empty statement in the rare branches keeps the compiler from
// turning them back into branch-free min and max.
inline float32 phClampToLimit(float32 a, float32 limit)
{
	if (__builtin_expect(a < limit && !(-limit > a), 1))
	{
		return a;
	}
	__asm__ volatile("");
	return phClamp(a, -limit, limit);
}

inline float32 phMaxZero(float32 a)
{
	if (__builtin_expect(a > 0.0f, 1))
	{
		return a;
	}
	__asm__ volatile("");
	return 0.0f;
}

// a - b. Subtracting a positive zero changes nothing, and the surface speed and the restitution
// target usually are one, so the subtraction leaves the chain behind a well-predicted branch.
inline float32 phMinusUnlessZero(float32 a, float32 b)
{
	if (__builtin_expect(std::bit_cast<uint32>(b) == 0u, 1))
	{
		return a;
	}
	__asm__ volatile("");
	return a - b;
}

// A velocity component that adding a product of zero never changes (see phContactSolver).
inline bool phKeepsUnderZeroTerms(float32 x)
{
	return std::isfinite(x) && !(x == 0.0f && std::signbit(x));
}

// phClamp(C, -ph_maxLinearCorrection, 0) by branches, the in-range case first.
inline float32 phPositionCorrection(float32 C)
{
	if (__builtin_expect(C < 0.0f && !(-ph_maxLinearCorrection > C), 1))
	{
		return C;
	}
	__asm__ volatile("");
	if (!(C < 0.0f))
	{
		return 0.0f;
	}
	return -ph_maxLinearCorrection;
}

// The block solve of a two-point contact, or the contact reduced to its first point when the two
// points are nearly redundant.
void phInitBlockSolve(phContactConstraint* vc, phPositionConstraint* pc)
{
	const phVec2 normal = vc->normal;
	const float32 mA = vc->invMassA;
	const float32 iA = vc->invIA;
	const float32 mB = vc->invMassB;
	const float32 iB = vc->invIB;
	const phContactConstraintPoint* vcp1 = vc->points + 0;
	const phContactConstraintPoint* vcp2 = vc->points + 1;

	float32 rn1A = phCross(vcp1->rA, normal);
	float32 rn1B = phCross(vcp1->rB, normal);
	float32 rn2A = phCross(vcp2->rA, normal);
	float32 rn2B = phCross(vcp2->rB, normal);

	float32 k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
	float32 k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
	float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

	if (k11 * k11 < ph_maxConditionNumber * (k11 * k22 - k12 * k12))
	{
		vc->K.col1.Set(k11, k12);
		vc->K.col2.Set(k12, k22);
		vc->normalMass = vc->K.GetInverse();
	}
	else
	{
		vc->pointCount = 1;
		pc->pointCount = 1;
	}
}

template <typename T>
T* phAllocateArray(phStackAllocator* allocator, int32 count)
{
	return static_cast<T*>(allocator->Allocate(count * static_cast<int32>(sizeof(T))));
}
}

int32 phContactSolver::GetExtraVelocityCount(phContact* const* contacts, int32 contactCount)
{
	int32 count = 0;
	for (int32 i = 0; i < contactCount; ++i)
	{
		const phBody* bodyA = contacts[i]->GetFixtureA()->GetBody();
		const phBody* bodyB = contacts[i]->GetFixtureB()->GetBody();
		count += (bodyA->m_invMass == 0.0f && bodyA->m_invI == 0.0f) ? 1 : 0;
		count += (bodyB->m_invMass == 0.0f && bodyB->m_invI == 0.0f) ? 1 : 0;
	}
	return count;
}

phContactSolver::phContactSolver(phContact** contacts, int32 contactCount, phBody** bodies,
	phSolverVelocity* velocities, int32 bodyCount, phStackAllocator* allocator, float32 impulseRatio)
{
	m_allocator = allocator;
	m_contacts = contacts;
	m_bodies = bodies;
	m_velocities = velocities;

	const int32 count = contactCount;
	m_constraintCount = count;
	m_constraints = phAllocateArray<phContactConstraint>(m_allocator, count);
	m_positionConstraints = phAllocateArray<phPositionConstraint>(m_allocator, count);
	m_positions = phAllocateArray<phSolverPosition>(m_allocator, bodyCount);
	m_slots = phAllocateArray<int32>(m_allocator, count);
	m_positionBodies = phAllocateArray<int32>(m_allocator, bodyCount);
	m_positionBodyCount = 0;

	if (count > 0)
	{
		OrderByLevel(bodyCount);
		CollectPositionBodies(bodyCount);
	}
	InitConstraints(bodyCount, impulseRatio);
}

void phContactSolver::OrderByLevel(int32 bodyCount)
{
	// The visiting order. Each constraint's level is one more than that of the latest earlier
	// constraint sharing a moving body with it. Constraints of one level share no moving body, and
	// every constraint comes after those it depends on, so visiting the levels in turn (each in the
	// island's order) changes nothing in the result. Bodies without mass are never changed by a
	// contact and tie nothing together.
	phContact** contacts = m_contacts;
	const int32 count = m_constraintCount;
	int32* levels = phAllocateArray<int32>(m_allocator, count);
	int32* bodyLevels = phAllocateArray<int32>(m_allocator, bodyCount);
	for (int32 i = 0; i < bodyCount; ++i)
	{
		bodyLevels[i] = -1;
	}

	// A body that a contact can change: one with mass or rotational inertia.
	auto phMoves = [](const phBody* body) { return body->m_invMass != 0.0f || body->m_invI != 0.0f; };

	int32 levelCount = 0;
	for (int32 i = 0; i < count; ++i)
	{
		const phBody* bodyA = contacts[i]->GetFixtureA()->GetBody();
		const phBody* bodyB = contacts[i]->GetFixtureB()->GetBody();
		const bool movesA = phMoves(bodyA);
		const bool movesB = phMoves(bodyB);
		const int32 indexA = bodyA->m_islandIndex;
		const int32 indexB = bodyB->m_islandIndex;
		int32 level = 0;
		if (movesA)
		{
			level = phMax(level, bodyLevels[indexA] + 1);
		}
		if (movesB)
		{
			level = phMax(level, bodyLevels[indexB] + 1);
		}
		if (movesA)
		{
			bodyLevels[indexA] = level;
		}
		if (movesB)
		{
			bodyLevels[indexB] = level;
		}
		levels[i] = level;
		levelCount = phMax(levelCount, level + 1);
	}

	// A counting sort by level, stable within a level.
	int32* starts = phAllocateArray<int32>(m_allocator, levelCount + 1);
	for (int32 i = 0; i <= levelCount; ++i)
	{
		starts[i] = 0;
	}
	for (int32 i = 0; i < count; ++i)
	{
		++starts[levels[i] + 1];
	}
	for (int32 i = 0; i < levelCount; ++i)
	{
		starts[i + 1] += starts[i];
	}
	for (int32 i = 0; i < count; ++i)
	{
		m_slots[i] = starts[levels[i]]++;
	}

	m_allocator->Free(starts);
	m_allocator->Free(bodyLevels);
	m_allocator->Free(levels);
}

void phContactSolver::CollectPositionBodies(int32 bodyCount)
{
	// The bodies the contacts touch, which are all the position iterations read or write.
	int32* marks = phAllocateArray<int32>(m_allocator, bodyCount);
	for (int32 i = 0; i < bodyCount; ++i)
	{
		marks[i] = 0;
	}
	for (int32 i = 0; i < m_constraintCount; ++i)
	{
		const int32 indices[2] = { m_contacts[i]->GetFixtureA()->GetBody()->m_islandIndex,
			m_contacts[i]->GetFixtureB()->GetBody()->m_islandIndex };
		for (int32 index : indices)
		{
			if (marks[index] == 0)
			{
				marks[index] = 1;
				m_positionBodies[m_positionBodyCount++] = index;
			}
		}
	}
	m_allocator->Free(marks);
}

void phContactSolver::InitConstraints(int32 bodyCount, float32 impulseRatio)
{
	phContact** contacts = m_contacts;
	const int32 count = m_constraintCount;

	// A body without mass whose velocity no zero term changes gets a slot of its own in every
	// contact.
	auto inert = [](const phBody* body, const phSolverVelocity& velocity)
	{
		return body->m_invMass == 0.0f && body->m_invI == 0.0f && phKeepsUnderZeroTerms(velocity.v.x) &&
			phKeepsUnderZeroTerms(velocity.v.y) && phKeepsUnderZeroTerms(velocity.w);
	};
	int32 nextSlot = bodyCount;

	for (int32 i = 0; i < count; ++i)
	{
		phContact* contact = contacts[i];

		phFixture* fixtureA = contact->GetFixtureA();
		phFixture* fixtureB = contact->GetFixtureB();
		const phShape* shapeA = fixtureA->GetShape();
		const phShape* shapeB = fixtureB->GetShape();
		float32 radiusA = shapeA->m_radius;
		float32 radiusB = shapeB->m_radius;
		phBody* bodyA = fixtureA->GetBody();
		phBody* bodyB = fixtureB->GetBody();
		const phManifold* manifold = contact->GetManifold();

		float32 friction = contact->GetFriction();
		float32 restitution = phMax(fixtureA->GetRestitution(), fixtureB->GetRestitution());

		const int32 indexA = bodyA->m_islandIndex;
		const int32 indexB = bodyB->m_islandIndex;
		const phSolverVelocity& velA = m_velocities[indexA];
		const phSolverVelocity& velB = m_velocities[indexB];
		phVec2 vA = velA.v;
		phVec2 vB = velB.v;
		float32 wA = velA.w;
		float32 wB = velB.w;

		phAssert(manifold->pointCount > 0);

		phWorldManifold worldManifold;
		worldManifold.Initialize(manifold, bodyA->m_xf, radiusA, bodyB->m_xf, radiusB);

		const int32 slot = m_slots[i];
		phContactConstraint* vc = m_constraints + slot;
		phPositionConstraint* pc = m_positionConstraints + slot;

		const float32 mA = bodyA->m_invMass;
		const float32 iA = bodyA->m_invI;
		const float32 mB = bodyB->m_invMass;
		const float32 iB = bodyB->m_invI;

		vc->normal = worldManifold.normal;
		vc->invMassA = mA;
		vc->invIA = iA;
		vc->invMassB = mB;
		vc->invIB = iB;
		vc->friction = friction;
		vc->tangentSpeed = manifold->tangentSpeed;
		vc->indexA = indexA;
		vc->indexB = indexB;
		if (inert(bodyA, velA))
		{
			vc->indexA = nextSlot++;
			m_velocities[vc->indexA] = velA;
		}
		if (inert(bodyB, velB))
		{
			vc->indexB = nextSlot++;
			m_velocities[vc->indexB] = velB;
		}
		vc->pointCount = manifold->pointCount;
		vc->contactIndex = i;

		pc->localNormal = manifold->localNormal;
		pc->localPoint = manifold->localPoint;
		pc->invMassA = bodyA->m_mass * bodyA->m_invMass;
		pc->invIA = bodyA->m_mass * bodyA->m_invI;
		pc->invMassB = bodyB->m_mass * bodyB->m_invMass;
		pc->invIB = bodyB->m_mass * bodyB->m_invI;
		pc->radius = radiusA + radiusB;
		pc->indexA = indexA;
		pc->indexB = indexB;
		pc->type = manifold->type;
		pc->pointCount = manifold->pointCount;

		const phVec2 normal = vc->normal;
		const phVec2 tangent = phCross(normal, 1.0f);

		for (int32 j = 0; j < manifold->pointCount; ++j)
		{
			const phManifoldPoint* cp = manifold->points + j;
			phContactConstraintPoint* vcp = vc->points + j;

			vcp->normalImpulse = impulseRatio * cp->normalImpulse;
			vcp->tangentImpulse = impulseRatio * cp->tangentImpulse;

			pc->localPoints[j] = cp->localPoint;

			vcp->rA = worldManifold.points[j] - bodyA->m_sweep.c;
			vcp->rB = worldManifold.points[j] - bodyB->m_sweep.c;

			float32 rnA = phCross(vcp->rA, normal);
			float32 rnB = phCross(vcp->rB, normal);
			rnA *= rnA;
			rnB *= rnB;

			// Zero only between two bodies without mass, which a type change made after the contact
			// update can leave in an island for one step; such a point then pushes nothing.
			float32 kNormal = mA + mB + iA * rnA + iB * rnB;
			vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

			float32 rtA = phCross(vcp->rA, tangent);
			float32 rtB = phCross(vcp->rB, tangent);
			rtA *= rtA;
			rtB *= rtB;

			float32 kTangent = mA + mB + iA * rtA + iB * rtB;
			vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

			// Restitution targets a separating speed only for impacts above the threshold.
			vcp->velocityBias = 0.0f;
			float32 vRel = phDot(normal, vB + phCross(wB, vcp->rB) - vA - phCross(wA, vcp->rA));
			if (vRel < -ph_velocityThreshold)
			{
				vcp->velocityBias = -restitution * vRel;
			}
		}

		if (vc->pointCount == 2)
		{
			phInitBlockSolve(vc, pc);
		}

		phAssert(vc->pointCount == 1 || vc->pointCount == 2);
	}
}

phContactSolver::~phContactSolver()
{
	m_allocator->Free(m_positionBodies);
	m_allocator->Free(m_slots);
	m_allocator->Free(m_positions);
	m_allocator->Free(m_positionConstraints);
	m_allocator->Free(m_constraints);
}

void phContactSolver::WarmStart()
{
	phSolverVelocity* velocities = m_velocities;
	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		const phContactConstraint* c = m_constraints + k;

		phSolverVelocity& velA = velocities[c->indexA];
		phSolverVelocity& velB = velocities[c->indexB];
		const float32 invMassA = c->invMassA;
		const float32 invIA = c->invIA;
		const float32 invMassB = c->invMassB;
		const float32 invIB = c->invIB;
		const phVec2 normal = c->normal;
		const phVec2 tangent = phCross(normal, 1.0f);

		for (int32 j = 0; j < c->pointCount; ++j)
		{
			const phContactConstraintPoint* vcp = c->points + j;
			phVec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
			velA.w -= invIA * phCross(vcp->rA, P);
			velA.v -= invMassA * P;
			velB.w += invIB * phCross(vcp->rB, P);
			velB.v += invMassB * P;
		}
	}
}

// The arithmetic below is that of the vector forms in the comments, spelled out per component in
// the same order so that every rounding is the same: v + cross(w, r) is (v.x - w * r.y, v.y + w * r.x),
// cross(r, P) is r.x * P.y - r.y * P.x, and the tangent of n is (n.y, -n.x).
void phContactSolver::SolveVelocityConstraints()
{
	phSolverVelocity* __restrict velocities = m_velocities;
	phContactConstraint* __restrict c = m_constraints;
	phContactConstraint* const end = c + m_constraintCount;
	for (; c != end; ++c)
	{
		phSolverVelocity* velA = velocities + c->indexA;
		phSolverVelocity* velB = velocities + c->indexB;
		float32 vAx = velA->v.x;
		float32 vAy = velA->v.y;
		float32 wA = velA->w;
		float32 vBx = velB->v.x;
		float32 vBy = velB->v.y;
		float32 wB = velB->w;

		const float32 invMassA = c->invMassA;
		const float32 invIA = c->invIA;
		const float32 invMassB = c->invMassB;
		const float32 invIB = c->invIB;
		const float32 nx = c->normal.x;
		const float32 ny = c->normal.y;
		const float32 tx = ny;
		const float32 ty = -nx;
		const float32 friction = c->friction;
		const float32 tangentSpeed = c->tangentSpeed;
		const int32 pointCount = c->pointCount;

		// Friction first, so that non-penetration has the last word.
		for (int32 j = 0; j < pointCount; ++j)
		{
			phContactConstraintPoint* cp = c->points + j;
			const float32 rAx = cp->rA.x, rAy = cp->rA.y;
			const float32 rBx = cp->rB.x, rBy = cp->rB.y;

			// dv = vB + cross(wB, rB) - vA - cross(wA, rA)
			float32 dvx = vBx - wB * rBy - vAx + wA * rAy;
			float32 dvy = vBy + wB * rBx - vAy - wA * rAx;

			// Drive the sliding speed towards the surface speed.
			float32 vt = phMinusUnlessZero(dvx * tx + dvy * ty, tangentSpeed);
			float32 lambda = cp->tangentMass * (-vt);

			float32 maxFriction = friction * cp->normalImpulse;
			float32 oldImpulse = cp->tangentImpulse;
			float32 newImpulse = phClampToLimit(oldImpulse + lambda, maxFriction);
			lambda = newImpulse - oldImpulse;
			cp->tangentImpulse = newImpulse;

			float32 Px = lambda * tx;
			float32 Py = lambda * ty;

			vAx -= invMassA * Px;
			vAy -= invMassA * Py;
			wA -= invIA * (rAx * Py - rAy * Px);

			vBx += invMassB * Px;
			vBy += invMassB * Py;
			wB += invIB * (rBx * Py - rBy * Px);
		}

		if (pointCount == 1)
		{
			phContactConstraintPoint* cp = c->points + 0;
			const float32 rAx = cp->rA.x, rAy = cp->rA.y;
			const float32 rBx = cp->rB.x, rBy = cp->rB.y;

			float32 dvx = vBx - wB * rBy - vAx + wA * rAy;
			float32 dvy = vBy + wB * rBx - vAy - wA * rAx;

			float32 vn = dvx * nx + dvy * ny;
			float32 lambda = -cp->normalMass * phMinusUnlessZero(vn, cp->velocityBias);

			float32 oldImpulse = cp->normalImpulse;
			float32 newImpulse = phMaxZero(oldImpulse + lambda);
			lambda = newImpulse - oldImpulse;
			cp->normalImpulse = newImpulse;

			float32 Px = lambda * nx;
			float32 Py = lambda * ny;

			vAx -= invMassA * Px;
			vAy -= invMassA * Py;
			wA -= invIA * (rAx * Py - rAy * Px);

			vBx += invMassB * Px;
			vBy += invMassB * Py;
			wB += invIB * (rBx * Py - rBy * Px);
		}
		else
		{
			// Block solve of the two normal constraints as a linear complementarity problem:
			// find x >= 0 with vn = K x + b >= 0 and x_i vn_i = 0, trying the four cases in turn.
			phContactConstraintPoint* cp1 = c->points + 0;
			phContactConstraintPoint* cp2 = c->points + 1;
			const float32 r1Ax = cp1->rA.x, r1Ay = cp1->rA.y;
			const float32 r1Bx = cp1->rB.x, r1By = cp1->rB.y;
			const float32 r2Ax = cp2->rA.x, r2Ay = cp2->rA.y;
			const float32 r2Bx = cp2->rB.x, r2By = cp2->rB.y;

			const float32 ax = cp1->normalImpulse;
			const float32 ay = cp2->normalImpulse;
			phAssert(ax >= 0.0f && ay >= 0.0f);

			const float32 k11 = c->K.col1.x;
			const float32 k21 = c->K.col1.y;
			const float32 k12 = c->K.col2.x;
			const float32 k22 = c->K.col2.y;

			float32 dv1x = vBx - wB * r1By - vAx + wA * r1Ay;
			float32 dv1y = vBy + wB * r1Bx - vAy - wA * r1Ax;
			float32 dv2x = vBx - wB * r2By - vAx + wA * r2Ay;
			float32 dv2y = vBy + wB * r2Bx - vAy - wA * r2Ax;

			float32 vn1 = dv1x * nx + dv1y * ny;
			float32 vn2 = dv2x * nx + dv2y * ny;

			// b = vn - velocityBias - K a
			float32 bx = phMinusUnlessZero(vn1, cp1->velocityBias) - (k11 * ax + k12 * ay);
			float32 by = phMinusUnlessZero(vn2, cp2->velocityBias) - (k21 * ax + k22 * ay);

			float32 xx, xy;
			bool solved = false;

			// Both points pushing: x = -normalMass b.
			xx = -(c->normalMass.col1.x * bx + c->normalMass.col2.x * by);
			xy = -(c->normalMass.col1.y * bx + c->normalMass.col2.y * by);
			if (xx >= 0.0f && xy >= 0.0f)
			{
				solved = true;
			}
			else
			{
				// Only the first point pushing.
				xx = -cp1->normalMass * bx;
				xy = 0.0f;
				float32 vn2Only = k21 * xx + by;
				if (xx >= 0.0f && vn2Only >= 0.0f)
				{
					solved = true;
				}
				else
				{
					// Only the second point pushing.
					xx = 0.0f;
					xy = -cp2->normalMass * by;
					float32 vn1Only = k12 * xy + bx;
					if (xy >= 0.0f && vn1Only >= 0.0f)
					{
						solved = true;
					}
					else if (bx >= 0.0f && by >= 0.0f)
					{
						// Neither point pushing.
						xx = 0.0f;
						xy = 0.0f;
						solved = true;
					}
				}
			}

			// When no case holds (round-off) the impulses stay as they are.
			if (solved)
			{
				float32 dx = xx - ax;
				float32 dy = xy - ay;

				float32 P1x = dx * nx;
				float32 P1y = dx * ny;
				float32 P2x = dy * nx;
				float32 P2y = dy * ny;
				float32 Px = P1x + P2x;
				float32 Py = P1y + P2y;

				vAx -= invMassA * Px;
				vAy -= invMassA * Py;
				wA -= invIA * ((r1Ax * P1y - r1Ay * P1x) + (r2Ax * P2y - r2Ay * P2x));

				vBx += invMassB * Px;
				vBy += invMassB * Py;
				wB += invIB * ((r1Bx * P1y - r1By * P1x) + (r2Bx * P2y - r2By * P2x));

				cp1->normalImpulse = xx;
				cp2->normalImpulse = xy;
			}
		}

		velA->v.x = vAx;
		velA->v.y = vAy;
		velA->w = wA;
		velB->v.x = vBx;
		velB->v.y = vBy;
		velB->w = wB;
	}
}

void phContactSolver::StoreImpulses()
{
	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		const phContactConstraint* c = m_constraints + k;
		phManifold* m = m_contacts[c->contactIndex]->GetManifold();

		for (int32 j = 0; j < c->pointCount; ++j)
		{
			m->points[j].normalImpulse = c->points[j].normalImpulse;
			m->points[j].tangentImpulse = c->points[j].tangentImpulse;
		}
	}
}

void phContactSolver::MergeVelocities()
{
	auto same = [](const phSolverVelocity& a, const phSolverVelocity& b)
	{
		return std::memcmp(&a.v.x, &b.v.x, sizeof(float32)) == 0 && std::memcmp(&a.v.y, &b.v.y, sizeof(float32)) == 0 &&
			std::memcmp(&a.w, &b.w, sizeof(float32)) == 0;
	};

	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		const phContactConstraint* vc = m_constraints + k;
		const phPositionConstraint* pc = m_positionConstraints + k;
		if (vc->indexA != pc->indexA && !same(m_velocities[vc->indexA], m_velocities[pc->indexA]))
		{
			m_velocities[pc->indexA] = m_velocities[vc->indexA];
		}
		if (vc->indexB != pc->indexB && !same(m_velocities[vc->indexB], m_velocities[pc->indexB]))
		{
			m_velocities[pc->indexB] = m_velocities[vc->indexB];
		}
	}
}

namespace
{
// The rotation of the body's current angle.
inline void phFreshen(phSolverPosition& p)
{
	if (p.stale)
	{
		p.R.Set(p.a);
		p.stale = false;
	}
}

// A point fixed to the body, in world coordinates (the body's GetWorldPoint). With a zero local
// point the rotation's terms are products of zero, and adding a zero to a coordinate that is not
// zero leaves it as it is: the point is then the origin, whatever the rotation.
inline phVec2 phWorldPoint(phSolverPosition& p, const phVec2& localPoint)
{
	if (p.stale)
	{
		if (localPoint.x == 0.0f && localPoint.y == 0.0f && p.origin.x != 0.0f && p.origin.y != 0.0f)
		{
			return p.origin;
		}
		phFreshen(p);
	}
	return phMul(phTransform(p.origin, p.R), localPoint);
}

// Turns the body to the angle and refreshes the origin transform from the centre of mass (the
// body's SynchronizeTransform); a body whose angle did not change keeps its rotation. A body with
// its centre of mass at the origin leaves the rotation stale while the angle is finite (so that
// the rotation's entries are finite), and its origin is then the centre of mass unless a
// coordinate of that is zero.
inline void phSetAngle(phSolverPosition& p, float32 angle)
{
	if (angle != p.a)
	{
		p.a = angle;
		if (p.lazy && std::isfinite(angle))
		{
			p.stale = true;
		}
		else
		{
			p.R.Set(angle);
			p.stale = false;
		}
	}
	if (p.stale)
	{
		if (p.c.x != 0.0f && p.c.y != 0.0f)
		{
			p.origin = p.c;
			return;
		}
		phFreshen(p);
	}
	p.origin = p.c - phMul(p.R, p.localCenter);
}
}

void phContactSolver::LoadPositions()
{
	for (int32 k = 0; k < m_positionBodyCount; ++k)
	{
		const int32 i = m_positionBodies[k];
		const phBody* b = m_bodies[i];
		phSolverPosition* p = m_positions + i;
		p->c = b->m_sweep.c;
		p->a = b->m_sweep.a;
		p->R = b->m_xf.R;
		p->origin = b->m_xf.position;
		p->localCenter = b->m_sweep.localCenter;
		p->lazy = p->localCenter.x == 0.0f && p->localCenter.y == 0.0f;
		p->stale = false;
	}
}

void phContactSolver::StorePositions()
{
	for (int32 k = 0; k < m_positionBodyCount; ++k)
	{
		const int32 i = m_positionBodies[k];
		phBody* b = m_bodies[i];
		phSolverPosition* p = m_positions + i;
		phFreshen(*p);
		b->m_sweep.c = p->c;
		b->m_sweep.a = p->a;
		b->m_xf.R = p->R;
		b->m_xf.position = p->origin;
	}
}

bool phContactSolver::SolvePositionConstraints(float32 baumgarte)
{
	float32 minSeparation = 0.0f;
	phSolverPosition* __restrict positions = m_positions;

	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		const phPositionConstraint* c = m_positionConstraints + k;
		phSolverPosition& pA = positions[c->indexA];
		phSolverPosition& pB = positions[c->indexB];

		// Only dynamic bodies move; their mass is normalised to 1 here.
		const float32 invMassA = c->invMassA;
		const float32 invIA = c->invIA;
		const float32 invMassB = c->invMassB;
		const float32 invIB = c->invIB;

		for (int32 j = 0; j < c->pointCount; ++j)
		{
			// Normal, point and separation of the point under the bodies' current transforms.
			phVec2 normal;
			phVec2 point;
			float32 separation;
			if (c->type == phManifold::e_circles)
			{
				phVec2 pointA = phWorldPoint(pA, c->localPoint);
				phVec2 pointB = phWorldPoint(pB, c->localPoints[0]);
				if ((pointA - pointB).LengthSquared() > ph_epsilon * ph_epsilon)
				{
					normal = pointB - pointA;
					normal.Normalize();
				}
				else
				{
					normal.Set(1.0f, 0.0f);
				}

				point = 0.5f * (pointA + pointB);
				separation = phDot(pointB - pointA, normal) - c->radius;
			}
			else if (c->type == phManifold::e_faceA)
			{
				phFreshen(pA);
				normal = phMul(pA.R, c->localNormal);
				phVec2 planePoint = phWorldPoint(pA, c->localPoint);

				phVec2 clipPoint = phWorldPoint(pB, c->localPoints[j]);
				separation = phDot(clipPoint - planePoint, normal) - c->radius;
				point = clipPoint;
			}
			else
			{
				phFreshen(pB);
				normal = phMul(pB.R, c->localNormal);
				phVec2 planePoint = phWorldPoint(pB, c->localPoint);

				phVec2 clipPoint = phWorldPoint(pA, c->localPoints[j]);
				separation = phDot(clipPoint - planePoint, normal) - c->radius;
				point = clipPoint;

				// The normal points from A to B.
				normal = -normal;
			}

			phVec2 rA = point - pA.c;
			phVec2 rB = point - pB.c;

			minSeparation = phMin(minSeparation, separation);

			// Leave the slop, and never push more than the largest correction at once.
			float32 C = phPositionCorrection(baumgarte * (separation + ph_linearSlop));

			float32 rnA = phCross(rA, normal);
			float32 rnB = phCross(rB, normal);
			float32 K = invMassA + invMassB + invIA * rnA * rnA + invIB * rnB * rnB;

			float32 impulse = K > 0.0f ? -C / K : 0.0f;

			phVec2 P = impulse * normal;

			// A body without mass does not move.
			if (invMassA != 0.0f)
			{
				pA.c -= invMassA * P;
				phSetAngle(pA, pA.a - invIA * phCross(rA, P));
			}

			if (invMassB != 0.0f)
			{
				pB.c += invMassB * P;
				phSetAngle(pB, pB.a + invIB * phCross(rB, P));
			}
		}
	}

	// Within tolerance when no point overlaps by more than one and a half slops.
	return minSeparation >= -1.5f * ph_linearSlop;
}
