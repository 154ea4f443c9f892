#pragma once

#include "Dynamics/Joints/phJoint.h"

class phRevoluteJoint;
class phPrismaticJoint;

// One constraint row on two bodies: linear and angular weights for each.
struct phJacobian
{
	void SetZero()
	{
		linearA.SetZero();
		angularA = 0.0f;
		linearB.SetZero();
		angularB = 0.0f;
	}

	void Set(const phVec2& x1, float32 a1, const phVec2& x2, float32 a2)
	{
		linearA = x1;
		angularA = a1;
		linearB = x2;
		angularB = a2;
	}

	// The row times the bodies' velocities.
	float32 Compute(const phVec2& x1, float32 a1, const phVec2& x2, float32 a2) const
	{
		return phDot(linearA, x1) + angularA * a1 + phDot(linearB, x2) + angularB * a2;
	}

	phVec2 linearA;
	float32 angularA;
	phVec2 linearB;
	float32 angularB;
};

// Couples two revolute or prismatic joints, each hanging its moving body (body B) on a ground
// (body A): coordinate1 + ratio * coordinate2 is held at its starting value, where a revolute's
// coordinate is its angle and a prismatic's its translation. Destroying either given joint (or a
// body of one) destroys the gear with it.
struct phGearJointDef : public phJointDef
{
	phGearJointDef() { type = e_gearJoint; }

	// Each a revolute or a prismatic joint.
	phJoint* joint1 = nullptr;
	phJoint* joint2 = nullptr;
	float32 ratio = 1.0f;
};

class phGearJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;
	phVec2 GetReactionForce(float32 inv_dt) const override;
	float32 GetReactionTorque(float32 inv_dt) const override;

	void SetRatio(float32 ratio) { m_ratio = ratio; }

	// Whether the gear couples the joint.
	bool Couples(const phJoint* joint) const;
	float32 GetRatio() const { return m_ratio; }

protected:
	friend class phJoint;

	// Whether the definition names two joints the gear can couple.
	static bool IsValidDef(const phGearJointDef* def);

	// The definition must pass IsValidDef.
	explicit phGearJoint(const phGearJointDef* def);

	void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) override;
	bool SolvePositionConstraints(float32 baumgarte) override;

	// A revolute joint's relative angle less its reference, over any number of turns.
	static float32 GetRevoluteAngle(const phRevoluteJoint* joint);

	// The coordinate of the first and the second given joint.
	float32 GetCoordinate1() const;
	float32 GetCoordinate2() const;

	phBody* m_ground1;
	phBody* m_ground2;

	// Exactly one of each pair is set.
	phRevoluteJoint* m_revolute1;
	phPrismaticJoint* m_prismatic1;
	phRevoluteJoint* m_revolute2;
	phPrismaticJoint* m_prismatic2;

	// The given joints' anchors on the grounds and on the moving bodies.
	phVec2 m_groundAnchor1;
	phVec2 m_groundAnchor2;
	phVec2 m_localAnchor1;
	phVec2 m_localAnchor2;

	phJacobian m_J;

	// coordinate1 + ratio * coordinate2 at creation.
	float32 m_constant;
	float32 m_ratio;

	// Effective mass of the row; 0 when neither body can move along it.
	float32 m_mass;
	float32 m_impulse;
};
