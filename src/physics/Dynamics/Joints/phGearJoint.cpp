/*
 * Ties two revolute or prismatic joints so that the first joint's coordinate plus ratio times the
 * second's stays at its value at creation. Only the two moving bodies are pushed; the grounds are
 * treated as fixed. InitVelocityConstraints builds the single Jacobian row m_J and its effective
 * mass, which SolveVelocityConstraints and SolvePositionConstraints then reuse, so set-up must
 * come first in each step.
 */
#include "Dynamics/Joints/phGearJoint.h"

#include "Dynamics/Joints/phPrismaticJoint.h"
#include "Dynamics/Joints/phRevoluteJoint.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

// C = constant - (coordinate1 + ratio * coordinate2)
// Cdot = J . (vA, wA, vB, wB), where a revolute contributes -w of its moving body and a prismatic
// -(dot(axis, v) + cross(r, axis) w), the second joint's terms scaled by the ratio. The grounds are
// taken to stand still.

bool phGearJoint::IsValidDef(const phGearJointDef* def)
{
	auto coupled = [](const phJoint* joint)
	{
		// Only non-null revolute and prismatic joints have a coordinate the gear can read.
		return joint != nullptr && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
	};
	return coupled(def->joint1) && coupled(def->joint2);
}

phGearJoint::phGearJoint(const phGearJointDef* def)
	: phJoint(def)
{
	m_revolute1 = nullptr;
	m_prismatic1 = nullptr;
	m_revolute2 = nullptr;
	m_prismatic2 = nullptr;

	// Each given joint's body A serves as a ground, read only for axes and coordinates, and its
	// body B becomes the gear's body A or B.
	m_ground1 = def->joint1->GetBodyA();
	m_bodyA = def->joint1->GetBodyB();
	if (def->joint1->GetType() == e_revoluteJoint)
	{
		m_revolute1 = static_cast<phRevoluteJoint*>(def->joint1);
		m_groundAnchor1 = m_revolute1->m_localAnchor1;
		m_localAnchor1 = m_revolute1->m_localAnchor2;
	}
	else
	{
		m_prismatic1 = static_cast<phPrismaticJoint*>(def->joint1);
		m_groundAnchor1 = m_prismatic1->m_localAnchor1;
		m_localAnchor1 = m_prismatic1->m_localAnchor2;
	}

	m_ground2 = def->joint2->GetBodyA();
	m_bodyB = def->joint2->GetBodyB();
	if (def->joint2->GetType() == e_revoluteJoint)
	{
		m_revolute2 = static_cast<phRevoluteJoint*>(def->joint2);
		m_groundAnchor2 = m_revolute2->m_localAnchor1;
		m_localAnchor2 = m_revolute2->m_localAnchor2;
	}
	else
	{
		m_prismatic2 = static_cast<phPrismaticJoint*>(def->joint2);
		m_groundAnchor2 = m_prismatic2->m_localAnchor1;
		m_localAnchor2 = m_prismatic2->m_localAnchor2;
	}

	m_ratio = def->ratio;
	// Storing the starting sum makes C zero at creation, so the gear holds the current pose rather
	// than pulling towards a preset one.
	m_constant = GetCoordinate1() + m_ratio * GetCoordinate2();

	m_J.SetZero();
	m_mass = 0.0f;
	m_impulse = 0.0f;
}

// A revolute joint's angle as a continuous quantity: the bodies' relative angle less the reference,
// not wrapped into one turn. A gear follows its wheels through any number of turns, and a wrapped
// angle would jump by a whole turn at the half-turn and make the gear snap the bodies round.
float32 phGearJoint::GetRevoluteAngle(const phRevoluteJoint* joint)
{
	return joint->m_bodyB->m_sweep.a - joint->m_bodyA->m_sweep.a - joint->m_referenceAngle;
}

float32 phGearJoint::GetCoordinate1() const
{
	return m_revolute1 != nullptr ? GetRevoluteAngle(m_revolute1) : m_prismatic1->GetJointTranslation();
}

float32 phGearJoint::GetCoordinate2() const
{
	return m_revolute2 != nullptr ? GetRevoluteAngle(m_revolute2) : m_prismatic2->GetJointTranslation();
}

