#pragma once

#include "Common/phMath.h"
#include "Dynamics/Joints/phJointSolve.h"

class phBody;
class phJoint;
class phBlockAllocator;
struct phTimeStep;
struct phSolverVelocity;

enum phJointType
{
	e_unknownJoint = 0,
	e_revoluteJoint = 1,
	e_prismaticJoint = 2,
	e_distanceJoint = 3,
	e_pulleyJoint = 4,
	e_mouseJoint = 5,
	e_gearJoint = 6,
	e_lineJoint = 7,
	e_weldJoint = 8,
	e_frictionJoint = 9,
};

enum phLimitState
{
	e_inactiveLimit = 0,
	e_atLowerLimit = 1,
	e_atUpperLimit = 2,
	e_equalLimits = 3,
};

// A node of a body's joint list; each joint has one in each of its bodies' lists.
struct phJointEdge
{
	// The body at the other end.
	phBody* other;
	phJoint* joint;
	phJointEdge* prev;
	phJointEdge* next;
};

// The fields every joint definition starts with.
struct phJointDef
{
	phJointType type = e_unknownJoint;
	void* userData = nullptr;
	phBody* bodyA = nullptr;
	phBody* bodyB = nullptr;
	// Whether the two bodies' fixtures may still collide with each other.
	bool collideConnected = false;
};

// Wraps an angle into [-pi, pi]: below -pi it gains whole turns, then above pi it loses them,
// rounding to single precision after every step. An angle of many turns is first reduced with one
// exact remainder, so the loops stay short and end even where adding a turn no longer changes the
// float; a non-finite angle is returned as it is.
inline float32 phWrapAngle(float32 angle)
{
	const float32 pi = 3.1415927f;
	const float32 twoPi = 6.2831855f;

	if (!std::isfinite(angle))
	{
		return angle;
	}

	// Beyond a few dozen turns the loops below would run long, and far enough out adding a turn
	// no longer changes the float at all.
	const float32 manyTurns = 256.0f;
	if (phAbs(angle) > manyTurns)
	{
		angle = std::fmod(angle, twoPi);
	}

	while (angle < -pi)
	{
		angle += twoPi;
	}
	while (angle > pi)
	{
		angle -= twoPi;
	}
	return angle;
}

// A constraint between two bodies. Made and freed only through phWorld::CreateJoint and
// phWorld::DestroyJoint.
class phJoint
{
public:
	phJointType GetType() const { return m_type; }

	phBody* GetBodyA() { return m_bodyA; }
	const phBody* GetBodyA() const { return m_bodyA; }
	phBody* GetBodyB() { return m_bodyB; }
	const phBody* GetBodyB() const { return m_bodyB; }

	// The anchors in world coordinates.
	virtual phVec2 GetAnchorA() const = 0;
	virtual phVec2 GetAnchorB() const = 0;

	// The force and torque the joint applied to body B in the last step.
	virtual phVec2 GetReactionForce(float32 inv_dt) const = 0;
	virtual float32 GetReactionTorque(float32 inv_dt) const = 0;

	phJoint* GetNext() { return m_next; }
	const phJoint* GetNext() const { return m_next; }

	void* GetUserData() const { return m_userData; }
	void SetUserData(void* data) { m_userData = data; }

	bool GetCollideConnected() const { return m_collideConnected; }

	// Both bodies are active.
	bool IsActive() const;

protected:
	friend class phWorld;
	friend class phBody;
	friend class phIsland;

	// The kind the definition names, in a block of the allocator; null for an unknown kind, for a
	// gear that does not name two revolute or prismatic joints, or when the allocation fails.
	static phJoint* Create(const phJointDef* def, phBlockAllocator* allocator);
	static void Destroy(phJoint* joint, phBlockAllocator* allocator);

	// Fills the view of the two bodies the velocity iterations work with.
	void TakeBodies(phJointBodies& to, const phVec2& localAnchorA, const phVec2& localAnchorB) const;

	explicit phJoint(const phJointDef* def);
	virtual ~phJoint() {}

	// Both work on the island's velocities (see phSolverVelocity), indexed by island index.
	virtual void InitVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) = 0;
	virtual void SolveVelocityConstraints(const phTimeStep& step, phSolverVelocity* velocities) = 0;

	// One position iteration; true when the joint is within tolerance.
	virtual bool SolvePositionConstraints(float32 baumgarte) = 0;

	phJointType m_type;
	phJoint* m_prev;
	phJoint* m_next;
	phJointEdge m_edgeA;
	phJointEdge m_edgeB;
	phBody* m_bodyA;
	phBody* m_bodyB;

	bool m_islandFlag;
	bool m_collideConnected;

	void* m_userData;

	// Per-step copies of the bodies' mass data, for the kinds that cache them.
	phVec2 m_localCenterA, m_localCenterB;
	float32 m_invMassA, m_invIA;
	float32 m_invMassB, m_invIB;
};
