#include "Dynamics/Joints/phPrismaticJoint.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

#include <cmath>

// The perpendicular and limit/motor rows are phAxisJoint's; the slider adds the angular row:
//   angular: C = angleB - angleA - ref,   Cdot = wB - wA

namespace
{
// The angular error wrapped into [-pi, pi], the slider's own way: above pi it loses whole turns
// first, then below -pi it gains them. Far-out angles are reduced first as in phWrapAngle.
float32 phWrapSliderAngle(float32 angle)
{
	const float32 pi = 3.1415925f;
	const float32 twoPi = 2.0f * pi;

	if (!std::isfinite(angle))
	{
		return angle;
	}

	const float32 manyTurns = 256.0f;
	if (phAbs(angle) > manyTurns)
	{
		angle = std::fmod(angle, twoPi);
	}

	while (angle > pi)
	{
		angle -= twoPi;
	}
	while (angle < -pi)
	{
		angle += twoPi;
	}
	return angle;
}
}

void phPrismaticJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor, const phVec2& axis)
{
	bodyA = bA;
	bodyB = bB;
	localAnchorA = bodyA->GetLocalPoint(anchor);
	localAnchorB = bodyB->GetLocalPoint(anchor);
	localAxis1 = bodyA->GetLocalVector(axis);
	referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

phPrismaticJoint::phPrismaticJoint(const phPrismaticJointDef* def)
	: phAxisJoint(def, def->localAxis1)
{
	m_refAngle = def->referenceAngle;
	m_impulse.SetZero();
	m_K.SetZero();
}

namespace
{
// The coupled perpendicular, angular and axis rows.
phMat33 phSliderMass(float32 mA, float32 mB, float32 iA, float32 iB, float32 s1, float32 s2, float32 a1, float32 a2)
{
	float32 k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
	float32 k12 = iA * s1 + iB * s2;
	float32 k13 = iA * s1 * a1 + iB * s2 * a2;
	float32 k22 = iA + iB;
	float32 k23 = iA * a1 + iB * a2;
	float32 k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;

	phMat33 K;
	K.col1.Set(k11, k12, k13);
	K.col2.Set(k12, k22, k23);
	K.col3.Set(k13, k23, k33);
	return K;
}
}

void phPrismaticJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phVec2 rA, rB, d;
	BeginStep(rA, rB, d);
	const phMat22& R = m_bodyA->GetTransform().R;

	// Motor and limit row.
	m_motorMass = ComputeAxisRow(R, rA, rB, d);
	if (m_motorMass > ph_epsilon)
	{
		m_motorMass = 1.0f / m_motorMass;
	}

	// Perpendicular and angular rows.
	ComputePerpendicularRow(R, rA, rB, d);
	m_K = phSliderMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_s1, m_s2, m_a1, m_a2);

	UpdateLimit(d, m_impulse.z);

	if (!m_enableMotor)
	{
		m_motorImpulse = 0.0f;
	}

	if (step.warmStarting)
	{
		m_impulse *= step.dtRatio;
		m_motorImpulse *= step.dtRatio;

		phVec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
		float32 L1 = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
		float32 L2 = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;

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

void phPrismaticJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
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

	phVec2 Cdot1;
	Cdot1.x = phDot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
	Cdot1.y = wB - wA;

	if (m_enableLimit && m_limitState != e_inactiveLimit)
	{
		float32 Cdot2 = phDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
		phVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

		phVec3 f1 = m_impulse;
		phVec3 df = m_K.Solve33(-Cdot);
		m_impulse += df;

		if (m_limitState == e_atLowerLimit)
		{
			m_impulse.z = phMax(m_impulse.z, 0.0f);
		}
		else if (m_limitState == e_atUpperLimit)
		{
			m_impulse.z = phMin(m_impulse.z, 0.0f);
		}

		// The limit impulse was clamped: re-solve the other two rows with it fixed.
		// f2(1:2) = invK(1:2,1:2) * (-Cdot(1:2) - K(1:2,3) * (f2(3) - f1(3))) + f1(1:2)
		phVec2 b = -Cdot1 - (m_impulse.z - f1.z) * phVec2(m_K.col3.x, m_K.col3.y);
		phVec2 f2r = m_K.Solve22(b) + phVec2(f1.x, f1.y);
		m_impulse.x = f2r.x;
		m_impulse.y = f2r.y;

		df = m_impulse - f1;

		phVec2 P = df.x * m_perp + df.z * m_axis;
		float32 L1 = df.x * m_s1 + df.y + df.z * m_a1;
		float32 L2 = df.x * m_s2 + df.y + df.z * m_a2;
		Apply(P, L1, L2, vA, wA, vB, wB);
	}
	else
	{
		phVec2 df = m_K.Solve22(-Cdot1);
		m_impulse.x += df.x;
		m_impulse.y += df.y;

		phVec2 P = df.x * m_perp;
		float32 L1 = df.x * m_s1 + df.y;
		float32 L2 = df.x * m_s2 + df.y;
		Apply(P, L1, L2, vA, wA, vB, wB);
	}

	velA.v = vA;
	velA.w = wA;
	velB.v = vB;
	velB.w = wB;
}

bool phPrismaticJoint::SolvePositionConstraints(float32 baumgarte)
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

	phVec2 C1;
	C1.x = phDot(m_perp, d);
	C1.y = phWrapSliderAngle(bB->m_sweep.a - bA->m_sweep.a - m_refAngle);

	linearError = phMax(linearError, phAbs(C1.x));
	const float32 angularError = phAbs(C1.y);

	const float32 mA = m_invMassA, mB = m_invMassB;
	const float32 iA = m_invIA, iB = m_invIB;

	phVec3 impulse;
	if (active)
	{
		m_K = phSliderMass(mA, mB, iA, iB, m_s1, m_s2, m_a1, m_a2);
		impulse = m_K.Solve33(-phVec3(C1.x, C1.y, C2));
	}
	else
	{
		float32 k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
		float32 k12 = iA * m_s1 + iB * m_s2;
		float32 k22 = iA + iB;

		phMat22 K(k11, k12, k12, k22);

		phVec2 impulse1 = K.Solve(-C1);
		impulse.x = impulse1.x;
		impulse.y = impulse1.y;
		impulse.z = 0.0f;
	}

	phVec2 P = impulse.x * m_perp + impulse.z * m_axis;
	float32 L1 = impulse.x * m_s1 + impulse.y + impulse.z * m_a1;
	float32 L2 = impulse.x * m_s2 + impulse.y + impulse.z * m_a2;
	Apply(P, L1, L2, bA->m_sweep.c, bA->m_sweep.a, bB->m_sweep.c, bB->m_sweep.a);
	bA->SynchronizeTransform();
	bB->SynchronizeTransform();

	return linearError <= ph_linearSlop && angularError <= ph_angularSlop;
}

phVec2 phPrismaticJoint::GetReactionForce(float32 inv_dt) const
{
	return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float32 phPrismaticJoint::GetReactionTorque(float32 inv_dt) const
{
	return inv_dt * m_impulse.y;
}
