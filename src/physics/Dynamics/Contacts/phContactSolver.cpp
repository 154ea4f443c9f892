#include "Dynamics/Contacts/phContactSolver.h"

#include "Collision/Shapes/phShape.h"
#include "Common/phStackAllocator.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phTimeStep.h"

namespace
{
// A two-point contact is solved as a block only while K is well conditioned.
constexpr float32 ph_maxConditionNumber = 100.0f;
}

phContactSolver::phContactSolver(phContact** contacts, int32 contactCount, phSolverVelocity* velocities,
	int32 bodyCount, phStackAllocator* allocator, float32 impulseRatio)
{
	m_allocator = allocator;
	m_velocities = velocities;

	m_constraintCount = contactCount;
	m_constraints = static_cast<phContactConstraint*>(
		m_allocator->Allocate(m_constraintCount * static_cast<int32>(sizeof(phContactConstraint))));

	for (int32 i = 0; i < m_constraintCount; ++i)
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
		phManifold* manifold = contact->GetManifold();

		float32 friction = contact->GetFriction();
		float32 restitution = phMax(fixtureA->GetRestitution(), fixtureB->GetRestitution());

		const phSolverVelocity& velA = m_velocities[bodyA->m_islandIndex];
		const phSolverVelocity& velB = m_velocities[bodyB->m_islandIndex];
		phVec2 vA = velA.v;
		phVec2 vB = velB.v;
		float32 wA = velA.w;
		float32 wB = velB.w;

		phAssert(manifold->pointCount > 0);

		phWorldManifold worldManifold;
		worldManifold.Initialize(manifold, bodyA->m_xf, radiusA, bodyB->m_xf, radiusB);

		phContactConstraint* cc = m_constraints + i;
		cc->bodyA = bodyA;
		cc->bodyB = bodyB;
		cc->indexA = bodyA->m_islandIndex;
		cc->indexB = bodyB->m_islandIndex;
		cc->manifold = manifold;
		cc->normal = worldManifold.normal;
		cc->pointCount = manifold->pointCount;
		cc->friction = friction;
		cc->tangentSpeed = manifold->tangentSpeed;

		cc->localNormal = manifold->localNormal;
		cc->localPoint = manifold->localPoint;
		cc->radius = radiusA + radiusB;
		cc->type = manifold->type;

		const float32 mA = bodyA->m_invMass;
		const float32 iA = bodyA->m_invI;
		const float32 mB = bodyB->m_invMass;
		const float32 iB = bodyB->m_invI;
		cc->invMassA = mA;
		cc->invIA = iA;
		cc->invMassB = mB;
		cc->invIB = iB;
		const phVec2 normal = cc->normal;
		const phVec2 tangent = phCross(normal, 1.0f);

		for (int32 j = 0; j < cc->pointCount; ++j)
		{
			phManifoldPoint* cp = manifold->points + j;
			phContactConstraintPoint* ccp = cc->points + j;

			ccp->normalImpulse = impulseRatio * cp->normalImpulse;
			ccp->tangentImpulse = impulseRatio * cp->tangentImpulse;

			ccp->localPoint = cp->localPoint;

			ccp->rA = worldManifold.points[j] - bodyA->m_sweep.c;
			ccp->rB = worldManifold.points[j] - bodyB->m_sweep.c;

			float32 rnA = phCross(ccp->rA, normal);
			float32 rnB = phCross(ccp->rB, normal);
			rnA *= rnA;
			rnB *= rnB;

			// Zero only between two bodies without mass, which a type change made after the contact
			// update can leave in an island for one step; such a point then pushes nothing.
			float32 kNormal = mA + mB + iA * rnA + iB * rnB;
			ccp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

			float32 rtA = phCross(ccp->rA, tangent);
			float32 rtB = phCross(ccp->rB, tangent);
			rtA *= rtA;
			rtB *= rtB;

			float32 kTangent = mA + mB + iA * rtA + iB * rtB;
			ccp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

			// Restitution targets a separating speed only for impacts above the threshold.
			ccp->velocityBias = 0.0f;
			float32 vRel = phDot(normal, vB + phCross(wB, ccp->rB) - vA - phCross(wA, ccp->rA));
			if (vRel < -ph_velocityThreshold)
			{
				ccp->velocityBias = -restitution * vRel;
			}
		}

		if (cc->pointCount == 2)
		{
			phContactConstraintPoint* ccp1 = cc->points + 0;
			phContactConstraintPoint* ccp2 = cc->points + 1;

			float32 rn1A = phCross(ccp1->rA, normal);
			float32 rn1B = phCross(ccp1->rB, normal);
			float32 rn2A = phCross(ccp2->rA, normal);
			float32 rn2B = phCross(ccp2->rB, normal);

			float32 k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
			float32 k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
			float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

			if (k11 * k11 < ph_maxConditionNumber * (k11 * k22 - k12 * k12))
			{
				cc->K.col1.Set(k11, k12);
				cc->K.col2.Set(k12, k22);
				cc->normalMass = cc->K.GetInverse();
			}
			else
			{
				// The two points are nearly redundant; solve the first only.
				cc->pointCount = 1;
			}
		}
	}

	Schedule(bodyCount);
}

