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

	WarmStart(step, velocities, m_impulse, [this](phSolverVelocity& velA, phSolverVelocity& velB)
	{
		ApplyRows<e_perpendicularRow | e_angularRow | e_axisRow>(m_impulse.x, m_impulse.y,
			m_motorImpulse + m_impulse.z, velA.v, velA.w, velB.v, velB.w);
	});
}

void phPrismaticJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	SolveVelocities(step, velocities, [this](phVec2& vA, float32& wA, phVec2& vB, float32& wB)
	{
		const phVec2 Cdot1(PerpendicularSpeed(vA, wA, vB, wB), wB - wA);

		if (m_enableLimit && m_limitState != e_inactiveLimit)
		{
			// All three rows together; then, with the limit impulse kept on its side, the other two
			// again with the limit's change held fixed:
			// f2(1:2) = invK(1:2,1:2) * (-Cdot(1:2) - K(1:2,3) * (f2(3) - f1(3))) + f1(1:2).
			const phVec3 Cdot(Cdot1.x, Cdot1.y, AxisSpeed(vA, wA, vB, wB));
			const phVec3 f1 = m_impulse;
			m_impulse += m_K.Solve33(-Cdot);
			ClampLimitImpulse(m_impulse.z);

			phVec2 b = -Cdot1 - (m_impulse.z - f1.z) * phVec2(m_K.col3.x, m_K.col3.y);
			phVec2 f2r = m_K.Solve22(b) + phVec2(f1.x, f1.y);
			m_impulse.x = f2r.x;
			m_impulse.y = f2r.y;

			const phVec3 df = m_impulse - f1;
			ApplyRows<e_perpendicularRow | e_angularRow | e_axisRow>(df.x, df.y, df.z, vA, wA, vB, wB);
		}
		else
		{
			const phVec2 df = m_K.Solve22(-Cdot1);
			m_impulse.x += df.x;
			m_impulse.y += df.y;
			ApplyRows<e_perpendicularRow | e_angularRow>(df.x, df.y, 0.0f, vA, wA, vB, wB);
		}
	});
}

bool phPrismaticJoint::SolvePositionConstraints(float32 baumgarte)
{
	const phAxisErrors errors = PositionErrors();
	const phVec2 C1(errors.perpendicular, phWrapSliderAngle(m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_refAngle));
	const float32 angularError = phAbs(C1.y);

	phVec3 impulse;
	if (errors.limitActive)
	{
		m_K = phSliderMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_s1, m_s2, m_a1, m_a2);
		impulse = m_K.Solve33(-phVec3(C1.x, C1.y, errors.limit));
	}
	else
	{
		const float32 mA = m_invMassA, mB = m_invMassB;
		const float32 iA = m_invIA, iB = m_invIB;
		float32 k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
		float32 k12 = iA * m_s1 + iB * m_s2;
		float32 k22 = iA + iB;

		phMat22 K(k11, k12, k12, k22);

		phVec2 impulse1 = K.Solve(-C1);
		impulse.x = impulse1.x;
		impulse.y = impulse1.y;
		impulse.z = 0.0f;
	}
	CorrectPositions<e_perpendicularRow | e_angularRow | e_axisRow>(impulse.x, impulse.y, impulse.z);

	return errors.linearError <= ph_linearSlop && angularError <= ph_angularSlop;
}

phVec2 phPrismaticJoint::GetReactionForce(float32 inv_dt) const
{
	return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float32 phPrismaticJoint::GetReactionTorque(float32 inv_dt) const
{
	return inv_dt * m_impulse.y;
}
