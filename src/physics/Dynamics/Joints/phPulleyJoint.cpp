/*
 * Ties two bodies to two fixed ground points with one rope that may go slack but never stretch,
 * plus an optional maximum length for each side. InitVelocityConstraints measures both ropes,
 * decides which of the three one-sided rows are taut, builds their effective masses and
 * warm-starts them. SolveVelocityConstraints keeps each accumulated impulse pulling, and
 * SolvePositionConstraints removes leftover overstretch by moving the sweep positions directly.
 * The rope directions m_u1 and m_u2 are shared state: init and the position pass write them, and
 * the velocity pass and GetReactionForce read them.
 */
#include "Dynamics/Joints/phPulleyJoint.h"

#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// With u1, u2 the unit ropes from the ground anchors s1, s2 to the body anchors p1, p2:
//   pulley:  C = constant - |p1 - s1| - ratio |p2 - s2| >= 0
//            Cdot = -dot(u1, v1 + cross(w1, r1)) - ratio dot(u2, v2 + cross(w2, r2))
//   limit i: C = maxLength_i - |p_i - s_i| >= 0
// Every row is one-sided: a rope pulls but never pushes.

namespace
{
// The rope from the ground anchor to the body's anchor: unit direction (zero when the rope is not
// longer than the slop) and length.
float32 phRope(const phVec2& p, const phVec2& s, phVec2* u)
{
	*u = p - s;
	// The length is returned even when it is below the slop, so callers still measure a very short
	// rope; only its direction is dropped. Example: p - s = (3, 4) gives length 5 and u = (0.6,
	// 0.8).
	float32 length = u->Length();
	if (length > ph_linearSlop)
	{
		*u *= 1.0f / length;
	}
	else
	{
		u->SetZero();
	}
	return length;
}

float32 phInvertOrZero(float32 x)
{
	// Any x at or below 0 returns 0 rather than being divided by.
	return x > 0.0f ? 1.0f / x : 0.0f;
}
}

phPulleyJoint::phPulleyJoint(const phPulleyJointDef* def)
	: phJoint(def)
{
	m_groundAnchor1 = def->groundAnchorA;
	m_groundAnchor2 = def->groundAnchorB;
	m_localAnchor1 = def->localAnchorA;
	m_localAnchor2 = def->localAnchorB;

	m_ratio = def->ratio;
	// Example: lengthA 4, lengthB 6 and ratio 2 give a constant of 16.
	m_constant = def->lengthA + m_ratio * def->lengthB;

	// Caps side A so that, with the rope taut, side B keeps at least ph_minPulleyLength; with the
	// numbers above, length1 may reach at most 16 - 2 * 2 = 12.
	m_maxLength1 = phMin(def->maxLengthA, m_constant - m_ratio * ph_minPulleyLength);
	// A ratio of 0 leaves side B out of the rope sum; its own maximum is then its only bound.
	m_maxLength2 = m_ratio != 0.0f ? phMin(def->maxLengthB, (m_constant - ph_minPulleyLength) / m_ratio) : def->maxLengthB;

	m_u1.SetZero();
	m_u2.SetZero();

	m_pulleyMass = 0.0f;
	m_limitMass1 = 0.0f;
	m_limitMass2 = 0.0f;

	m_impulse = 0.0f;
	m_limitImpulse1 = 0.0f;
	m_limitImpulse2 = 0.0f;

	m_state = e_inactiveLimit;
	m_limitState1 = e_inactiveLimit;
	m_limitState2 = e_inactiveLimit;
}

void phPulleyJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* body1 = m_bodyA;
	phBody* body2 = m_bodyB;

	phVec2 r1 = phMul(body1->GetTransform().R, m_localAnchor1 - body1->GetLocalCenter());
	phVec2 r2 = phMul(body2->GetTransform().R, m_localAnchor2 - body2->GetLocalCenter());

	float32 length1 = phRope(body1->m_sweep.c + r1, m_groundAnchor1, &m_u1);
	float32 length2 = phRope(body2->m_sweep.c + r2, m_groundAnchor2, &m_u2);

	// Positive C means slack: the rope sum is below its starting value.
	float32 C = m_constant - length1 - m_ratio * length2;
	if (C > 0.0f)
	{
		m_state = e_inactiveLimit;
		// A slack rope drops its stored impulse so the warm start cannot pull it; a taut rope
		// keeps its impulse.
		m_impulse = 0.0f;
	}
	else
	{
		m_state = e_atUpperLimit;
	}

	// Each side's own maximum is checked separately, and an inactive limit loses its stored
	// impulse in the same way.
	if (length1 < m_maxLength1)
	{
		m_limitState1 = e_inactiveLimit;
		m_limitImpulse1 = 0.0f;
	}
	else
	{
		m_limitState1 = e_atUpperLimit;
	}

	if (length2 < m_maxLength2)
	{
		m_limitState2 = e_inactiveLimit;
		m_limitImpulse2 = 0.0f;
	}
	else
	{
		m_limitState2 = e_atUpperLimit;
	}

	float32 cr1u1 = phCross(r1, m_u1);
	float32 cr2u2 = phCross(r2, m_u2);

	float32 invMass1 = body1->m_invMass + body1->m_invI * cr1u1 * cr1u1;
	float32 invMass2 = body2->m_invMass + body2->m_invI * cr2u2 * cr2u2;

	// A side whose body cannot move along its rope (static, or a rope too short to have a
	// direction) gets no mass rather than an infinite one.
	m_limitMass1 = phInvertOrZero(invMass1);
	m_limitMass2 = phInvertOrZero(invMass2);
	// The pulley row moves body B scaled by the ratio, so B's inverse mass enters with the ratio
	// squared.
	m_pulleyMass = phInvertOrZero(invMass1 + m_ratio * m_ratio * invMass2);

	if (step.warmStarting)
	{
		// Last step's impulses are rescaled by the ratio of step lengths before being reapplied.
		m_impulse *= step.dtRatio;
		m_limitImpulse1 *= step.dtRatio;
		m_limitImpulse2 *= step.dtRatio;

		// Each side gets its pulley share plus its own limit impulse; a positive impulse times -u
		// points from the body anchor toward its ground anchor, so it pulls.
		phVec2 P1 = -(m_impulse + m_limitImpulse1) * m_u1;
		phVec2 P2 = (-m_ratio * m_impulse - m_limitImpulse2) * m_u2;

		phSolverVelocity& vel1 = velocities[body1->m_islandIndex];
		phSolverVelocity& vel2 = velocities[body2->m_islandIndex];
		vel1.v += body1->m_invMass * P1;
		vel1.w += body1->m_invI * phCross(r1, P1);
		vel2.v += body2->m_invMass * P2;
		vel2.w += body2->m_invI * phCross(r2, P2);
	}
	else
	{
		m_impulse = 0.0f;
		m_limitImpulse1 = 0.0f;
		m_limitImpulse2 = 0.0f;
	}
}

void phPulleyJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* body1 = m_bodyA;
	phBody* body2 = m_bodyB;
	phSolverVelocity& vel1 = velocities[body1->m_islandIndex];
	phSolverVelocity& vel2 = velocities[body2->m_islandIndex];

	phVec2 r1 = phMul(body1->GetTransform().R, m_localAnchor1 - body1->GetLocalCenter());
	phVec2 r2 = phMul(body2->GetTransform().R, m_localAnchor2 - body2->GetLocalCenter());

	if (m_state == e_atUpperLimit)
	{
		phVec2 v1 = vel1.v + phCross(vel1.w, r1);
		phVec2 v2 = vel2.v + phCross(vel2.w, r2);

		float32 Cdot = -phDot(m_u1, v1) - m_ratio * phDot(m_u2, v2);
		float32 impulse = m_pulleyMass * (-Cdot);
		float32 oldImpulse = m_impulse;
		// The accumulated impulse is clamped at 0 and only the change is applied. Example: a
		// stored 3 and a computed -5 give a new total of 0, so -3 is applied, which releases the
		// rope without pushing.
		m_impulse = phMax(0.0f, m_impulse + impulse);
		impulse = m_impulse - oldImpulse;

		phVec2 P1 = -impulse * m_u1;
		phVec2 P2 = -m_ratio * impulse * m_u2;
		vel1.v += body1->m_invMass * P1;
		vel1.w += body1->m_invI * phCross(r1, P1);
		vel2.v += body2->m_invMass * P2;
		vel2.w += body2->m_invI * phCross(r2, P2);
	}

	// The limit rows run after the pulley row and see the velocities it has already changed.
	if (m_limitState1 == e_atUpperLimit)
	{
		phVec2 v1 = vel1.v + phCross(vel1.w, r1);

		float32 Cdot = -phDot(m_u1, v1);
		float32 impulse = -m_limitMass1 * Cdot;
		float32 oldImpulse = m_limitImpulse1;
		m_limitImpulse1 = phMax(0.0f, m_limitImpulse1 + impulse);
		impulse = m_limitImpulse1 - oldImpulse;

		phVec2 P1 = -impulse * m_u1;
		vel1.v += body1->m_invMass * P1;
		vel1.w += body1->m_invI * phCross(r1, P1);
	}

	if (m_limitState2 == e_atUpperLimit)
	{
		phVec2 v2 = vel2.v + phCross(vel2.w, r2);

		float32 Cdot = -phDot(m_u2, v2);
		float32 impulse = -m_limitMass2 * Cdot;
		float32 oldImpulse = m_limitImpulse2;
		m_limitImpulse2 = phMax(0.0f, m_limitImpulse2 + impulse);
		impulse = m_limitImpulse2 - oldImpulse;

		phVec2 P2 = -impulse * m_u2;
		vel2.v += body2->m_invMass * P2;
		vel2.w += body2->m_invI * phCross(r2, P2);
	}
}

