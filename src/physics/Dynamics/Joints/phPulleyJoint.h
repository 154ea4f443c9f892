#pragma once

#include "Dynamics/Joints/phJoint.h"

// The shortest rope a pulley leaves on either side, so that the other side's length stays bounded.
constexpr float32 ph_minPulleyLength = 2.0f;

// Two bodies hang from two fixed ground points on one rope: lengthA + ratio * lengthB never
// grows past its starting value, and each side may also have its own maximum length.
struct phPulleyJointDef : public phJointDef
{
	phPulleyJointDef()
	{
		type = e_pulleyJoint;
		// Bodies on a rope usually still meet each other.
		collideConnected = true;
	}

	// The fixed rope ends, in world coordinates.
	phVec2 groundAnchorA = phVec2(-1.0f, 1.0f);
	phVec2 groundAnchorB = phVec2(1.0f, 1.0f);
	phVec2 localAnchorA = phVec2(-1.0f, 0.0f);
	phVec2 localAnchorB = phVec2(1.0f, 0.0f);
	// The rope lengths on each side at the start.
	float32 lengthA = 0.0f;
	float32 maxLengthA = 0.0f;
	float32 lengthB = 0.0f;
	float32 maxLengthB = 0.0f;
	float32 ratio = 1.0f;
};

class phPulleyJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

	phVec2 GetGroundAnchorA() const { return m_groundAnchor1; }
	phVec2 GetGroundAnchorB() const { return m_groundAnchor2; }

	// The current distance from each body's anchor to its ground anchor.
	float32 GetLength1() const;
	float32 GetLength2() const;

	float32 GetRatio() const { return m_ratio; }

protected:
	friend class phJoint;

	explicit phPulleyJoint(const phPulleyJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	phVec2 m_groundAnchor1;
	phVec2 m_groundAnchor2;
	phVec2 m_localAnchor1;
	phVec2 m_localAnchor2;

	// Unit rope directions from each ground anchor to its body's anchor; zero for a slack-short rope.
	phVec2 m_u1;
	phVec2 m_u2;

	// lengthA + ratio * lengthB at the start.
	float32 m_constant;
	float32 m_ratio;

	float32 m_maxLength1;
	float32 m_maxLength2;

	// Effective masses; 0 where the rope cannot move its body.
	float32 m_pulleyMass;
	float32 m_limitMass1;
	float32 m_limitMass2;

	// Rope tensions only pull: every accumulated impulse stays non-negative.
	float32 m_impulse;
	float32 m_limitImpulse1;
	float32 m_limitImpulse2;

	phLimitState m_state;
	phLimitState m_limitState1;
	phLimitState m_limitState2;
};
