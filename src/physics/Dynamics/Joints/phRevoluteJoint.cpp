/*
 * Pins two bodies at one shared anchor, with an optional angle range and an angular motor about
 * that anchor. InitVelocityConstraints caches body data in m_bodies along with the effective
 * masses, picks the limit state and warm-starts. SolveVelocityConstraints works from those caches:
 * it runs the motor first, then either the combined point-and-limit rows or the point rows alone.
 * SolvePositionConstraints reads the bodies' current sweeps and corrects the angle before the
 * point. Every setter wakes both bodies so that a change reaches a resting pair.
 */
#include "Dynamics/Joints/phRevoluteJoint.h"

#include "Dynamics/Joints/phJointRows.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// Point-to-point constraint:
//   C = cB + rB - cA - rA
//   Cdot = vB + cross(wB, rB) - vA - cross(wA, rA)
// Angle limit and motor act on the relative angle:
//   C = angleB - angleA - referenceAngle
//   Cdot = wB - wA

void phRevoluteJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor)
{
	bodyA = bA;
	bodyB = bB;
	// Both local anchors come from one world point, so the pin starts closed; taking the current
	// relative angle as the reference makes the joint angle start at 0.
	localAnchorA = bodyA->GetLocalPoint(anchor);
	localAnchorB = bodyB->GetLocalPoint(anchor);
	referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

phRevoluteJoint::phRevoluteJoint(const phRevoluteJointDef* def)
	: phJoint(def)
{
	m_localAnchor1 = def->localAnchorA;
	m_localAnchor2 = def->localAnchorB;
	m_referenceAngle = def->referenceAngle;

	m_impulse.SetZero();
	m_motorImpulse = 0.0f;
	m_mass = phMassSolver();
	m_bodies = phJointBodies();
	m_motorMass = 0.0f;

	m_lowerAngle = def->lowerAngle;
	m_upperAngle = def->upperAngle;
	m_maxMotorTorque = def->maxMotorTorque;
	m_motorSpeed = def->motorSpeed;
	m_enableLimit = def->enableLimit;
	m_enableMotor = def->enableMotor;
	m_limitState = e_inactiveLimit;

	// The motor brakes in both directions unless a caller sets m_noBrake.
	m_noBrake = false;
}

void phRevoluteJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	// TakeBodies fills m_bodies, and the velocity pass later reads the anchors, inverse masses and
	// island indices from it rather than from the bodies.
	TakeBodies(m_bodies, m_localAnchor1, m_localAnchor2);
	const phVec2 rA = m_bodies.rA, rB = m_bodies.rB;
	const float32 mA = m_bodies.mA, mB = m_bodies.mB;
	const float32 iA = m_bodies.iA, iB = m_bodies.iB;

	m_mass.Prepare(phPointAngleMass(rA, rB, mA, mB, iA, iB));
	m_motorMass = phInvertPositive(iA + iB);

	if (!m_enableMotor)
	{
		// A disabled motor keeps no impulse, so warm-starting cannot apply a stale one.
		m_motorImpulse = 0.0f;
	}

	if (m_enableLimit)
	{
		// The wrapped relative angle decides the limit state, with twice the angular slop passed
		// as the tolerance; the state and the limit impulse z are both passed by reference.
		float32 jointAngle = phWrapAngle(bB->m_sweep.a - bA->m_sweep.a - m_referenceAngle);
		phUpdateLimitState(jointAngle, m_lowerAngle, m_upperAngle, 2.0f * ph_angularSlop, m_limitState, m_impulse.z);
	}
	else
	{
		m_limitState = e_inactiveLimit;
	}

	if (step.warmStarting)
	{
		// Scale the impulses to this step's length.
		m_impulse *= step.dtRatio;
		m_motorImpulse *= step.dtRatio;

		phVec2 P(m_impulse.x, m_impulse.y);

		// Body A receives the negative and body B the positive of each impulse; the motor and
		// limit impulses are pure torques added to the angular part.
		velocities[bA->m_islandIndex].v -= mA * P;
		velocities[bA->m_islandIndex].w -= iA * (phCross(rA, P) + m_motorImpulse + m_impulse.z);

		velocities[bB->m_islandIndex].v += mB * P;
		velocities[bB->m_islandIndex].w += iB * (phCross(rB, P) + m_motorImpulse + m_impulse.z);
	}
	else
	{
		m_impulse.SetZero();
		m_motorImpulse = 0.0f;
	}
}

void phRevoluteJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phSolverVelocity& velA = velocities[m_bodies.indexA];
	phSolverVelocity& velB = velocities[m_bodies.indexB];
	phVec2 vA = velA.v;
	float32 wA = velA.w;
	phVec2 vB = velB.v;
	float32 wB = velB.w;

	const float32 mA = m_bodies.mA, mB = m_bodies.mB;
	const float32 iA = m_bodies.iA, iB = m_bodies.iB;

	// The motor runs before the point and limit rows, so those rows still get the last word on the
	// pin; with equal limits the angle is fixed and the motor is skipped.
	if (m_enableMotor && m_limitState != e_equalLimits)
	{
		float32 Cdot = wB - wA - m_motorSpeed;
		float32 impulse = m_motorMass * (-Cdot);
		float32 oldImpulse = m_motorImpulse;
		// Example: dt 1/60 and a max torque of 120 give a max impulse of 2; a stored 1.5 plus a
		// computed 1 clamps to 2, so only 0.5 is applied.
		float32 maxImpulse = step.dt * m_maxMotorTorque;
		m_motorImpulse = phClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);

		// A no-brake motor only ever pushes in the direction of its speed.
		if (m_noBrake)
		{
			float32 sign = m_motorSpeed < 0.0f ? -1.0f : 1.0f;
			if (m_motorImpulse * sign < 0.0f)
			{
				m_motorImpulse = 0.0f;
			}
		}

		impulse = m_motorImpulse - oldImpulse;

		wA -= iA * impulse;
		wB += iB * impulse;
	}

	if (m_enableLimit && m_limitState != e_inactiveLimit)
	{
		const phVec2 rA = m_bodies.rA, rB = m_bodies.rB;

		phVec2 Cdot1 = vB + phCross(wB, rB) - vA - phCross(wA, rA);
		float32 Cdot2 = wB - wA;
		phVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

		// The point and angle rows are solved together so they do not fight over the same
		// rotation.
		phVec3 impulse = m_mass.Solve33(-Cdot);

		if (m_limitState == e_equalLimits)
		{
			m_impulse += impulse;
		}
		else if (m_limitState == e_atLowerLimit)
		{
			// At the lower limit the accumulated limit impulse must stay non-negative; at the
			// upper limit it must stay non-positive.
			float32 newImpulse = m_impulse.z + impulse.z;
			if (newImpulse < 0.0f)
			{
				// The limit would pull: solve the point alone and release the limit.
				phVec2 reduced = m_mass.Solve22(-Cdot1);
				impulse.x = reduced.x;
				impulse.y = reduced.y;
				// This cancels the stored limit impulse. Example: a stored z of 0.4 and a computed
				// -1 would total -0.6, so -0.4 is applied and z ends at 0.
				impulse.z = -m_impulse.z;
				m_impulse.x += reduced.x;
				m_impulse.y += reduced.y;
				m_impulse.z = 0.0f;
			}
		}
		else if (m_limitState == e_atUpperLimit)
		{
			float32 newImpulse = m_impulse.z + impulse.z;
			if (newImpulse > 0.0f)
			{
				phVec2 reduced = m_mass.Solve22(-Cdot1);
				impulse.x = reduced.x;
				impulse.y = reduced.y;
				impulse.z = -m_impulse.z;
				m_impulse.x += reduced.x;
				m_impulse.y += reduced.y;
				m_impulse.z = 0.0f;
			}
		}

		phVec2 P(impulse.x, impulse.y);

		vA -= mA * P;
		wA -= iA * (phCross(rA, P) + impulse.z);

		vB += mB * P;
		wB += iB * (phCross(rB, P) + impulse.z);
	}
	else
	{
		const phVec2 rA = m_bodies.rA, rB = m_bodies.rB;

		phVec2 Cdot = vB + phCross(wB, rB) - vA - phCross(wA, rA);
		phVec2 impulse = m_mass.Solve22(-Cdot);

		m_impulse.x += impulse.x;
		m_impulse.y += impulse.y;

		vA -= mA * impulse;
		wA -= iA * phCross(rA, impulse);

		vB += mB * impulse;
		wB += iB * phCross(rB, impulse);
	}

	// Velocities are worked on in locals and written back once at the end.
	velA.v = vA;
	velA.w = wA;
	velB.v = vB;
	velB.w = wB;
}

