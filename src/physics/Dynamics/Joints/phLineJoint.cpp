#include "Dynamics/Joints/phLineJoint.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// Rows, with d = cB + rB - cA - rA and the axis and its perpendicular fixed in body A:
//   perpendicular: C = dot(perp, d),   Cdot = dot(perp, vB - vA) + s2 wB - s1 wA
//   limit/motor:   C = dot(axis, d),   Cdot = dot(axis, vB - vA) + a2 wB - a1 wA
// with s1 = cross(d + rA, perp), s2 = cross(rB, perp), a1 = cross(d + rA, axis), a2 = cross(rB, axis).
// There is no angular row: body B turns freely about its anchor.

void phLineJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor, const phVec2& axis)
{
	bodyA = bA;
	bodyB = bB;
	localAnchorA = bodyA->GetLocalPoint(anchor);
	localAnchorB = bodyB->GetLocalPoint(anchor);
	localAxisA = bodyA->GetLocalVector(axis);
}

phLineJoint::phLineJoint(const phLineJointDef* def)
	: phJoint(def)
{
	m_localAnchor1 = def->localAnchorA;
	m_localAnchor2 = def->localAnchorB;
	m_localXAxis1 = def->localAxisA;
	m_localYAxis1 = phCross(1.0f, m_localXAxis1);

	m_impulse.SetZero();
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
	m_K.SetZero();
}

void phLineJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	m_localCenterA = bA->GetLocalCenter();
	m_localCenterB = bB->GetLocalCenter();

	const phTransform& xfA = bA->GetTransform();
	const phTransform& xfB = bB->GetTransform();

	phVec2 rA = phMul(xfA.R, m_localAnchor1 - m_localCenterA);
	phVec2 rB = phMul(xfB.R, m_localAnchor2 - m_localCenterB);
	phVec2 d = bB->m_sweep.c + rB - bA->m_sweep.c - rA;

	m_invMassA = bA->m_invMass;
	m_invIA = bA->m_invI;
	m_invMassB = bB->m_invMass;
	m_invIB = bB->m_invI;

	const float32 mA = m_invMassA, mB = m_invMassB;
	const float32 iA = m_invIA, iB = m_invIB;

	// Motor and limit row.
	{
		m_axis = phMul(xfA.R, m_localXAxis1);
		m_a1 = phCross(d + rA, m_axis);
		m_a2 = phCross(rB, m_axis);

		m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
		m_motorMass = m_motorMass > ph_epsilon ? 1.0f / m_motorMass : 0.0f;
	}

	// Perpendicular row, coupled with the limit row.
	{
		m_perp = phMul(xfA.R, m_localYAxis1);

		m_s1 = phCross(d + rA, m_perp);
		m_s2 = phCross(rB, m_perp);

		float32 k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
		float32 k12 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
		float32 k22 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;

		m_K.col1.Set(k11, k12);
		m_K.col2.Set(k12, k22);
	}

	if (m_enableLimit)
	{
		float32 jointTranslation = phDot(m_axis, d);
		if (phAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * ph_linearSlop)
		{
			m_limitState = e_equalLimits;
		}
		else if (jointTranslation <= m_lowerTranslation)
		{
			if (m_limitState != e_atLowerLimit)
			{
				m_limitState = e_atLowerLimit;
				m_impulse.y = 0.0f;
			}
		}
		else if (jointTranslation >= m_upperTranslation)
		{
			if (m_limitState != e_atUpperLimit)
			{
				m_limitState = e_atUpperLimit;
				m_impulse.y = 0.0f;
			}
		}
		else
		{
			m_limitState = e_inactiveLimit;
			m_impulse.y = 0.0f;
		}
	}
	else
	{
		m_limitState = e_inactiveLimit;
		m_impulse.y = 0.0f;
	}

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

		velocities[bA->m_islandIndex].v -= mA * P;
		velocities[bA->m_islandIndex].w -= iA * L1;

		velocities[bB->m_islandIndex].v += mB * P;
		velocities[bB->m_islandIndex].w += iB * L2;
	}
	else
	{
		m_impulse.SetZero();
		m_motorImpulse = 0.0f;
	}
}

void phLineJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	phVec2 vA = velocities[bA->m_islandIndex].v;
	float32 wA = velocities[bA->m_islandIndex].w;
	phVec2 vB = velocities[bB->m_islandIndex].v;
	float32 wB = velocities[bB->m_islandIndex].w;

	const float32 mA = m_invMassA, mB = m_invMassB;
	const float32 iA = m_invIA, iB = m_invIB;

	if (m_enableMotor && m_limitState != e_equalLimits)
	{
		float32 Cdot = phDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
		float32 impulse = m_motorMass * (m_motorSpeed - Cdot);
		float32 oldImpulse = m_motorImpulse;
		float32 maxImpulse = step.dt * m_maxMotorForce;
		m_motorImpulse = phClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
		impulse = m_motorImpulse - oldImpulse;

		phVec2 P = impulse * m_axis;
		float32 L1 = impulse * m_a1;
		float32 L2 = impulse * m_a2;

		vA -= mA * P;
		wA -= iA * L1;

		vB += mB * P;
		wB += iB * L2;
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

		vA -= mA * P;
		wA -= iA * L1;

		vB += mB * P;
		wB += iB * L2;
	}
	else
	{
		float32 df = m_K.col1.x != 0.0f ? -Cdot1 / m_K.col1.x : 0.0f;
		m_impulse.x += df;

		phVec2 P = df * m_perp;
		float32 L1 = df * m_s1;
		float32 L2 = df * m_s2;

		vA -= mA * P;
		wA -= iA * L1;

		vB += mB * P;
		wB += iB * L2;
	}

	velocities[bA->m_islandIndex].v = vA;
	velocities[bA->m_islandIndex].w = wA;
	velocities[bB->m_islandIndex].v = vB;
	velocities[bB->m_islandIndex].w = wB;
}