void phGearJoint::InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* g1 = m_ground1;
	phBody* g2 = m_ground2;
	phBody* body1 = m_bodyA;
	phBody* body2 = m_bodyB;

	float32 K = 0.0f;
	m_J.SetZero();

	if (m_revolute1 != nullptr)
	{
		// A revolute's coordinate rises with its moving body's angle and C subtracts it, so the
		// weight is -1 and the body's inverse inertia enters K.
		m_J.angularA = -1.0f;
		K += body1->m_invI;
	}
	else
	{
		// A prismatic's translation changes with the moving body's speed along the ground's axis
		// and its turning about lever r, giving weights -ug and -cross(r, ug).
		phVec2 ug = phMul(g1->GetTransform().R, m_prismatic1->m_localXAxis1);
		phVec2 r = phMul(body1->GetTransform().R, m_localAnchor1 - body1->GetLocalCenter());
		float32 crug = phCross(r, ug);
		m_J.linearA = -ug;
		m_J.angularA = -crug;
		K += body1->m_invMass + body1->m_invI * crug * crug;
	}

	if (m_revolute2 != nullptr)
	{
		m_J.angularB = -m_ratio;
		// The second joint's weights carry the ratio, so its share of K grows with the ratio
		// squared; e.g. two revolutes with inverse inertias 1 and 0.5 and ratio 2 give K = 1 +
		// 4·0.5 = 3 and m_mass 1/3.
		K += m_ratio * m_ratio * body2->m_invI;
	}
	else
	{
		phVec2 ug = phMul(g2->GetTransform().R, m_prismatic2->m_localXAxis1);
		phVec2 r = phMul(body2->GetTransform().R, m_localAnchor2 - body2->GetLocalCenter());
		float32 crug = phCross(r, ug);
		m_J.linearB = -m_ratio * ug;
		m_J.angularB = -m_ratio * crug;
		K += m_ratio * m_ratio * (body2->m_invMass + body2->m_invI * crug * crug);
	}

	// K is 0 only when neither moving body can respond along the row; the mass then stays 0 and no
	// impulse is applied.
	m_mass = K > 0.0f ? 1.0f / K : 0.0f;

	if (step.warmStarting)
	{
		// Rescaled by the step ratio because impulses scale with step length; without warm
		// starting the stored impulse is dropped.
		m_impulse *= step.dtRatio;

		phSolverVelocity& vel1 = velocities[body1->m_islandIndex];
		phSolverVelocity& vel2 = velocities[body2->m_islandIndex];
		vel1.v += (body1->m_invMass * m_impulse) * m_J.linearA;
		vel1.w += body1->m_invI * m_impulse * m_J.angularA;
		vel2.v += (body2->m_invMass * m_impulse) * m_J.linearB;
		vel2.w += body2->m_invI * m_impulse * m_J.angularB;
	}
	else
	{
		m_impulse = 0.0f;
	}
}

void phGearJoint::SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities)
{
	phBody* body1 = m_bodyA;
	phBody* body2 = m_bodyB;
	phSolverVelocity& vel1 = velocities[body1->m_islandIndex];
	phSolverVelocity& vel2 = velocities[body2->m_islandIndex];

	float32 Cdot = m_J.Compute(vel1.v, vel1.w, vel2.v, vel2.w);

	// The impulse cancels the whole row speed at once; there is no bias term, so positional drift
	// is left to SolvePositionConstraints.
	float32 impulse = m_mass * (-Cdot);
	m_impulse += impulse;

	vel1.v += (body1->m_invMass * impulse) * m_J.linearA;
	vel1.w += body1->m_invI * impulse * m_J.angularA;
	vel2.v += (body2->m_invMass * impulse) * m_J.linearB;
	vel2.w += body2->m_invI * impulse * m_J.angularB;
}

bool phGearJoint::SolvePositionConstraints(float32 baumgarte)
{
	phBody* body1 = m_bodyA;
	phBody* body2 = m_bodyB;

	// The error is measured under the current sweeps but pushed along the Jacobian and mass built
	// at the step's set-up.
	float32 C = m_constant - (GetCoordinate1() + m_ratio * GetCoordinate2());

	float32 impulse = m_mass * (-C);

	body1->m_sweep.c += (body1->m_invMass * impulse) * m_J.linearA;
	body1->m_sweep.a += body1->m_invI * impulse * m_J.angularA;
	body2->m_sweep.c += (body2->m_invMass * impulse) * m_J.linearB;
	body2->m_sweep.a += body2->m_invI * impulse * m_J.angularB;

	body1->SynchronizeTransform();
	body2->SynchronizeTransform();

	// The whole error is removed in one go.
	return true;
}

phVec2 phGearJoint::GetAnchorA() const
{
	return m_bodyA->GetWorldPoint(m_localAnchor1);
}

phVec2 phGearJoint::GetAnchorB() const
{
	return m_bodyB->GetWorldPoint(m_localAnchor2);
}

phVec2 phGearJoint::GetReactionForce(float32 inv_dt) const
{
	// Only body B's linear weight enters, so a revolute second joint, whose linearB is zero,
	// reports no force.
	phVec2 P = m_impulse * m_J.linearB;
	return inv_dt * P;
}

float32 phGearJoint::GetReactionTorque(float32 inv_dt) const
{
	phVec2 r = phMul(m_bodyB->GetTransform().R, m_localAnchor2 - m_bodyB->GetLocalCenter());
	phVec2 P = m_impulse * m_J.linearB;
	float32 L = m_impulse * m_J.angularB - phCross(r, P);
	return inv_dt * L;
}

bool phGearJoint::Couples(const phJoint* joint) const
{
	// Checked first because the unused pointer of each pair is null and would otherwise match a
	// null argument.
	if (joint == nullptr)
	{
		return false;
	}
	return joint == m_revolute1 || joint == m_prismatic1 || joint == m_revolute2 || joint == m_prismatic2;
}
