/*
 * Locks two bodies together at one anchor with a fixed relative angle. InitVelocityConstraints
 * caches body data in m_bodies along with a 3x3 effective mass, then warm-starts.
 * SolveVelocityConstraints solves the point and angle rows together against those caches with no
 * clamping. SolvePositionConstraints rebuilds the mass from the bodies' current sweeps and
 * corrects position and angle in one solve.
 */
#include "Dynamics/Joints/phWeldJoint.h"

#include "Dynamics/Joints/phJointRows.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// Point-to-point constraint plus a fixed relative angle:
//   C1 = cB + rB - cA - rA,            Cdot1 = vB + cross(wB, rB) - vA - cross(wA, rA)
//   C2 = angleB - angleA - reference,  Cdot2 = wB - wA

void phWeldJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor)
{
	bodyA = bA;
	bodyB = bB;
	// Both anchors come from one world point and the reference from the current angles, so the
	// weld starts with zero error.
	localAnchorA = bodyA->GetLocalPoint(anchor);
	localAnchorB = bodyB->GetLocalPoint(anchor);
	referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

phWeldJoint::phWeldJoint(const phWeldJointDef* def)
	: phJoint(def)
{
	m_localAnchorA = def->localAnchorA;
	m_localAnchorB = def->localAnchorB;
	m_referenceAngle = def->referenceAngle;

	m_impulse.SetZero();
	m_mass = phMassSolver();
	m_bodies = phJointBodies();
}

void phWeldJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	TakeBodies(m_bodies, m_localAnchorA, m_localAnchorB);
	const phVec2 rA = m_bodies.rA, rB = m_bodies.rB;
	const float32 mA = m_bodies.mA, mB = m_bodies.mB;
	const float32 iA = m_bodies.iA, iB = m_bodies.iB;

	m_mass.Prepare(phPointAngleMass(rA, rB, mA, mB, iA, iB));

	if (step.warmStarting)
	{
		// Last step's impulses are rescaled to this step's length and reapplied, negative on A and
		// positive on B.
		m_impulse *= step.dtRatio;

		phVec2 P(m_impulse.x, m_impulse.y);

		velocities[m_bodies.indexA].v -= mA * P;
		velocities[m_bodies.indexA].w -= iA * (phCross(rA, P) + m_impulse.z);

		velocities[m_bodies.indexB].v += mB * P;
		velocities[m_bodies.indexB].w += iB * (phCross(rB, P) + m_impulse.z);
	}
	else
	{
		m_impulse.SetZero();
	}
}

void phWeldJoint::SolveVelocityConstraints(const phTimeStep&, phSolverVelocity* velocities)
{
	phSolverVelocity& velA = velocities[m_bodies.indexA];
	phSolverVelocity& velB = velocities[m_bodies.indexB];
	phVec2 vA = velA.v;
	float32 wA = velA.w;
	phVec2 vB = velB.v;
	float32 wB = velB.w;

	const float32 mA = m_bodies.mA, mB = m_bodies.mB;
	const float32 iA = m_bodies.iA, iB = m_bodies.iB;
	const phVec2 rA = m_bodies.rA, rB = m_bodies.rB;

	phVec2 Cdot1 = vB + phCross(wB, rB) - vA - phCross(wA, rA);
	float32 Cdot2 = wB - wA;
	phVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

	phVec3 impulse = m_mass.Solve33(-Cdot);
	// All rows are equalities, so the accumulated impulse is never clamped.
	m_impulse += impulse;

	phVec2 P(impulse.x, impulse.y);

	vA -= mA * P;
	wA -= iA * (phCross(rA, P) + impulse.z);

	vB += mB * P;
	wB += iB * (phCross(rB, P) + impulse.z);

	velA.v = vA;
	velA.w = wA;
	velB.v = vB;
	velB.w = wB;
}

bool phWeldJoint::SolvePositionConstraints(float32 baumgarte)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	float32 mA = bA->m_invMass, mB = bB->m_invMass;
	float32 iA = bA->m_invI, iB = bB->m_invI;

	phVec2 rA = phMul(bA->GetTransform().R, m_localAnchorA - bA->GetLocalCenter());
	phVec2 rB = phMul(bB->GetTransform().R, m_localAnchorB - bB->GetLocalCenter());

	phVec2 C1 = bB->m_sweep.c + rB - bA->m_sweep.c - rA;
	// Angles carry whole turns; a pair aligned up to whole turns is aligned.
	float32 C2 = phWrapAngle(bB->m_sweep.a - bA->m_sweep.a - m_referenceAngle);

	// Errors are taken before correction, so the result reports the error this pass started from.
	float32 positionError = C1.Length();
	float32 angularError = phAbs(C2);

	phVec3 C(C1.x, C1.y, C2);
	// The mass is rebuilt from the current r vectors and inverse masses instead of the cached
	// m_mass, because the position pass moves the bodies.
	phVec3 impulse = phSolve33(phPointAngleMass(rA, rB, mA, mB, iA, iB), -C);

	phVec2 P(impulse.x, impulse.y);

	bA->m_sweep.c -= mA * P;
	bA->m_sweep.a -= iA * (phCross(rA, P) + impulse.z);

	bB->m_sweep.c += mB * P;
	bB->m_sweep.a += iB * (phCross(rB, P) + impulse.z);

	bA->SynchronizeTransform();
	bB->SynchronizeTransform();

	return positionError <= ph_linearSlop && angularError <= ph_angularSlop;
}

phVec2 phWeldJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchorA);
}

phVec2 phWeldJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchorB);
}

phVec2 phWeldJoint::GetReactionForce(float32 inv_dt) const
{
	phVec2 P(m_impulse.x, m_impulse.y);
	return inv_dt * P;
}

float32 phWeldJoint::GetReactionTorque(float32 inv_dt) const
{
	return inv_dt * m_impulse.z;
}
