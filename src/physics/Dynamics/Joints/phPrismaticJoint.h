#pragma once

#include "Dynamics/Joints/phAxisJoint.h"

// A slider: body B moves along an axis fixed in body A without turning relative to it, optionally
// within a translation range and driven by a motor.
struct phPrismaticJointDef : public phAxisJointDef
{
	phPrismaticJointDef() { type = e_prismaticJoint; }

	// Bodies, both local anchors from one world anchor, the axis in body A, and the current
	// relative angle as the reference.
	void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor, const phVec2& axis);

	// The slide axis in body A coordinates, unit length.
	phVec2 localAxis1 = phVec2(1.0f, 0.0f);
	float32 referenceAngle = 0.0f;
};

class phPrismaticJoint : public phAxisJoint
{
public:
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

protected:
	friend class phJoint;
	// The gear reads the anchors and axis of the joints it couples.
	friend class phGearJoint;

	explicit phPrismaticJoint(const phPrismaticJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	float32 m_refAngle;

	phMat33 m_K;
	// Perpendicular, angular and limit impulses.
	phVec3 m_impulse;
};
