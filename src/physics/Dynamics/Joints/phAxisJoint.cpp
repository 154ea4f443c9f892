/*
 * Keeps two bodies' anchors sliding along an axis fixed in body A, with an optional translation
 * limit and motor. BeginStep caches the bodies' centres and mass data and measures the anchor gap.
 * The row methods then turn that gap into the lever terms (m_a1, m_a2, m_s1, m_s2) along the axis
 * and its perpendicular. UpdateLimit, SolveMotor and ClampLimitImpulse work on the velocity phase.
 * PositionErrors measures the gap again for position iterations, and the getters and setters serve
 * user code.
 */
#include "Dynamics/Joints/phAxisJoint.h"

#include "Dynamics/Joints/phJointRows.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

phAxisJoint::phAxisJoint(const phAxisJointDef* def, const phVec2& localAxisA)
	: phJoint(def)
{
	m_localAnchor1 = def->localAnchorA;
	m_localAnchor2 = def->localAnchorB;
	m_localXAxis1 = localAxisA;
	// The second direction of the frame, perpendicular to the axis and fixed in A, along which the
	// anchors may not drift.
	m_localYAxis1 = phCross(1.0f, m_localXAxis1);

	m_motorMass = 0.0f;
	m_motorImpulse = 0.0f;

	m_lowerTranslation = def->lowerTranslation;
	m_upperTranslation = def->upperTranslation;
	m_maxMotorForce = def->maxMotorForce;
	m_motorSpeed = def->motorSpeed;
	m_enableLimit = def->enableLimit;
	m_enableMotor = def->enableMotor;
	m_limitState = e_inactiveLimit;

	m_axis.SetZero();
	m_perp.SetZero();
	m_s1 = m_s2 = 0.0f;
	m_a1 = m_a2 = 0.0f;
}

void phAxisJoint::BeginStep(phVec2& rA, phVec2& rB, phVec2& d)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	m_localCenterA = bA->GetLocalCenter();
	m_localCenterB = bB->GetLocalCenter();

	m_invMassA = bA->m_invMass;
	m_invIA = bA->m_invI;
	m_invMassB = bB->m_invMass;
	m_invIB = bB->m_invI;

	// Must follow the caching above, because CurrentGap reads m_localCenterA and m_localCenterB.
	CurrentGap(rA, rB, d);
}

void phAxisJoint::CurrentGap(phVec2& rA, phVec2& rB, phVec2& d) const
{
	// The transforms are in step with the sweeps here.
	rA = phMul(m_bodyA->GetTransform().R, m_localAnchor1 - m_localCenterA);
	rB = phMul(m_bodyB->GetTransform().R, m_localAnchor2 - m_localCenterB);
	// d runs from A's anchor to B's anchor in world coordinates, built from the centres of mass
	// plus the rotated offsets.
	d = m_bodyB->m_sweep.c + rB - m_bodyA->m_sweep.c - rA;
}

float32 phAxisJoint::ComputeAxisRow(const phMat22& R, const phVec2& rA, const phVec2& rB, const phVec2& d)
{
	m_axis = phMul(R, m_localXAxis1);
	// The axis turns with A, so A's lever arm reaches B's anchor (d + rA) rather than only A's own
	// anchor. The returned sum is the inverse effective mass along the axis. For example, two unit
	// masses with zero lever terms give 2.
	m_a1 = phCross(d + rA, m_axis);
	m_a2 = phCross(rB, m_axis);
	return m_invMassA + m_invMassB + m_invIA * m_a1 * m_a1 + m_invIB * m_a2 * m_a2;
}

void phAxisJoint::ComputePerpendicularRow(const phMat22& R, const phVec2& rA, const phVec2& rB, const phVec2& d)
{
	m_perp = phMul(R, m_localYAxis1);
	m_s1 = phCross(d + rA, m_perp);
	m_s2 = phCross(rB, m_perp);
}

void phAxisJoint::UpdateLimit(const phVec2& d, float32& limitImpulse)
{
	if (m_enableLimit)
	{
		// Passes the translation along the axis and twice the linear slop as the tolerance for the
		// limit state.
		phUpdateLimitState(phDot(m_axis, d), m_lowerTranslation, m_upperTranslation, 2.0f * ph_linearSlop,
			m_limitState, limitImpulse);
	}
	else
	{
		m_limitState = e_inactiveLimit;
		// With the limit off, the accumulated limit impulse is zeroed so that none carries into
		// later iterations.
		limitImpulse = 0.0f;
	}
}

