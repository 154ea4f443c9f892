/*
 * Solves a joint that holds anchor B on an axis through anchor A while body B turns freely. Each
 * step, InitVelocityConstraints forms the coupled 2x2 mass m_K of the perpendicular and limit rows
 * and warm starts. SolveVelocityConstraints then updates m_impulse: x is the perpendicular impulse
 * and y the limit impulse. SolvePositionConstraints pushes the bodies back onto the line.
 */
#include "Dynamics/Joints/phLineJoint.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// The perpendicular and limit/motor rows are phAxisJoint's, and there is no angular row: body B
// turns freely about its anchor.

void phLineJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor, const phVec2& axis)
{
	bodyA = bA;
	bodyB = bB;
	// Both local anchors come from one world point, so the joint starts with zero offset; the axis
	// is stored as given, not normalized.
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
	// A near-zero axis mass gives motor mass 0 rather than a huge inverse.
	m_motorMass = motorMass > ph_epsilon ? 1.0f / motorMass : 0.0f;

	// Perpendicular row, coupled with the limit row.
	ComputePerpendicularRow(R, rA, rB, d);
	m_K = phLineMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_s1, m_s2, m_a1, m_a2);

	UpdateLimit(d, m_impulse.y);

	WarmStart(step, velocities, m_impulse, [this](phSolverVelocity& velA, phSolverVelocity& velB)
	{
		// The angular slot is zero because this joint has no angular row.
		ApplyRows<e_perpendicularRow | e_axisRow>(m_impulse.x, 0.0f, m_motorImpulse + m_impulse.y, velA.v, velA.w,
			velB.v, velB.w);
	});
}

void phLineJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	SolveVelocities(step, velocities, [this](phVec2& vA, float32& wA, phVec2& vB, float32& wB)
	{
		float32 Cdot1 = PerpendicularSpeed(vA, wA, vB, wB);

		if (m_enableLimit && m_limitState != e_inactiveLimit)
		{
			// Both rows together; then, with the limit impulse kept on its side, the perpendicular
			// row again with the limit's change held fixed:
			// f2(1) = invK(1,1) * (-Cdot(1) - K(1,2) * (f2(2) - f1(2))) + f1(1).
			const phVec2 Cdot(Cdot1, AxisSpeed(vA, wA, vB, wB));
			const phVec2 f1 = m_impulse;
			m_impulse += m_K.Solve(-Cdot);
			ClampLimitImpulse(m_impulse.y);

			// The limit impulse may have been clipped, so the perpendicular row is solved again
			// with the limit's actual change fixed. With K11 = 2, K12 = 0.5, Cdot1 = 1 and a limit
			// change of 0.2: b = -1.1 and x = f1.x - 0.55.
			float32 b = -Cdot1 - (m_impulse.y - f1.y) * m_K.col2.x;
			m_impulse.x = m_K.col1.x != 0.0f ? b / m_K.col1.x + f1.x : f1.x;

			const phVec2 df = m_impulse - f1;
			ApplyRows<e_perpendicularRow | e_axisRow>(df.x, 0.0f, df.y, vA, wA, vB, wB);
		}
		else
		{
			// A zero K11 gives no impulse instead of dividing by zero.
			float32 df = m_K.col1.x != 0.0f ? -Cdot1 / m_K.col1.x : 0.0f;
			m_impulse.x += df;
			ApplyRows<e_perpendicularRow>(df, 0.0f, 0.0f, vA, wA, vB, wB);
		}
	});
}

bool phLineJoint::SolvePositionConstraints(float32 baumgarte)
{
	const phAxisErrors errors = PositionErrors();

	phVec2 impulse;
	if (errors.limitActive)
	{
		m_K = phLineMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_s1, m_s2, m_a1, m_a2);
		impulse = m_K.Solve(-phVec2(errors.perpendicular, errors.limit));
	}
	else
	{
		float32 k11 = m_invMassA + m_invMassB + m_invIA * m_s1 * m_s1 + m_invIB * m_s2 * m_s2;
		impulse.x = k11 != 0.0f ? -errors.perpendicular / k11 : 0.0f;
		impulse.y = 0.0f;
	}
	CorrectPositions<e_perpendicularRow | e_axisRow>(impulse.x, 0.0f, impulse.y);

	// Only the linear error decides convergence, since the angle is free.
	return errors.linearError <= ph_linearSlop;
}

phVec2 phLineJoint::GetReactionForce(float32 inv_dt) const
{
	// Perpendicular impulse 0.1 at inv_dt = 60 gives 6 along m_perp.
	return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.y) * m_axis);
}

float32 phLineJoint::GetReactionTorque(float32 inv_dt) const
{
	// No angular row, so no torque.
	return 0.0f;
}
