#pragma once

#include "Common/phBlockAllocator.h"
#include "Common/phMath.h"
#include "Common/phStackAllocator.h"
#include "Dynamics/phContactManager.h"
#include "Dynamics/phTimeStep.h"
#include "Dynamics/phWorldCallbacks.h"

class phBody;
class phJoint;
class phContact;
class phIsland;
struct phBodyDef;
struct phJointDef;

// The root of the engine: owns every body, fixture, shape, joint and contact, the contact manager
// with its workers, and steps the simulation.
//
// While a step runs the world is locked: bodies, fixtures and joints are neither created nor
// destroyed (creation returns null, destruction does nothing).
class phWorld
{
public:
	typedef void (*phPreSolveCallback)(void* userData);

	// Starts the contact workers, or none when useWorkers is false (the update then runs on the
	// stepping thread with the same results).
	phWorld(const phVec2& gravity, bool allowSleep, bool useWorkers = true);

	// Stops and joins the workers and frees all memory at once; nobody is notified.
	~phWorld();

	phWorld(const phWorld&) = delete;
	phWorld& operator=(const phWorld&) = delete;

	// Null while locked.
	phBody* CreateBody(const phBodyDef* def);

	// Destroys the body's joints, contacts and fixtures with it. Nothing while locked.
	void DestroyBody(phBody* body);

	// Null while locked or for a joint kind the factory does not make.
	phJoint* CreateJoint(const phJointDef* def);

	// Wakes both bodies, and destroys the gears that couple the joint first. Nothing while locked.
	void DestroyJoint(phJoint* joint);

	// One time step: contact update, pre-solve hook, island solve, force clearing.
	void Step(float32 dt, int32 velocityIterations, int32 positionIterations);

	// Reports every fixture whose fat broad-phase box overlaps the box.
	void QueryAABB(phQueryCallback* callback, const phAABB& aabb) const;

	// Reports the fixtures the segment from p1 to p2 hits, as the callback steers.
	void RayCast(phRayCastCallback* callback, const phVec2& p1, const phVec2& p2) const;

	phBody* GetBodyList() { return m_bodyList; }
	const phBody* GetBodyList() const { return m_bodyList; }
	phJoint* GetJointList() { return m_jointList; }
	const phJoint* GetJointList() const { return m_jointList; }
	phContact* GetContactList() { return m_contactManager.m_contactList; }
	const phContact* GetContactList() const { return m_contactManager.m_contactList; }

	int32 GetBodyCount() const { return m_bodyCount; }
	int32 GetJointCount() const { return m_jointCount; }
	int32 GetContactCount() const { return m_contactManager.m_contactCount; }
	int32 GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }
	int32 GetWorkerCount() const { return m_contactManager.GetWorkerCount(); }
	// How many contacts a contact update must be expected to update before the workers take it
	// instead of the stepping thread (0: every update goes to the workers).
	void SetMinWorkerContacts(int32 contacts) { m_contactManager.m_minWorkerContacts = contacts; }

	// Decides which fixture pairs get a contact; null restores the collide rule alone. The filter
	// must outlive the world and be safe to call from the contact workers.
	void SetContactFilter(phContactFilter* filter);

	void SetGravity(const phVec2& gravity) { m_gravity = gravity; }
	phVec2 GetGravity() const { return m_gravity; }

	bool IsLocked() const { return (m_flags & e_locked) != 0; }

	// Called once per step after the contact update and before the solve, with the world locked.
	phPreSolveCallback m_preSolveCallback;
	void* m_preSolveUserData;

	phVec2 m_gravity;

	// Stored only: the step has no continuous-collision pass.
	bool m_continuousPhysics;

	// Categories whose pairs make solid contacts.
	uint32 m_physicalBits;
	// Removed from both directions of the collide rule when two fixtures share a non-zero group
	// index, or a non-zero second group index.
	uint32 m_filterGroupExcludeBits;
	uint32 m_filterGroupExcludeBits2;
	// Stored for the owner; the engine does not read it.
	uint32 m_filterGroupIncludeBits;

private:
	friend class phBody;
	friend class phFixture;
	friend class phContactManager;

	enum
	{
		e_newFixture = 0x0001,
		e_locked = 0x0002,
		e_clearForces = 0x0004,
	};

	void DestroyGearsOf(phJoint* joint);

	// Builds and solves every island of awake bodies, then moves the solved bodies' proxies.
	void Solve(const phTimeStep& step);

	// The phases of Solve.
	static bool IsIslandSeed(const phBody* body);
	// Collects the seed's island, waking every body in it; the stack holds stackSize bodies.
	void BuildIsland(phBody* seed, phIsland& island, phBody** stack, int32 stackSize);
	static void ClearIslandFlags(phIsland& island);
	void SynchronizeSolvedFixtures();

	phBlockAllocator m_blockAllocator;
	phStackAllocator m_stackAllocator;

	int32 m_flags;

	phContactManager m_contactManager;

	phBody* m_bodyList;
	phJoint* m_jointList;

	int32 m_bodyCount;
	int32 m_jointCount;

	bool m_allowSleep;

	// 1 / dt of the last step with dt > 0.
	float32 m_inv_dt0;

	bool m_warmStarting;
};
