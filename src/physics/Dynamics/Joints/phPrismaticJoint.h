#pragma once

#include "Dynamics/Joints/phJoint.h"

// A slider: body B moves along an axis fixed in body A without turning relative to it, optionally
// within a translation range and driven by a motor.
struct phPrismaticJointDef : public phJointDef
{
	phPrismaticJointDef() { type = e_prismaticJoint; }

	// Bodies, both local anchors from one world anchor, the axis in body A, and the current
	// relative angle as the reference.
	void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor, const phVec2& axis);

	phVec2 localAnchorA = phVec2(0.0f, 0.0f);
	phVec2 localAnchorB = phVec2(0.0f, 0.0f);
	// The slide axis in body A coordinates, unit length.
	phVec2 localAxis1 = phVec2(1.0f, 0.0f);
	float32 referenceAngle = 0.0f;
	bool enableLimit = false;
	float32 lowerTranslation = 0.0f;
	float32 upperTranslation = 0.0f;
	bool enableMotor = false;
	float32 maxMotorForce = 0.0f;
	// Target speed along the axis.
	float32 motorSpeed = 0.0f;
};

class phPrismaticJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

	// Position of anchor B relative to anchor A along the axis.
	float32 GetJointTranslation() const;
	float32 GetJointSpeed() const;

	bool IsLimitEnabled() const { return m_enableLimit; }
	void EnableLimit(bool flag);
	float32 GetLowerLimit() const { return m_lowerTranslation; }
	float32 GetUpperLimit() const { return m_upperTranslation; }
	void SetLimits(float32 lower, float32 upper);

	bool IsMotorEnabled() const { return m_enableMotor; }
	void EnableMotor(bool flag);
	void SetMotorSpeed(float32 speed);
	float32 GetMotorSpeed() const { return m_motorSpeed; }
	void SetMaxMotorForce(float32 force);
	// The accumulated motor impulse of the last step.
	float32 GetMotorForce() const { return m_motorImpulse; }

protected:
	friend class phJoint;
	// The gear reads the anchors and axis of the joints it couples.
	friend class phGearJoint;

	explicit phPrismaticJoint(const phPrismaticJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	phVec2 m_localAnchor1;
	phVec2 m_localAnchor2;
	phVec2 m_localXAxis1;
	phVec2 m_localYAxis1;
	float32 m_refAngle;

	// World axes and lever terms of the current step.
	phVec2 m_axis, m_perp;
	float32 m_s1, m_s2;
	float32 m_a1, m_a2;

	phMat33 m_K;
	// Perpendicular, angular and limit impulses.
	phVec3 m_impulse;

	float32 m_motorMass;
	float32 m_motorImpulse;

	float32 m_lowerTranslation;
	float32 m_upperTranslation;
	float32 m_maxMotorForce;
	float32 m_motorSpeed;

	bool m_enableLimit;
	bool m_enableMotor;
	phLimitState m_limitState;
};
