#pragma once

#include "Dynamics/Joints/phJoint.h"

// Keeps two anchors at a fixed distance, rigidly or as a damped spring.
struct phDistanceJointDef : public phJointDef
{
	phDistanceJointDef() { type = e_distanceJoint; }

	// Bodies, local anchors from two world anchors, and their current distance as the length.
	void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchorA, const phVec2& anchorB);

	phVec2 localAnchorA = phVec2(0.0f, 0.0f);
	phVec2 localAnchorB = phVec2(0.0f, 0.0f);
	float32 length = 1.0f;
	// 0 makes the joint rigid; above 0 it is a spring of that frequency.
	float32 frequencyHz = 0.0f;
	float32 dampingRatio = 0.0f;
};

class phDistanceJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

	float32 GetLength() const { return m_length; }
	float32 GetFrequency() const { return m_frequencyHz; }
	float32 GetDampingRatio() const { return m_dampingRatio; }

protected:
	friend class phJoint;

	explicit phDistanceJoint(const phDistanceJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	phVec2 m_localAnchor1;
	phVec2 m_localAnchor2;
	// Unit direction from anchor A to anchor B of the current step.
	phVec2 m_u;
	float32 m_frequencyHz;
	float32 m_dampingRatio;
	float32 m_gamma;
	float32 m_bias;
	float32 m_impulse;
	float32 m_mass;
	float32 m_length;
};
