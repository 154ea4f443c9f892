#pragma once

#include "Dynamics/Joints/phJoint.h"

// A pin joint: both bodies turn about one shared anchor, optionally within an angle range and
// driven by a motor.
struct phRevoluteJointDef : public phJointDef
{
	phRevoluteJointDef() { type = e_revoluteJoint; }

	// Bodies, both local anchors from one world anchor, and the current relative angle as the
	// reference.
	void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor);

	phVec2 localAnchorA = phVec2(0.0f, 0.0f);
	phVec2 localAnchorB = phVec2(0.0f, 0.0f);
	// Body B's angle minus body A's angle at which the joint angle is 0.
	float32 referenceAngle = 0.0f;
	bool enableLimit = false;
	float32 lowerAngle = 0.0f;
	float32 upperAngle = 0.0f;
	bool enableMotor = false;
	// Target relative angular speed, radians per second.
	float32 motorSpeed = 0.0f;
	float32 maxMotorTorque = 0.0f;
};

class phRevoluteJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

	// Body B's angle relative to body A's, less the reference, wrapped into [-pi, pi].
	float32 GetJointAngle() const;
	float32 GetJointSpeed() const;

	bool IsLimitEnabled() const { return m_enableLimit; }
	void EnableLimit(bool flag);
	float32 GetLowerLimit() const { return m_lowerAngle; }
	float32 GetUpperLimit() const { return m_upperAngle; }
	void SetLimits(float32 lower, float32 upper);

	bool IsMotorEnabled() const { return m_enableMotor; }
	void EnableMotor(bool flag);
	void SetMotorSpeed(float32 speed);
	float32 GetMotorSpeed() const { return m_motorSpeed; }
	void SetMaxMotorTorque(float32 torque);
	float32 GetMaxMotorTorque() const { return m_maxMotorTorque; }
	// The accumulated motor impulse of the last step.
	float32 GetMotorTorque() const { return m_motorImpulse; }

	// The pin's place on each body, in that body's coordinates.
	phVec2 GetLocalAnchorA() const { return m_localAnchor1; }
	phVec2 GetLocalAnchorB() const { return m_localAnchor2; }
	void SetLocalAnchorA(const phVec2& anchor);
	void SetLocalAnchorB(const phVec2& anchor);

	// With this set the motor only drives towards its speed and never holds the joint back: its
	// impulse always has the sign of the motor speed (0 counting as positive), or is zero.
	bool m_noBrake;

protected:
	friend class phJoint;
	// The gear reads the anchors and reference angle of the joints it couples.
	friend class phGearJoint;

	explicit phRevoluteJoint(const phRevoluteJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	phVec2 m_localAnchor1;
	phVec2 m_localAnchor2;
	// Point (x, y) and limit (z) impulses.
	phVec3 m_impulse;
	float32 m_motorImpulse;

	// Effective mass of the point and limit constraints, and the bodies as the velocity iterations
	// see them.
	phMassSolver m_mass;
	phJointBodies m_bodies;
	// Effective mass of the motor and limit; 0 when neither body can turn.
	float32 m_motorMass;

	bool m_enableMotor;
	float32 m_maxMotorTorque;
	float32 m_motorSpeed;

	bool m_enableLimit;
	float32 m_referenceAngle;
	float32 m_lowerAngle;
	float32 m_upperAngle;
	phLimitState m_limitState;
};
