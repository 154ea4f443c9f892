#pragma once

#include "Dynamics/Joints/phJoint.h"

// Glues two bodies at an anchor with their relative angle fixed.
struct phWeldJointDef : public phJointDef
{
	phWeldJointDef() { type = e_weldJoint; }

	// Bodies, both local anchors from one world anchor, and the current relative angle as the
	// reference.
	void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor);

	phVec2 localAnchorA = phVec2(0.0f, 0.0f);
	phVec2 localAnchorB = phVec2(0.0f, 0.0f);
	float32 referenceAngle = 0.0f;
};

class phWeldJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

protected:
	friend class phJoint;

	explicit phWeldJoint(const phWeldJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	phVec2 m_localAnchorA;
	phVec2 m_localAnchorB;
	float32 m_referenceAngle;

	phVec3 m_impulse;
	// The effective mass and the bodies as the velocity iterations see them.
	phMassSolver m_mass;
	phJointBodies m_bodies;
};
