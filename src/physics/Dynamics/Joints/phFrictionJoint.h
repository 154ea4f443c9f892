#pragma once

#include "Dynamics/Joints/phJoint.h"

// Top-down friction: resists the relative sliding and turning of two bodies at an anchor, with at
// most a given force and torque.
struct phFrictionJointDef : public phJointDef
{
	phFrictionJointDef() { type = e_frictionJoint; }

	// Bodies and both local anchors from one world anchor.
	void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor);

	phVec2 localAnchorA = phVec2(0.0f, 0.0f);
	phVec2 localAnchorB = phVec2(0.0f, 0.0f);
	float32 maxForce = 0.0f;
	float32 maxTorque = 0.0f;
};

class phFrictionJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

	void SetMaxForce(float32 force) { m_maxForce = force; }
	float32 GetMaxForce() const { return m_maxForce; }
	void SetMaxTorque(float32 torque) { m_maxTorque = torque; }
	float32 GetMaxTorque() const { return m_maxTorque; }

protected:
	friend class phJoint;

	explicit phFrictionJoint(const phFrictionJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	phVec2 m_localAnchorA;
	phVec2 m_localAnchorB;

	phMat22 m_linearMass;
	float32 m_angularMass;

	phVec2 m_linearImpulse;
	float32 m_angularImpulse;

	float32 m_maxForce;
	float32 m_maxTorque;
};