void phAxisJoint::SolveMotor(const phTimeStep& step, phVec2& vA, float32& wA, phVec2& vB, float32& wB)
{
	float32 Cdot = AxisSpeed(vA, wA, vB, wB);
	// Targets the motor speed from the current axis speed. The bound passed is dt times the
	// maximum force, the largest impulse one step allows: a maximum force of 10 at dt = 1/60 gives
	// 1/6. Only the axis row receives the result.
	float32 impulse = phAccumulateClamped(m_motorImpulse, m_motorMass * (m_motorSpeed - Cdot), step.dt * m_maxMotorForce);
	ApplyRows<e_axisRow>(0.0f, 0.0f, impulse, vA, wA, vB, wB);
}

void phAxisJoint::ClampLimitImpulse(float32& impulse) const
{
	if (m_limitState == e_atLowerLimit)
	{
		// At the lower limit the impulse may only push the anchors apart along the axis, and at
		// the upper limit only pull them together. Any other state leaves the impulse unchanged.
		impulse = phMax(impulse, 0.0f);
	}
	else if (m_limitState == e_atUpperLimit)
	{
		impulse = phMin(impulse, 0.0f);
	}
}

phAxisJoint::phAxisErrors phAxisJoint::PositionErrors()
{
	phVec2 rA, rB, d;
	CurrentGap(rA, rB, d);
	const phMat22& R = m_bodyA->GetTransform().R;

	phAxisErrors errors = { 0.0f, 0.0f, false, 0.0f };
	if (m_enableLimit)
	{
		ComputeAxisRow(R, rA, rB, d);

		float32 translation = phDot(m_axis, d);
		// Limits closer together than twice the slop count as one fixed translation, which holds
		// the translation itself within ±ph_maxLinearCorrection.
		if (phAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * ph_linearSlop)
		{
			// Hold the translation, within the largest correction.
			errors.limit = phClamp(translation, -ph_maxLinearCorrection, ph_maxLinearCorrection);
			errors.linearError = phAbs(translation);
			errors.limitActive = true;
		}
		else if (translation <= m_lowerTranslation)
		{
			// Leave some slop and keep the correction in bounds.
			errors.limit = phClamp(translation - m_lowerTranslation + ph_linearSlop, -ph_maxLinearCorrection, 0.0f);
			errors.linearError = m_lowerTranslation - translation;
			errors.limitActive = true;
		}
		else if (translation >= m_upperTranslation)
		{
			// Past the upper limit, the first slop of overshoot gives no correction, and the rest
			// is capped at ph_maxLinearCorrection.
			errors.limit = phClamp(translation - m_upperTranslation - ph_linearSlop, 0.0f, ph_maxLinearCorrection);
			errors.linearError = translation - m_upperTranslation;
			errors.limitActive = true;
		}
	}

	ComputePerpendicularRow(R, rA, rB, d);
	errors.perpendicular = phDot(m_perp, d);
	// The reported error is the larger of the limit error and the sideways drift, so a disabled
	// limit reports only the drift.
	errors.linearError = phMax(errors.linearError, phAbs(errors.perpendicular));
	return errors;
}

phVec2 phAxisJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchor1);
}

phVec2 phAxisJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchor2);
}

float32 phAxisJoint::GetJointTranslation() const
{
	phVec2 pA = m_bodyA->GetWorldPoint(m_localAnchor1);
	phVec2 pB = m_bodyB->GetWorldPoint(m_localAnchor2);
	phVec2 d = pB - pA;
	phVec2 axis = m_bodyA->GetWorldVector(m_localXAxis1);

	return phDot(d, axis);
}

float32 phAxisJoint::GetJointSpeed() const
{
	const phBody* bA = m_bodyA;
	const phBody* bB = m_bodyB;

	phVec2 rA = phMul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
	phVec2 rB = phMul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());
	phVec2 pA = bA->m_sweep.c + rA;
	phVec2 pB = bB->m_sweep.c + rB;
	phVec2 d = pB - pA;
	phVec2 axis = bA->GetWorldVector(m_localXAxis1);

	phVec2 vA = bA->m_linearVelocity;
	phVec2 vB = bB->m_linearVelocity;
	float32 wA = bA->m_angularVelocity;
	float32 wB = bB->m_angularVelocity;

	// The rate of dot(d, axis): the first term is how A's spin turns the axis under d, and the
	// second is the anchors' relative velocity along the axis.
	return phDot(d, phCross(wA, axis)) + phDot(axis, vB + phCross(wB, rB) - vA - phCross(wA, rA));
}

void phAxisJoint::EnableLimit(bool flag)
{
	// Like each setter below, wakes both bodies before it changes the setting.
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_enableLimit = flag;
}

void phAxisJoint::SetLimits(float32 lower, float32 upper)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_lowerTranslation = lower;
	m_upperTranslation = upper;
}

void phAxisJoint::EnableMotor(bool flag)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_enableMotor = flag;
}

void phAxisJoint::SetMotorSpeed(float32 speed)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_motorSpeed = speed;
}

void phAxisJoint::SetMaxMotorForce(float32 force)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_maxMotorForce = force;
}
