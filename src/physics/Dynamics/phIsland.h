#pragma once

#include "Common/phMath.h"

class phBody;
class phContact;
class phJoint;
class phStackAllocator;
class phContactListener;
class phContactSolver;
struct phContactBodies;
struct phTimeStep;
struct phSolverVelocity;

// A group of bodies joined by physical touching contacts and joints, solved together for one step
// and put to sleep together.
class phIsland
{
public:
	// Takes the body, contact and joint arrays from the stack allocator, in that order.
	phIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity,
		phStackAllocator* allocator, phContactListener* listener);
	~phIsland();

	phIsland(const phIsland&) = delete;
	phIsland& operator=(const phIsland&) = delete;

	void Clear()
	{
		m_bodyCount = 0;
		m_contactCount = 0;
		m_jointCount = 0;
	}

	// Integrates velocities, solves the constraints, integrates positions, corrects them, reports
	// the impulses and lets the island fall asleep when it has rested long enough.
	void Solve(const phTimeStep& step, const phVec2& gravity, bool allowSleep);

	void Add(phBody* body);

	// A contact, with its bodies A and B.
	void Add(phContact* contact, phBody* bodyA, phBody* bodyB);

	void Add(phJoint* joint)
	{
		phAssert(m_jointCount < m_jointCapacity);
		m_joints[m_jointCount++] = joint;
	}

	// Hands each contact's impulses to the listener.
	void Report(const phContactSolver& solver);

	// The phases of Solve, in order.
	void IntegrateVelocities(float32 dt, const phVec2& gravity);
	void OrderContacts();
	// The island bodies' velocities as the solvers work on them, from the stack allocator.
	phSolverVelocity* TakeVelocities();
	// Warm start, the velocity iterations of joints and contacts, and the results back to the bodies.
	void SolveVelocities(const phTimeStep& step, phContactSolver& contactSolver, phSolverVelocity* velocities);
	void IntegratePositions(float32 dt);
	// Position iterations until every contact and joint is within tolerance.
	void SolvePositions(const phTimeStep& step, phContactSolver& contactSolver);
	void UpdateSleep(float32 dt);

	phStackAllocator* m_allocator;
	phContactListener* m_listener;

	phBody** m_bodies;
	phContact** m_contacts;
	phJoint** m_joints;
	// The bodies of each contact, in the contacts' order.
	phContactBodies* m_contactBodies;

	int32 m_bodyCount;
	int32 m_jointCount;
	int32 m_contactCount;

	int32 m_bodyCapacity;
	int32 m_contactCapacity;
	int32 m_jointCapacity;
};
