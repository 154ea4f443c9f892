#include "Dynamics/Joints/phMouseJoint.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// A soft point-to-target constraint on body B alone:
//   C = cB + rB - target
//   Cdot = vB + cross(wB, rB)
// solved as the mass-spring-damper of body B's mass at the given frequency and damping ratio:
// gamma softens the row and beta feeds the position error back into it.

phMouseJoint::phMouseJoint(const phMouseJointDef* def)
	: phJoint(def)
{
	m_target = def->target;
	m_localAnchor = phMulT(m_bodyB->GetTransform(), m_target);

	m_maxForce = def->maxForce;
	m_impulse.SetZero();

	m_frequencyHz = def->frequencyHz;
	m_dampingRatio = def->dampingRatio;

	m_beta = 0.0f;
	m_gamma = 0.0f;
	m_mass.SetZero();
	m_C.SetZero();
}

void phMouseJoint::SetTarget(const phVec2& target)
{
	if (!m_bodyB->IsAwake())
	{
		m_bodyB->SetAwake(true);
	}
	m_target = target;
}

void phMouseJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* b = m_bodyB;
	phSolverVelocity& vel = velocities[b->m_islandIndex];

	float32 mass = b->GetMass();

	float32 omega = 6.2831855f * m_frequencyHz;
	float32 d = 2.0f * mass * m_dampingRatio * omega;
	float32 k = mass * (omega * omega);

	// gamma has units of inverse mass, beta of inverse time. A body without mass or a spring
	// without stiffness and damping gives 0, leaving a rigid row without position feedback.
	m_gamma = step.dt * (d + step.dt * k);
	if (m_gamma != 0.0f)
	{
		m_gamma = 1.0f / m_gamma;
	}
	m_beta = step.dt * k * m_gamma;

	phVec2 r = phMul(b->GetTransform().R, m_localAnchor - b->GetLocalCenter());

	float32 invMass = b->m_invMass;
	float32 invI = b->m_invI;

	phMat22 K;
	K.col1.x = invMass + invI * r.y * r.y + m_gamma;
	K.col1.y = -invI * r.x * r.y;
	K.col2.x = K.col1.y;
	K.col2.y = invMass + invI * r.x * r.x + m_gamma;

	m_mass = K.GetInverse();

	m_C = b->m_sweep.c + r - m_target;

	// A little angular damping keeps a dragged body from spinning up about the pointer.
	vel.w *= 0.98f;

	m_impulse *= step.dtRatio;
	vel.v += invMass * m_impulse;
	vel.w += invI * phCross(r, m_impulse);
}

void phMouseJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* b = m_bodyB;
	phSolverVelocity& vel = velocities[b->m_islandIndex];

	phVec2 r = phMul(b->GetTransform().R, m_localAnchor - b->GetLocalCenter());

	phVec2 Cdot = vel.v + phCross(vel.w, r);
	phVec2 impulse = phMul(m_mass, -(Cdot + m_beta * m_C + m_gamma * m_impulse));

	phVec2 oldImpulse = m_impulse;
	m_impulse += impulse;
	float32 maxImpulse = step.dt * m_maxForce;
	if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
	{
		m_impulse *= maxImpulse / m_impulse.Length();
	}
	impulse = m_impulse - oldImpulse;

	vel.v += b->m_invMass * impulse;
	vel.w += b->m_invI * phCross(r, impulse);
}

bool phMouseJoint::SolvePositionConstraints(float32 baumgarte)
{
	// The spring acts through velocities alone.
	return true;
}

phVec2 phMouseJoint::GetAnchorA() const
{
	return m_target;
}

phVec2 phMouseJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchor);
}

phVec2 phMouseJoint::GetReactionForce(float32 inv_dt) const
{
	return inv_dt * m_impulse;
}

float32 phMouseJoint::GetReactionTorque(float32 inv_dt) const
{
	return 0.0f;
}