bool phRevoluteJoint::SolvePositionConstraints(float32 baumgarte)
{
	phBody* bA = m_bodyA;
	phBody* bB = m_bodyB;

	float32 angularError = 0.0f;
	float32 positionError = 0.0f;

	// The angle is corrected first and the transforms refreshed so the point correction below uses
	// the new rotations.
	if (m_enableLimit && m_limitState != e_inactiveLimit)
	{
		float32 angle = phWrapAngle(bB->m_sweep.a - bA->m_sweep.a - m_referenceAngle);
		float32 limitImpulse = 0.0f;

		if (m_limitState == e_equalLimits)
		{
			// Keep large angular corrections in bounds.
			float32 C = phClamp(angle - m_lowerAngle, -ph_maxAngularCorrection, ph_maxAngularCorrection);
			// With equal limits C is clamped in both directions, so the joint is pushed toward the
			// fixed angle from either side.
			limitImpulse = -m_motorMass * C;
			angularError = phAbs(C);
		}
		else if (m_limitState == e_atLowerLimit)
		{
			float32 C = angle - m_lowerAngle;
			angularError = -C;

			// Allow some slop and keep large corrections in bounds.
			C = phClamp(C + ph_angularSlop, -ph_maxAngularCorrection, 0.0f);
			limitImpulse = -m_motorMass * C;
		}
		else if (m_limitState == e_atUpperLimit)
		{
			float32 C = angle - m_upperAngle;
			angularError = C;

			// This mirrors the lower case: only overshoot past the upper angle beyond the slop is
			// corrected, clamped to [0, ph_maxAngularCorrection].
			C = phClamp(C - ph_angularSlop, 0.0f, ph_maxAngularCorrection);
			limitImpulse = -m_motorMass * C;
		}

		bA->m_sweep.a -= bA->m_invI * limitImpulse;
		bB->m_sweep.a += bB->m_invI * limitImpulse;

		bA->SynchronizeTransform();
		bB->SynchronizeTransform();
	}

	{
		phVec2 rA = phMul(bA->GetTransform().R, m_localAnchor1 - bA->GetLocalCenter());
		phVec2 rB = phMul(bB->GetTransform().R, m_localAnchor2 - bB->GetLocalCenter());

		phVec2 C = bB->m_sweep.c + rB - bA->m_sweep.c - rA;
		// The error is measured before correcting, so the return value reports the error this pass
		// started from.
		positionError = C.Length();

		float32 mA = bA->m_invMass, mB = bB->m_invMass;
		float32 iA = bA->m_invI, iB = bB->m_invI;

		// A large gap is first halved without rotation, which converges far better than the full
		// solve from a bad start.
		const float32 allowedStretch = 10.0f * ph_linearSlop;
		if (C.LengthSquared() > allowedStretch * allowedStretch)
		{
			float32 m = mA + mB;
			if (m > 0.0f)
			{
				// When both bodies have zero inverse mass, m stays 0 and the pre-step moves
				// nothing.
				m = 1.0f / m;
			}
			phVec2 impulse = m * (-C);
			const float32 beta = 0.5f;
			bA->m_sweep.c -= beta * mA * impulse;
			bB->m_sweep.c += beta * mB * impulse;

			// C is recomputed so the full solve sees only the remaining gap.
			C = bB->m_sweep.c + rB - bA->m_sweep.c - rA;
		}

		// The full solve also rotates the bodies, through rA and rB.
		phVec2 impulse = phPointMass(rA, rB, mA, mB, iA, iB).Solve(-C);

		bA->m_sweep.c -= mA * impulse;
		bA->m_sweep.a -= iA * phCross(rA, impulse);

		bB->m_sweep.c += mB * impulse;
		bB->m_sweep.a += iB * phCross(rB, impulse);

		bA->SynchronizeTransform();
		bB->SynchronizeTransform();
	}

	return positionError <= ph_linearSlop && angularError <= ph_angularSlop;
}

phVec2 phRevoluteJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchor1);
}

phVec2 phRevoluteJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchor2);
}

phVec2 phRevoluteJoint::GetReactionForce(float32 inv_dt) const
{
	phVec2 P(m_impulse.x, m_impulse.y);
	return inv_dt * P;
}

float32 phRevoluteJoint::GetReactionTorque(float32 inv_dt) const
{
	return inv_dt * m_impulse.z;
}

float32 phRevoluteJoint::GetJointAngle() const
{
	return phWrapAngle(m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_referenceAngle);
}

float32 phRevoluteJoint::GetJointSpeed() const
{
	// Reads the bodies' stored velocities, not the solver's working ones.
	return m_bodyB->m_angularVelocity - m_bodyA->m_angularVelocity;
}

void phRevoluteJoint::EnableMotor(bool flag)
{
	// Each setter wakes both bodies; otherwise a sleeping pair would not respond to the change.
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_enableMotor = flag;
}

void phRevoluteJoint::SetMotorSpeed(float32 speed)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_motorSpeed = speed;
}

void phRevoluteJoint::SetMaxMotorTorque(float32 torque)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_maxMotorTorque = torque;
}

void phRevoluteJoint::EnableLimit(bool flag)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_enableLimit = flag;
}

void phRevoluteJoint::SetLimits(float32 lower, float32 upper)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_lowerAngle = lower;
	m_upperAngle = upper;
}

void phRevoluteJoint::SetLocalAnchorA(const phVec2& anchor)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_localAnchor1 = anchor;
}

void phRevoluteJoint::SetLocalAnchorB(const phVec2& anchor)
{
	m_bodyA->SetAwake(true);
	m_bodyB->SetAwake(true);
	m_localAnchor2 = anchor;
}