phContactSolver::~phContactSolver()
{
	m_allocator->Free(m_order);
	m_allocator->Free(m_constraints);
}

void phContactSolver::Schedule(int32 bodyCount)
{
	const int32 count = m_constraintCount;
	m_order = static_cast<int32*>(m_allocator->Allocate(count * static_cast<int32>(sizeof(int32))));
	if (count == 0)
	{
		return;
	}

	// Each constraint's level is one more than that of the latest earlier constraint sharing a
	// moving body with it. Constraints of one level share no moving body, and every constraint
	// comes after those it depends on, so visiting the levels in turn (each in the constraints'
	// own order) changes nothing in the result. Bodies without mass are never changed by a
	// constraint and tie nothing together.
	int32* levels = static_cast<int32*>(m_allocator->Allocate(count * static_cast<int32>(sizeof(int32))));
	int32* bodyLevels = static_cast<int32*>(m_allocator->Allocate(bodyCount * static_cast<int32>(sizeof(int32))));
	for (int32 i = 0; i < bodyCount; ++i)
	{
		bodyLevels[i] = -1;
	}

	int32 levelCount = 0;
	for (int32 i = 0; i < count; ++i)
	{
		const phContactConstraint* c = m_constraints + i;
		const bool movesA = c->invMassA != 0.0f || c->invIA != 0.0f;
		const bool movesB = c->invMassB != 0.0f || c->invIB != 0.0f;
		int32 level = 0;
		if (movesA)
		{
			level = phMax(level, bodyLevels[c->indexA] + 1);
		}
		if (movesB)
		{
			level = phMax(level, bodyLevels[c->indexB] + 1);
		}
		if (movesA)
		{
			bodyLevels[c->indexA] = level;
		}
		if (movesB)
		{
			bodyLevels[c->indexB] = level;
		}
		levels[i] = level;
		levelCount = phMax(levelCount, level + 1);
	}

	// A counting sort by level, stable within a level.
	int32* starts = static_cast<int32*>(m_allocator->Allocate((levelCount + 1) * static_cast<int32>(sizeof(int32))));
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
		m_order[starts[levels[i]]++] = i;
	}

	m_allocator->Free(starts);
	m_allocator->Free(bodyLevels);
	m_allocator->Free(levels);
}

void phContactSolver::WarmStart()
{
	for (int32 i = 0; i < m_constraintCount; ++i)
	{
		phContactConstraint* c = m_constraints + i;

		phSolverVelocity& velA = m_velocities[c->indexA];
		phSolverVelocity& velB = m_velocities[c->indexB];
		const float32 invMassA = c->invMassA;
		const float32 invIA = c->invIA;
		const float32 invMassB = c->invMassB;
		const float32 invIB = c->invIB;
		const phVec2 normal = c->normal;
		const phVec2 tangent = phCross(normal, 1.0f);

		for (int32 j = 0; j < c->pointCount; ++j)
		{
			phContactConstraintPoint* ccp = c->points + j;
			phVec2 P = ccp->normalImpulse * normal + ccp->tangentImpulse * tangent;
			velA.w -= invIA * phCross(ccp->rA, P);
			velA.v -= invMassA * P;
			velB.w += invIB * phCross(ccp->rB, P);
			velB.v += invMassB * P;
		}
	}
}

