#pragma once

#include "Dynamics/Joints/phJoint.h"

// Drags a point of body B towards a world target with a soft spring of bounded force, as a
// pointer drags a body. Body A takes no part beyond carrying the joint.
struct phMouseJointDef : public phJointDef
{
	phMouseJointDef() { type = e_mouseJoint; }

	// The world target; body B's point under it at creation becomes the dragged point.
	phVec2 target = phVec2(0.0f, 0.0f);
	float32 maxForce = 0.0f;
	float32 frequencyHz = 5.0f;
	float32 dampingRatio = 0.7f;
};

class phMouseJoint : public phJoint
{
public:
	// The target.
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

	// Wakes body B.
	void SetTarget(const phVec2& target);
	const phVec2& GetTarget() const { return m_target; }

	void SetMaxForce(float32 force) { m_maxForce = force; }
	float32 GetMaxForce() const { return m_maxForce; }

	void SetFrequency(float32 hz) { m_frequencyHz = hz; }
	float32 GetFrequency() const { return m_frequencyHz; }

	void SetDampingRatio(float32 ratio) { m_dampingRatio = ratio; }
	float32 GetDampingRatio() const { return m_dampingRatio; }

protected:
	friend class phJoint;

	explicit phMouseJoint(const phMouseJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	// The dragged point in body B coordinates.
	phVec2 m_localAnchor;
	phVec2 m_target;
	phVec2 m_impulse;

	phMat22 m_mass;
	// Position error of the dragged point from the target at the start of the step.
	phVec2 m_C;

	float32 m_maxForce;
	float32 m_frequencyHz;
	float32 m_dampingRatio;
	float32 m_beta;
	float32 m_gamma;
};
