/*
 * Keeps two body anchors a set length apart, either rigidly or as a damped spring.
 * InitVelocityConstraints runs once per step: it finds the unit direction m_u, the effective mass
 * and, for a spring, the softness m_gamma and bias m_bias, then warm starts with the last impulse.
 * SolveVelocityConstraints iterates on that row, and SolvePositionConstraints corrects the length
 * afterwards only for a rigid joint.
 */
#include "Dynamics/Joints/phDistanceJoint.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// C = |cB + rB - cA - rA| - length
// Cdot = dot(u, vB + cross(wB, rB) - vA - cross(wA, rA))
// As a spring, the soft constraint of a mass-spring-damper with the given frequency and damping
// ratio: gamma softens the row and bias pulls it towards the length.

void phDistanceJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor1, const phVec2& anchor2)
{
	bodyA = bA;
	bodyB = bB;
	localAnchorA = bodyA->GetLocalPoint(anchor1);
	localAnchorB = bodyB->GetLocalPoint(anchor2);
	// The length is the anchors' world distance at set-up, so the joint starts with no error.
	phVec2 d = anchor2 - anchor1;
	length = d.Length();
}

phDistanceJoint::phDistanceJoint(const phDistanceJointDef* def)
	: phJoint(def)
{
	m_localAnchor1 = def->localAnchorA;
	m_localAnchor2 = def->localAnchorB;
	m_length = def->length;
	m_frequencyHz = def->frequencyHz;
	m_dampingRatio = def->dampingRatio;
	m_impulse = 0.0f;
	m_gamma = 0.0f;
	m_bias = 0.0f;
	m_mass = 0.0f;
	m_u.SetZero();
}

void phDistanceJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	phVec2 rA = phMul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
	phVec2 rB = phMul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());
	m_u = bB->m_sweep.c + rB - bA->m_sweep.c - rA;

	float32 length = m_u.Length();
	// Below the slop the direction is undefined, so m_u becomes zero and the row applies no
	// impulse this step.
	if (length > ph_linearSlop)
	{
		m_u *= 1.0f / length;
	}
	else
	{
		m_u.Set(0.0f, 0.0f);
	}

	float32 crA = phCross(rA, m_u);
	float32 crB = phCross(rB, m_u);
	// Inverse effective mass along m_u: both inverse masses plus each inverse inertia times its
	// squared lever term; two immovable bodies give 0, and m_mass then stays 0.
	float32 invMass = bA->m_invMass + bA->m_invI * crA * crA + bB->m_invMass + bB->m_invI * crB * crB;

	m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

	if (m_frequencyHz > 0.0f)
	{
		float32 C = length - m_length;

		// Example: m_mass 1 (so invMass 1), damping 0, omega 10 (2π times the frequency), dt 0.1
		// gives d 0, k 100, gamma 1/(0.1 (0 + 0.1·100)) = 1, bias 10 C and softened mass 1/(1 + 1)
		// = 0.5.
		float32 omega = 6.2831855f * m_frequencyHz;
		float32 d = 2.0f * m_mass * m_dampingRatio * omega;
		float32 k = m_mass * omega * omega;

		m_gamma = step.dt * (d + step.dt * k);
		m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
		m_bias = C * step.dt * k * m_gamma;

		m_mass = invMass + m_gamma;
		m_mass = m_mass != 0.0f ? 1.0f / m_mass : 0.0f;
	}

	if (step.warmStarting)
	{
		// Impulses scale with step length, so the stored impulse is rescaled by the new-to-old
		// step ratio before it is reapplied.
		m_impulse *= step.dtRatio;

		phVec2 P = m_impulse * m_u;
		phSolverVelocity& velA = velocities[bA->m_islandIndex];
		phSolverVelocity& velB = velocities[bB->m_islandIndex];
		velA.v -= bA->m_invMass * P;
		velA.w -= bA->m_invI * phCross(rA, P);
		velB.v += bB->m_invMass * P;
		velB.w += bB->m_invI * phCross(rB, P);
	}
	else
	{
		m_impulse = 0.0f;
	}
}

void phDistanceJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;
	phSolverVelocity& velA = velocities[bA->m_islandIndex];
	phSolverVelocity& velB = velocities[bB->m_islandIndex];

	phVec2 rA = phMul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
	phVec2 rB = phMul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());

	phVec2 vA = velA.v + phCross(velA.w, rA);
	phVec2 vB = velB.v + phCross(velB.w, rB);
	float32 Cdot = phDot(m_u, vB - vA);

	// The gamma term feeds back the accumulated impulse, which turns the rigid row into a spring;
	// for a rigid joint gamma and bias keep the 0 the constructor gave them.
	float32 impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
	m_impulse += impulse;

	phVec2 P = impulse * m_u;
	velA.v -= bA->m_invMass * P;
	velA.w -= bA->m_invI * phCross(rA, P);
	velB.v += bB->m_invMass * P;
	velB.w += bB->m_invI * phCross(rB, P);
}

bool phDistanceJoint::SolvePositionConstraints(float32 baumgarte)
{
	// A spring does not correct positions.
	if (m_frequencyHz > 0.0f)
	{
		return true;
	}

	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	phVec2 rA = phMul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
	phVec2 rB = phMul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());

	phVec2 d = bB->m_sweep.c + rB - bA->m_sweep.c - rA;

	// Normalize leaves d a unit direction and returns the length; the clamp keeps one iteration
	// from moving the bodies further than ph_maxLinearCorrection.
	float32 length = d.Normalize();
	float32 C = length - m_length;
	C = phClamp(C, -ph_maxLinearCorrection, ph_maxLinearCorrection);

	float32 impulse = -m_mass * C;
	m_u = d;
	phVec2 P = impulse * m_u;

	bA->m_sweep.c -= bA->m_invMass * P;
	bA->m_sweep.a -= bA->m_invI * phCross(rA, P);
	bB->m_sweep.c += bB->m_invMass * P;
	bB->m_sweep.a += bB->m_invI * phCross(rB, P);

	bA->SynchronizeTransform();
	bB->SynchronizeTransform();

	// Success is judged on the error measured before this correction.
	return phAbs(C) < ph_linearSlop;
}

phVec2 phDistanceJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchor1);
}

phVec2 phDistanceJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchor2);
}

phVec2 phDistanceJoint::GetReactionForce(float32 inv_dt) const
{
	return (inv_dt * m_impulse) * m_u;
}

float32 phDistanceJoint::GetReactionTorque(float32 inv_dt) const
{
	// The impulse acts only along the anchor line, so no torque is reported.
	return 0.0f;
}