void phContactSolver::SolveVelocityConstraints()
{
	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		phContactConstraint* c = m_constraints + m_order[k];
		phSolverVelocity& velA = m_velocities[c->indexA];
		phSolverVelocity& velB = m_velocities[c->indexB];
		phVec2 vA = velA.v;
		float32 wA = velA.w;
		phVec2 vB = velB.v;
		float32 wB = velB.w;
		const float32 invMassA = c->invMassA;
		const float32 invIA = c->invIA;
		const float32 invMassB = c->invMassB;
		const float32 invIB = c->invIB;
		const phVec2 normal = c->normal;
		const phVec2 tangent = phCross(normal, 1.0f);
		const float32 friction = c->friction;
		const float32 tangentSpeed = c->tangentSpeed;

		phAssert(c->pointCount == 1 || c->pointCount == 2);

		// Friction first, so that non-penetration has the last word.
		for (int32 j = 0; j < c->pointCount; ++j)
		{
			phContactConstraintPoint* ccp = c->points + j;

			phVec2 dv = vB + phCross(wB, ccp->rB) - vA - phCross(wA, ccp->rA);

			// Drive the sliding speed towards the surface speed.
			float32 vt = phDot(dv, tangent) - tangentSpeed;
			float32 lambda = ccp->tangentMass * (-vt);

			float32 maxFriction = friction * ccp->normalImpulse;
			float32 newImpulse = phClamp(ccp->tangentImpulse + lambda, -maxFriction, maxFriction);
			lambda = newImpulse - ccp->tangentImpulse;

			phVec2 P = lambda * tangent;

			vA -= invMassA * P;
			wA -= invIA * phCross(ccp->rA, P);

			vB += invMassB * P;
			wB += invIB * phCross(ccp->rB, P);

			ccp->tangentImpulse = newImpulse;
		}

		if (c->pointCount == 1)
		{
			phContactConstraintPoint* ccp = c->points + 0;

			phVec2 dv = vB + phCross(wB, ccp->rB) - vA - phCross(wA, ccp->rA);

			float32 vn = phDot(dv, normal);
			float32 lambda = -ccp->normalMass * (vn - ccp->velocityBias);

			float32 newImpulse = phMax(ccp->normalImpulse + lambda, 0.0f);
			lambda = newImpulse - ccp->normalImpulse;

			phVec2 P = lambda * normal;
			vA -= invMassA * P;
			wA -= invIA * phCross(ccp->rA, P);

			vB += invMassB * P;
			wB += invIB * phCross(ccp->rB, P);
			ccp->normalImpulse = newImpulse;
		}
		else
		{
			// Block solve of the two normal constraints as a linear complementarity problem:
			// find x >= 0 with vn = K x + b >= 0 and x_i vn_i = 0, trying the four cases in turn.
			phContactConstraintPoint* cp1 = c->points + 0;
			phContactConstraintPoint* cp2 = c->points + 1;

			phVec2 a(cp1->normalImpulse, cp2->normalImpulse);
			phAssert(a.x >= 0.0f && a.y >= 0.0f);

			phVec2 dv1 = vB + phCross(wB, cp1->rB) - vA - phCross(wA, cp1->rA);
			phVec2 dv2 = vB + phCross(wB, cp2->rB) - vA - phCross(wA, cp2->rA);

			float32 vn1 = phDot(dv1, normal);
			float32 vn2 = phDot(dv2, normal);

			phVec2 b;
			b.x = vn1 - cp1->velocityBias;
			b.y = vn2 - cp2->velocityBias;
			b -= phMul(c->K, a);

			for (;;)
			{
				// Both points pushing.
				phVec2 x = -phMul(c->normalMass, b);

				if (x.x >= 0.0f && x.y >= 0.0f)
				{
					phVec2 d = x - a;

					phVec2 P1 = d.x * normal;
					phVec2 P2 = d.y * normal;
					vA -= invMassA * (P1 + P2);
					wA -= invIA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));

					vB += invMassB * (P1 + P2);
					wB += invIB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));

					cp1->normalImpulse = x.x;
					cp2->normalImpulse = x.y;
					break;
				}

				// Only the first point pushing.
				x.x = -cp1->normalMass * b.x;
				x.y = 0.0f;
				vn1 = 0.0f;
				vn2 = c->K.col1.y * x.x + b.y;

				if (x.x >= 0.0f && vn2 >= 0.0f)
				{
					phVec2 d = x - a;

					phVec2 P1 = d.x * normal;
					phVec2 P2 = d.y * normal;
					vA -= invMassA * (P1 + P2);
					wA -= invIA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));

					vB += invMassB * (P1 + P2);
					wB += invIB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));

					cp1->normalImpulse = x.x;
					cp2->normalImpulse = x.y;
					break;
				}

				// Only the second point pushing.
				x.x = 0.0f;
				x.y = -cp2->normalMass * b.y;
				vn1 = c->K.col2.x * x.y + b.x;
				vn2 = 0.0f;

				if (x.y >= 0.0f && vn1 >= 0.0f)
				{
					phVec2 d = x - a;

					phVec2 P1 = d.x * normal;
					phVec2 P2 = d.y * normal;
					vA -= invMassA * (P1 + P2);
					wA -= invIA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));

					vB += invMassB * (P1 + P2);
					wB += invIB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));

					cp1->normalImpulse = x.x;
					cp2->normalImpulse = x.y;
					break;
				}

				// Neither point pushing.
				x.x = 0.0f;
				x.y = 0.0f;
				vn1 = b.x;
				vn2 = b.y;

				if (vn1 >= 0.0f && vn2 >= 0.0f)
				{
					phVec2 d = x - a;

					phVec2 P1 = d.x * normal;
					phVec2 P2 = d.y * normal;
					vA -= invMassA * (P1 + P2);
					wA -= invIA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));

					vB += invMassB * (P1 + P2);
					wB += invIB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));

					cp1->normalImpulse = x.x;
					cp2->normalImpulse = x.y;
					break;
				}

				// No case holds (round-off); leave the impulses as they are.
				break;
			}
		}

		velA.v = vA;
		velA.w = wA;
		velB.v = vB;
		velB.w = wB;
	}
}