bool phPulleyJoint::SolvePositionConstraints(float32 baumgarte)
{
	phBody* body1 = m_bodyA;
	phBody* body2 = m_bodyB;

	float32 linearError = 0.0f;

	if (m_state == e_atUpperLimit)
	{
		phVec2 r1 = phMul(body1->GetTransform().R, m_localAnchor1 - body1->GetLocalCenter());
		phVec2 r2 = phMul(body2->GetTransform().R, m_localAnchor2 - body2->GetLocalCenter());

		// Rope directions are recomputed from the current positions and written back into m_u1 and
		// m_u2.
		float32 length1 = phRope(body1->m_sweep.c + r1, m_groundAnchor1, &m_u1);
		float32 length2 = phRope(body2->m_sweep.c + r2, m_groundAnchor2, &m_u2);

		float32 C = m_constant - length1 - m_ratio * length2;
		// linearError keeps the largest overstretch among the active rows and stays 0 when none is
		// active.
		linearError = phMax(linearError, -C);

		// Adding the slop and clamping to at most 0 leaves stretch within the slop alone and caps
		// each correction at ph_maxLinearCorrection; C is then never positive, so the impulse is
		// never negative.
		C = phClamp(C + ph_linearSlop, -ph_maxLinearCorrection, 0.0f);
		float32 impulse = -m_pulleyMass * C;

		phVec2 P1 = -impulse * m_u1;
		phVec2 P2 = -m_ratio * impulse * m_u2;

		body1->m_sweep.c += body1->m_invMass * P1;
		body1->m_sweep.a += body1->m_invI * phCross(r1, P1);
		body2->m_sweep.c += body2->m_invMass * P2;
		body2->m_sweep.a += body2->m_invI * phCross(r2, P2);

		// Transforms are refreshed so the limit blocks below compute r1 and r2 from the corrected
		// poses.
		body1->SynchronizeTransform();
		body2->SynchronizeTransform();
	}

	if (m_limitState1 == e_atUpperLimit)
	{
		phVec2 r1 = phMul(body1->GetTransform().R, m_localAnchor1 - body1->GetLocalCenter());
		float32 length1 = phRope(body1->m_sweep.c + r1, m_groundAnchor1, &m_u1);

		// This is the same correction against side A's own maximum, and it moves only body A.
		float32 C = m_maxLength1 - length1;
		linearError = phMax(linearError, -C);

		C = phClamp(C + ph_linearSlop, -ph_maxLinearCorrection, 0.0f);
		float32 impulse = -m_limitMass1 * C;

		phVec2 P1 = -impulse * m_u1;
		body1->m_sweep.c += body1->m_invMass * P1;
		body1->m_sweep.a += body1->m_invI * phCross(r1, P1);

		body1->SynchronizeTransform();
	}

	if (m_limitState2 == e_atUpperLimit)
	{
		phVec2 r2 = phMul(body2->GetTransform().R, m_localAnchor2 - body2->GetLocalCenter());
		float32 length2 = phRope(body2->m_sweep.c + r2, m_groundAnchor2, &m_u2);

		float32 C = m_maxLength2 - length2;
		linearError = phMax(linearError, -C);

		C = phClamp(C + ph_linearSlop, -ph_maxLinearCorrection, 0.0f);
		float32 impulse = -m_limitMass2 * C;

		phVec2 P2 = -impulse * m_u2;
		body2->m_sweep.c += body2->m_invMass * P2;
		body2->m_sweep.a += body2->m_invI * phCross(r2, P2);

		body2->SynchronizeTransform();
	}

	// The pass succeeds when every active row is overstretched by less than the slop.
	return linearError < ph_linearSlop;
}

phVec2 phPulleyJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchor1);
}

phVec2 phPulleyJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchor2);
}

phVec2 phPulleyJoint::GetReactionForce(float32 inv_dt) const
{
	return (inv_dt * m_impulse) * m_u2;
}

float32 phPulleyJoint::GetReactionTorque(float32 inv_dt) const
{
	return 0.0f;
}

float32 phPulleyJoint::GetLength1() const
{
	// The length is measured from the current world anchor on each call, not read from solver
	// state.
	phVec2 d = m_bodyA->GetWorldPoint(m_localAnchor1) - m_groundAnchor1;
	return d.Length();
}

float32 phPulleyJoint::GetLength2() const
{
	phVec2 d = m_bodyB->GetWorldPoint(m_localAnchor2) - m_groundAnchor2;
	return d.Length();
}
