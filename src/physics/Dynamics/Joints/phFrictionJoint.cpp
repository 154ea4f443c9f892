/*
 * Resists the relative sliding and turning of two bodies at a shared anchor with velocity rows
 * alone, each capped by a force or torque budget per step. InitVelocityConstraints computes the
 * 2x2 linear mass and the scalar angular mass, then warm starts with the stored impulses rescaled
 * to the new step; SolveVelocityConstraints removes relative motion until the accumulated impulses
 * reach their caps.
 */
#include "Dynamics/Joints/phFrictionJoint.h"

#include "Dynamics/Joints/phJointRows.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// Velocity rows only, each with a bounded accumulated impulse:
//   linear:  Cdot = vB + cross(wB, rB) - vA - cross(wA, rA),  |impulse| <= dt maxForce
//   angular: Cdot = wB - wA,                                  |impulse| <= dt maxTorque

void phFrictionJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor)
{
	bodyA = bA;
	bodyB = bB;
	// Both local anchors come from the same world point, so at creation the anchors coincide.
	localAnchorA = bodyA->GetLocalPoint(anchor);
	localAnchorB = bodyB->GetLocalPoint(anchor);
}

phFrictionJoint::phFrictionJoint(const phFrictionJointDef* def)
	: phJoint(def)
{
	m_localAnchorA = def->localAnchorA;
	m_localAnchorB = def->localAnchorB;

	m_linearMass.SetZero();
	m_angularMass = 0.0f;

	m_linearImpulse.SetZero();
	m_angularImpulse = 0.0f;

	m_maxForce = def->maxForce;
	m_maxTorque = def->maxTorque;
}

void phFrictionJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	phVec2 rA = phMul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
	phVec2 rB = phMul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

	float32 mA = bA->m_invMass, mB = bB->m_invMass;
	float32 iA = bA->m_invI, iB = bB->m_invI;

	m_linearMass = phPointMass(rA, rB, mA, mB, iA, iB).GetInverse();
	m_angularMass = phInvertPositive(iA + iB);

	if (step.warmStarting)
	{
		m_linearImpulse *= step.dtRatio;
		m_angularImpulse *= step.dtRatio;

		phVec2 P = m_linearImpulse;
		phSolverVelocity& velA = velocities[bA->m_islandIndex];
		phSolverVelocity& velB = velocities[bB->m_islandIndex];
		velA.v -= mA * P;
		// The angular impulse acts on both bodies together with the linear impulse's moment about
		// each body's anchor lever.
		velA.w -= iA * (phCross(rA, P) + m_angularImpulse);
		velB.v += mB * P;
		velB.w += iB * (phCross(rB, P) + m_angularImpulse);
	}
	else
	{
		m_linearImpulse.SetZero();
		m_angularImpulse = 0.0f;
	}
}

void phFrictionJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	phVec2 vA = velocities[bA->m_islandIndex].v;
	float32 wA = velocities[bA->m_islandIndex].w;
	phVec2 vB = velocities[bB->m_islandIndex].v;
	float32 wB = velocities[bB->m_islandIndex].w;

	float32 mA = bA->m_invMass, mB = bB->m_invMass;
	float32 iA = bA->m_invI, iB = bB->m_invI;

	phVec2 rA = phMul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
	phVec2 rB = phMul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

	// Angular friction.
	{
		float32 Cdot = wB - wA;
		// The angular row is solved first, so the linear row below sees the updated wA and wB in
		// its relative velocity.
		float32 impulse = phAccumulateClamped(m_angularImpulse, -m_angularMass * Cdot, step.dt * m_maxTorque);

		wA -= iA * impulse;
		wB += iB * impulse;
	}

	// Linear friction.
	{
		phVec2 Cdot = vB + phCross(wB, rB) - vA - phCross(wA, rA);

		phVec2 impulse = -phMul(m_linearMass, Cdot);
		phVec2 oldImpulse = m_linearImpulse;
		m_linearImpulse += impulse;

		// The linear cap is a disc, not a box: when the accumulated impulse leaves radius
		// dt·maxForce it is scaled back along its own direction, e.g. radius 2 turns (3, 4) into
		// (1.2, 1.6).
		float32 maxImpulse = step.dt * m_maxForce;
		if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
		{
			m_linearImpulse.Normalize();
			m_linearImpulse *= maxImpulse;
		}

		// Only the change in the accumulated impulse is applied, so the total given to the bodies
		// never exceeds the cap.
		impulse = m_linearImpulse - oldImpulse;

		vA -= mA * impulse;
		wA -= iA * phCross(rA, impulse);

		vB += mB * impulse;
		wB += iB * phCross(rB, impulse);
	}

	velocities[bA->m_islandIndex].v = vA;
	velocities[bA->m_islandIndex].w = wA;
	velocities[bB->m_islandIndex].v = vB;
	velocities[bB->m_islandIndex].w = wB;
}

bool phFrictionJoint::SolvePositionConstraints(float32 baumgarte)
{
	// Friction holds no position.
	return true;
}

phVec2 phFrictionJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchorA);
}

phVec2 phFrictionJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchorB);
}

phVec2 phFrictionJoint::GetReactionForce(float32 inv_dt) const
{
	// Multiplying the accumulated impulse by inv_dt gives the average force over the last step.
	return inv_dt * m_linearImpulse;
}

float32 phFrictionJoint::GetReactionTorque(float32 inv_dt) const
{
	return inv_dt * m_angularImpulse;
}