bool phLineJoint::SolvePositionConstraints(float32 baumgarte)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	phVec2 cA = bA->m_sweep.c;
	float32 aA = bA->m_sweep.a;

	phVec2 cB = bB->m_sweep.c;
	float32 aB = bB->m_sweep.a;

	float32 linearError = 0.0f;
	bool active = false;
	float32 C2 = 0.0f;

	// The transforms are in step with the sweeps here.
	const phMat22& R1 = bA->GetTransform().R;
	const phMat22& R2 = bB->GetTransform().R;

	phVec2 rA = phMul(R1, m_localAnchor1 - m_localCenterA);
	phVec2 rB = phMul(R2, m_localAnchor2 - m_localCenterB);
	phVec2 d = cB + rB - cA - rA;

	if (m_enableLimit)
	{
		m_axis = phMul(R1, m_localXAxis1);

		m_a1 = phCross(d + rA, m_axis);
		m_a2 = phCross(rB, m_axis);

		float32 translation = phDot(m_axis, d);
		if (phAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * ph_linearSlop)
		{
			// Hold the translation, within the largest correction.
			C2 = phClamp(translation, -ph_maxLinearCorrection, ph_maxLinearCorrection);
			linearError = phAbs(translation);
			active = true;
		}
		else if (translation <= m_lowerTranslation)
		{
			// Leave some slop and keep the correction in bounds.
			C2 = phClamp(translation - m_lowerTranslation + ph_linearSlop, -ph_maxLinearCorrection, 0.0f);
			linearError = m_lowerTranslation - translation;
			active = true;
		}
		else if (translation >= m_upperTranslation)
		{
			C2 = phClamp(translation - m_upperTranslation - ph_linearSlop, 0.0f, ph_maxLinearCorrection);
			linearError = translation - m_upperTranslation;
			active = true;
		}
	}

	m_perp = phMul(R1, m_localYAxis1);

	m_s1 = phCross(d + rA, m_perp);
	m_s2 = phCross(rB, m_perp);

	float32 C1 = phDot(m_perp, d);
	linearError = phMax(linearError, phAbs(C1));

	const float32 mA = m_invMassA, mB = m_invMassB;
	const float32 iA = m_invIA, iB = m_invIB;

	phVec2 impulse;
	float32 k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
	if (active)
	{
		float32 k12 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
		float32 k22 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;

		m_K.col1.Set(k11, k12);
		m_K.col2.Set(k12, k22);

		impulse = m_K.Solve(-phVec2(C1, C2));
	}
	else
	{
		impulse.x = k11 != 0.0f ? -C1 / k11 : 0.0f;
		impulse.y = 0.0f;
	}

	phVec2 P = impulse.x * m_perp + impulse.y * m_axis;
	float32 L1 = impulse.x * m_s1 + impulse.y * m_a1;
	float32 L2 = impulse.x * m_s2 + impulse.y * m_a2;

	cA -= mA * P;
	aA -= iA * L1;
	cB += mB * P;
	aB += iB * L2;

	bA->m_sweep.c = cA;
	bA->m_sweep.a = aA;
	bB->m_sweep.c = cB;
	bB->m_sweep.a = aB;
	bA->SynchronizeTransform();
	bB->SynchronizeTransform();

	return linearError <= ph_linearSlop;
}

phVec2 phLineJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchor1);
}

phVec2 phLineJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchor2);
}

phVec2 phLineJoint::GetReactionForce(float32 inv_dt) const
{
	return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.y) * m_axis);
}

float32 phLineJoint::GetReactionTorque(float32 inv_dt) const
{
	return 0.0f;
}

float32 phLineJoint::GetJointTranslation() const
{
	phVec2 pA = m_bodyA->GetWorldPoint(m_localAnchor1);
	phVec2 pB = m_bodyB->GetWorldPoint(m_localAnchor2);
	phVec2 d = pB - pA;
	phVec2 axis = m_bodyA->GetWorldVector(m_localXAxis1);

	return phDot(d, axis);
}

float32 phLineJoint::GetJointSpeed() const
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

	return phDot(d, phCross(wA, axis)) + phDot(axis, vB + phCross(wB, rB) - vA - phCross(wA, rA));
}

void phLineJoint::EnableLimit(bool flag)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_enableLimit = flag;
}

void phLineJoint::SetLimits(float32 lower, float32 upper)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_lowerTranslation = lower;
	m_upperTranslation = upper;
}

void phLineJoint::EnableMotor(bool flag)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_enableMotor = flag;
}

void phLineJoint::SetMotorSpeed(float32 speed)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_motorSpeed = speed;
}

void phLineJoint::SetMaxMotorForce(float32 force)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_maxMotorForce = force;
}
