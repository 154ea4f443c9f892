#include "Dynamics/Joints/phLineJoint.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// The perpendicular and limit/motor rows are phAxisJoint's, and there is no angular row: body B
// turns freely about its anchor.

void phLineJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor, const phVec2& axis)
{
	bodyA = bA;
	bodyB = bB;
	localAnchorA = bodyA->GetLocalPoint(anchor);
	localAnchorB = bodyB->GetLocalPoint(anchor);
	localAxisA = bodyA->GetLocalVector(axis);
}

phLineJoint::phLineJoint(const phLineJointDef* def)
	: phAxisJoint(def, def->localAxisA)
{
	m_impulse.SetZero();
	m_K.SetZero();
}

namespace
{
// The coupled perpendicular and axis rows.
phMat22 phLineMass(float32 mA, float32 mB, float32 iA, float32 iB, float32 s1, float32 s2, float32 a1, float32 a2)
{
	float32 k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
	float32 k12 = iA * s1 * a1 + iB * s2 * a2;
	float32 k22 = mA + mB + iA * a1 * a1 + iB * a2 * a2;

	phMat22 K;
	K.col1.Set(k11, k12);
	K.col2.Set(k12, k22);
	return K;
}
}

void phLineJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phVec2 rA, rB, d;
	BeginStep(rA, rB, d);
	const phMat22& R = m_bodyA->GetTransform().R;

	// Motor and limit row.
	float32 motorMass = ComputeAxisRow(R, rA, rB, d);
	m_motorMass = motorMass > ph_epsilon ? 1.0f / motorMass : 0.0f;

	// Perpendicular row, coupled with the limit row.
	ComputePerpendicularRow(R, rA, rB, d);
	m_K = phLineMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_s1, m_s2, m_a1, m_a2);

	UpdateLimit(d, m_impulse.y);

	if (!m_enableMotor)
	{
		m_motorImpulse = 0.0f;
	}

	if (step.warmStarting)
	{
		m_impulse *= step.dtRatio;
		m_motorImpulse *= step.dtRatio;

		phVec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.y) * m_axis;
		float32 L1 = m_impulse.x * m_s1 + (m_motorImpulse + m_impulse.y) * m_a1;
		float32 L2 = m_impulse.x * m_s2 + (m_motorImpulse + m_impulse.y) * m_a2;

		phSolverVelocity& velA = velocities[m_bodyA->m_islandIndex];
		phSolverVelocity& velB = velocities[m_bodyB->m_islandIndex];
		Apply(P, L1, L2, velA.v, velA.w, velB.v, velB.w);
	}
	else
	{
		m_impulse.SetZero();
		m_motorImpulse = 0.0f;
	}
}

void phLineJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phSolverVelocity& velA = velocities[m_bodyA->m_islandIndex];
	phSolverVelocity& velB = velocities[m_bodyB->m_islandIndex];
	phVec2 vA = velA.v;
	float32 wA = velA.w;
	phVec2 vB = velB.v;
	float32 wB = velB.w;

	if (m_enableMotor && m_limitState != e_equalLimits)
	{
		SolveMotor(step, vA, wA, vB, wB);
	}

	float32 Cdot1 = phDot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;

	if (m_enableLimit && m_limitState != e_inactiveLimit)
	{
		float32 Cdot2 = phDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
		phVec2 Cdot(Cdot1, Cdot2);

		phVec2 f1 = m_impulse;
		phVec2 df = m_K.Solve(-Cdot);
		m_impulse += df;

		if (m_limitState == e_atLowerLimit)
		{
			m_impulse.y = phMax(m_impulse.y, 0.0f);
		}
		else if (m_limitState == e_atUpperLimit)
		{
			m_impulse.y = phMin(m_impulse.y, 0.0f);
		}

		// The limit impulse was clamped: re-solve the perpendicular row with it fixed.
		// f2(1) = invK(1,1) * (-Cdot(1) - K(1,2) * (f2(2) - f1(2))) + f1(1)
		float32 b = -Cdot1 - (m_impulse.y - f1.y) * m_K.col2.x;
		m_impulse.x = m_K.col1.x != 0.0f ? b / m_K.col1.x + f1.x : f1.x;

		df = m_impulse - f1;

		phVec2 P = df.x * m_perp + df.y * m_axis;
		float32 L1 = df.x * m_s1 + df.y * m_a1;
		float32 L2 = df.x * m_s2 + df.y * m_a2;
		Apply(P, L1, L2, vA, wA, vB, wB);
	}
	else
	{
		float32 df = m_K.col1.x != 0.0f ? -Cdot1 / m_K.col1.x : 0.0f;
		m_impulse.x += df;

		Apply(df * m_perp, df * m_s1, df * m_s2, vA, wA, vB, wB);
	}

	velA.v = vA;
	velA.w = wA;
	velB.v = vB;
	velB.w = wB;
}

bool phLineJoint::SolvePositionConstraints(float32 baumgarte)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	phVec2 rA, rB, d;
	CurrentGap(rA, rB, d);
	const phMat22& R = bA->GetTransform().R;

	float32 linearError = 0.0f;
	float32 C2 = 0.0f;
	const bool active = m_enableLimit && PositionLimit(R, rA, rB, d, C2, linearError);

	ComputePerpendicularRow(R, rA, rB, d);

	float32 C1 = phDot(m_perp, d);
	linearError = phMax(linearError, phAbs(C1));

	phVec2 impulse;
	if (active)
	{
		m_K = phLineMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_s1, m_s2, m_a1, m_a2);
		impulse = m_K.Solve(-phVec2(C1, C2));
	}
	else
	{
		float32 k11 = m_invMassA + m_invMassB + m_invIA * m_s1 * m_s1 + m_invIB * m_s2 * m_s2;
		impulse.x = k11 != 0.0f ? -C1 / k11 : 0.0f;
		impulse.y = 0.0f;
	}

	phVec2 P = impulse.x * m_perp + impulse.y * m_axis;
	float32 L1 = impulse.x * m_s1 + impulse.y * m_a1;
	float32 L2 = impulse.x * m_s2 + impulse.y * m_a2;
	Apply(P, L1, L2, bA->m_sweep.c, bA->m_sweep.a, bB->m_sweep.c, bB->m_sweep.a);
	bA->SynchronizeTransform();
	bB->SynchronizeTransform();

	return linearError <= ph_linearSlop;
}

phVec2 phLineJoint::GetReactionForce(float32 inv_dt) const
{
	return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.y) * m_axis);
}

float32 phLineJoint::GetReactionTorque(float32 inv_dt) const
{
	return 0.0f;
}