void phContactSolver::StoreImpulses()
{
	for (int32 i = 0; i < m_constraintCount; ++i)
	{
		phContactConstraint* c = m_constraints + i;
		phManifold* m = c->manifold;

		for (int32 j = 0; j < c->pointCount; ++j)
		{
			m->points[j].normalImpulse = c->points[j].normalImpulse;
			m->points[j].tangentImpulse = c->points[j].tangentImpulse;
		}
	}
}

namespace
{
// Normal, point and separation of one constraint point under the bodies' current transforms.
struct phPositionSolverManifold
{
	void Initialize(const phContactConstraint* cc, int32 index)
	{
		phAssert(cc->pointCount > 0);

		if (cc->type == phManifold::e_circles)
		{
			phVec2 pointA = cc->bodyA->GetWorldPoint(cc->localPoint);
			phVec2 pointB = cc->bodyB->GetWorldPoint(cc->points[0].localPoint);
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
			separation = phDot(pointB - pointA, normal) - cc->radius;
		}
		else if (cc->type == phManifold::e_faceA)
		{
			normal = cc->bodyA->GetWorldVector(cc->localNormal);
			phVec2 planePoint = cc->bodyA->GetWorldPoint(cc->localPoint);

			phVec2 clipPoint = cc->bodyB->GetWorldPoint(cc->points[index].localPoint);
			separation = phDot(clipPoint - planePoint, normal) - cc->radius;
			point = clipPoint;
		}
		else
		{
			normal = cc->bodyB->GetWorldVector(cc->localNormal);
			phVec2 planePoint = cc->bodyB->GetWorldPoint(cc->localPoint);

			phVec2 clipPoint = cc->bodyA->GetWorldPoint(cc->points[index].localPoint);
			separation = phDot(clipPoint - planePoint, normal) - cc->radius;
			point = clipPoint;

			// The normal points from A to B.
			normal = -normal;
		}
	}

	phVec2 normal;
	phVec2 point;
	float32 separation;
};
}

bool phContactSolver::SolvePositionConstraints(float32 baumgarte)
{
	float32 minSeparation = 0.0f;

	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		phContactConstraint* c = m_constraints + m_order[k];
		phBody* bodyA = c->bodyA;
		phBody* bodyB = c->bodyB;

		// Only dynamic bodies move; their mass is normalised to 1 here.
		float32 invMassA = bodyA->m_mass * bodyA->m_invMass;
		float32 invIA = bodyA->m_mass * bodyA->m_invI;
		float32 invMassB = bodyB->m_mass * bodyB->m_invMass;
		float32 invIB = bodyB->m_mass * bodyB->m_invI;

		for (int32 j = 0; j < c->pointCount; ++j)
		{
			phPositionSolverManifold psm;
			psm.Initialize(c, j);
			phVec2 normal = psm.normal;

			phVec2 point = psm.point;
			float32 separation = psm.separation;

			phVec2 rA = point - bodyA->m_sweep.c;
			phVec2 rB = point - bodyB->m_sweep.c;

			minSeparation = phMin(minSeparation, separation);

			// Leave the slop, and never push more than the largest correction at once.
			float32 C = phClamp(baumgarte * (separation + ph_linearSlop), -ph_maxLinearCorrection, 0.0f);

			float32 rnA = phCross(rA, normal);
			float32 rnB = phCross(rB, normal);
			float32 K = invMassA + invMassB + invIA * rnA * rnA + invIB * rnB * rnB;

			float32 impulse = K > 0.0f ? -C / K : 0.0f;

			phVec2 P = impulse * normal;

			// A body without mass does not move, so its transform needs no recomputing; one whose
			// angle did not change keeps its rotation.
			if (invMassA != 0.0f)
			{
				bodyA->m_sweep.c -= invMassA * P;
				float32 angle = bodyA->m_sweep.a - invIA * phCross(rA, P);
				bodyA->SynchronizeTransform(angle);
			}

			if (invMassB != 0.0f)
			{
				bodyB->m_sweep.c += invMassB * P;
				float32 angle = bodyB->m_sweep.a + invIB * phCross(rB, P);
				bodyB->SynchronizeTransform(angle);
			}
		}
	}

	// Within tolerance when no point overlaps by more than one and a half slops.
	return minSeparation >= -1.5f * ph_linearSlop;
}
