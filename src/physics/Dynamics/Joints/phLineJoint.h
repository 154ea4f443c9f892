#pragma once

#include "Dynamics/Joints/phAxisJoint.h"

// A point on a line: anchor B stays on an axis through anchor A fixed in body A, optionally within
// a translation range and driven by a motor. Unlike the slider, body B turns freely.
struct phLineJointDef : public phAxisJointDef
{
	phLineJointDef() { type = e_lineJoint; }

	// Bodies, both local anchors from one world anchor, and the axis in body A.
	void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor, const phVec2& axis);

	// The axis in body A coordinates, unit length.
	phVec2 localAxisA = phVec2(1.0f, 0.0f);
};

class phLineJoint : public phAxisJoint
{
public:
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

protected:
	friend class phJoint;

	explicit phLineJoint(const phLineJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	phMat22 m_K;
	// Perpendicular and limit impulses.
	phVec2 m_impulse;
};
