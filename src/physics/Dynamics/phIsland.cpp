/*
 * Solves one island for one step in a fixed order: dynamic bodies gain velocity from forces and
 * gravity, contacts are reordered, the velocities are copied into a stack array that the contact
 * solver and the joints share, the velocity and position iterations run, and the impulses go to
 * the listener before the sleep test. Every array comes from the island's stack allocator, so
 * allocations and frees must nest. The constructor takes four arrays and the destructor frees them
 * in reverse. The velocity array is taken after those four, and the contact solver allocates after
 * it, so the solver must be destroyed before the array is freed.
 */
#include "Dynamics/phIsland.h"

#include "Common/phStackAllocator.h"
#include "Common/phStepPhases.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/Contacts/phContactSolver.h"
#include "Dynamics/Joints/phJoint.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"
#include "Dynamics/phWorldCallbacks.h"

namespace
{
// The squared limits the sleep test compares against.
constexpr float32 ph_linearSleepToleranceSquared = ph_linearSleepTolerance * ph_linearSleepTolerance;
constexpr float32 ph_angularSleepToleranceSquared = ph_angularSleepTolerance * ph_angularSleepTolerance;
}

phIsland::phIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity,
	phStackAllocator* allocator, phContactListener* listener)
{
	m_bodyCapacity = bodyCapacity;
	m_contactCapacity = contactCapacity;
	m_jointCapacity = jointCapacity;
	m_bodyCount = 0;
	m_contactCount = 0;
	m_jointCount = 0;

	m_allocator = allocator;
	m_listener = listener;

	m_bodies = static_cast<phBody**>(m_allocator->Allocate(bodyCapacity * static_cast<int32>(sizeof(phBody*))));
	m_contacts = static_cast<phContact**>(m_allocator->Allocate(contactCapacity * static_cast<int32>(sizeof(phContact*))));
	m_joints = static_cast<phJoint**>(m_allocator->Allocate(jointCapacity * static_cast<int32>(sizeof(phJoint*))));
	m_contactBodies = static_cast<phContactBodies*>(
		m_allocator->Allocate(contactCapacity * static_cast<int32>(sizeof(phContactBodies))));
}

phIsland::~phIsland()
{
	// Last in, first out.
	m_allocator->Free(m_contactBodies);
	m_allocator->Free(m_joints);
	m_allocator->Free(m_contacts);
	m_allocator->Free(m_bodies);
}

void phIsland::Add(phBody* body)
{
	phAssert(m_bodyCount < m_bodyCapacity);
	// The island index is the body's slot in the velocity array, because TakeVelocities fills slot
	// i from m_bodies[i].
	body->m_islandIndex = m_bodyCount;
	m_bodies[m_bodyCount++] = body;
}

void phIsland::Add(phContact* contact, phBody* bodyA, phBody* bodyB)
{
	phAssert(m_contactCount < m_contactCapacity);
	// m_contactBodies stays parallel to m_contacts; OrderContacts swaps both arrays together to
	// keep them matched.
	m_contactBodies[m_contactCount] = { bodyA, bodyB };
	m_contacts[m_contactCount++] = contact;
}

void phIsland::Solve(const phTimeStep& step, const phVec2& gravity, bool allowSleep)
{
	IntegrateVelocities(step.dt, gravity);
	phPhaseLap(e_phaseIntegration);
	OrderContacts();

	phSolverVelocity* velocities = TakeVelocities();
	{
		// The contact solver reads the contacts in the order OrderContacts left them and addresses
		// velocities by the bodies' island indices; dtRatio is passed to it for scaling the stored
		// impulses.
		phContactSolver contactSolver(m_contacts, m_contactBodies, m_contactCount, m_bodies, velocities, m_bodyCount,
			m_allocator, step.dtRatio);
		SolveVelocities(step, contactSolver, velocities);
		IntegratePositions(step.dt);
		phPhaseLap(e_phaseIntegration);
		SolvePositions(step, contactSolver);
		phPhaseLap(e_phasePositionIterations);
		Report(contactSolver);
	}
	// After the contact solver, which took its constraints from the stack later.
	m_allocator->Free(velocities);
	phPhaseLap(e_phaseOther);

	if (allowSleep)
	{
		UpdateSleep(step.dt);
	}
	phPhaseLap(e_phaseSleep);
}

void phIsland::IntegrateVelocities(float32 dt, const phVec2& gravity)
{
	// Forces, gravity and damping into the velocities of the dynamic bodies.
	for (int32 i = 0; i < m_bodyCount; ++i)
	{
		phBody* b = m_bodies[i];

		// Kinematic and static bodies keep the velocity they already have; only dynamic bodies
		// take forces, gravity and damping.
		if (b->GetType() != ph_dynamicBody)
		{
			continue;
		}

		b->m_linearVelocity += dt * (b->m_invMass * b->m_force);
		if (b->m_gravityEffected)
		{
			b->m_linearVelocity += dt * gravity;
		}
		b->m_angularVelocity += dt * b->m_invI * b->m_torque;

		// The clamp stops a body rather than reversing it when dt times damping exceeds 1. For
		// example, dt = 1/60 with damping 120 gives 1 - 2 = -1, which clamps to 0.
		b->m_linearVelocity *= phClamp(1.0f - dt * b->m_linearDamping, 0.0f, 1.0f);
		b->m_angularVelocity *= phClamp(1.0f - dt * b->m_angularDamping, 0.0f, 1.0f);
	}
}

void phIsland::OrderContacts()
{
	// Contacts between two moving bodies go first, so the ones against static bodies are solved
	// last and have the final say.
	int32 i1 = -1;
	// i1 is the last slot of the front block of contacts without a static body. For example, [S,
	// N, S, N] becomes [N, S, S, N] at i2 = 1 and [N, N, S, S] at i2 = 3. The order within the
	// static block is not preserved.
	for (int32 i2 = 0; i2 < m_contactCount; ++i2)
	{
		const phContactBodies& bodies = m_contactBodies[i2];
		bool nonStatic = bodies.bodyA->GetType() != ph_staticBody && bodies.bodyB->GetType() != ph_staticBody;
		if (nonStatic)
		{
			++i1;
			phSwap(m_contacts[i1], m_contacts[i2]);
			phSwap(m_contactBodies[i1], m_contactBodies[i2]);
		}
	}
}

phSolverVelocity* phIsland::TakeVelocities()
{
	// The velocity constraints work on a compact copy of the bodies' velocities, followed by the
	// contact solver's own slots for bodies without mass.
	const int32 velocityCount = m_bodyCount + phContactSolver::GetExtraVelocityCount(m_contactBodies, m_contactCount);
	phSolverVelocity* velocities = static_cast<phSolverVelocity*>(
		m_allocator->Allocate(velocityCount * static_cast<int32>(sizeof(phSolverVelocity))));
	// Only the first m_bodyCount slots are filled here; the extra slots counted above are left to
	// the contact solver.
	for (int32 i = 0; i < m_bodyCount; ++i)
	{
		velocities[i].v = m_bodies[i]->m_linearVelocity;
		velocities[i].w = m_bodies[i]->m_angularVelocity;
		velocities[i].unused = 0.0f;
	}
	return velocities;
}

void phIsland::SolveVelocities(const phTimeStep& step, phContactSolver& contactSolver, phSolverVelocity* velocities)
{
	// Warm starting and joint setup both run before any iteration, so the first iteration starts
	// from the stored impulses.
	contactSolver.WarmStart();
	for (int32 i = 0; i < m_jointCount; ++i)
	{
		m_joints[i]->InitVelocityConstraints(step, velocities);
	}
	phPhaseLap(e_phaseSolverSetup);

	for (int32 i = 0; i < step.velocityIterations; ++i)
	{
		for (int32 j = 0; j < m_jointCount; ++j)
		{
			m_joints[j]->SolveVelocityConstraints(step, velocities);
		}
		contactSolver.SolveVelocityConstraints();
	}

	contactSolver.StoreImpulses();
	contactSolver.MergeVelocities();

	// Copying back comes after MergeVelocities, so the bodies receive the velocities as the
	// contact solver finally leaves them.
	for (int32 i = 0; i < m_bodyCount; ++i)
	{
		m_bodies[i]->m_linearVelocity = velocities[i].v;
		m_bodies[i]->m_angularVelocity = velocities[i].w;
	}
	phPhaseLap(e_phaseVelocityIterations);
}

void phIsland::IntegratePositions(float32 dt)
{
	// Integrate positions, with the speed limits applied to the stored velocities.
	for (int32 i = 0; i < m_bodyCount; ++i)
	{
		phBody* b = m_bodies[i];

		if (b->GetType() == ph_staticBody)
		{
			continue;
		}

		phVec2 translation = dt * b->m_linearVelocity;
		// The limit scales the stored velocity itself, which carries over to later steps. For
		// example, a translation of twice ph_maxTranslation gives a ratio of 0.5 and halves the
		// velocity.
		if (phDot(translation, translation) > ph_maxTranslationSquared)
		{
			float32 ratio = ph_maxTranslation / translation.Length();
			b->m_linearVelocity *= ratio;
		}

		float32 rotation = dt * b->m_angularVelocity;
		if (rotation * rotation > ph_maxRotationSquared)
		{
			float32 ratio = ph_maxRotation / phAbs(rotation);
			b->m_angularVelocity *= ratio;
		}

		// c0 and a0 keep the pose at the start of the step, so the sweep spans both ends of the
		// step.
		b->m_sweep.c0 = b->m_sweep.c;
		b->m_sweep.a0 = b->m_sweep.a;

		b->m_sweep.c += dt * b->m_linearVelocity;
		b->m_sweep.a += dt * b->m_angularVelocity;

		// The transform is recomputed from the new sweep; the fixtures' proxies are moved later by
		// the world.
		b->SynchronizeTransform();
	}
}

void phIsland::SolvePositions(const phTimeStep& step, phContactSolver& contactSolver)
{
	// The contacts correct a compact copy of the bodies' positions; the joints work on the bodies
	// themselves, so around them the copy is handed back and taken again.
	const bool hasContacts = m_contactCount > 0;
	if (hasContacts)
	{
		contactSolver.LoadPositions();
	}
	for (int32 i = 0; i < step.positionIterations; ++i)
	{
		// Each flag starts true, so a part with nothing to solve never holds the loop open. An
		// island with neither contacts nor joints leaves after the first iteration.
		bool contactsOkay = true;
		if (hasContacts)
		{
			// The same Baumgarte factor is used for contacts and joints.
			contactsOkay = contactSolver.SolvePositionConstraints(ph_contactBaumgarte);
		}

		bool jointsOkay = true;
		if (m_jointCount > 0)
		{
			if (hasContacts)
			{
				contactSolver.StorePositions();
			}
			for (int32 j = 0; j < m_jointCount; ++j)
			{
				bool jointOkay = m_joints[j]->SolvePositionConstraints(ph_contactBaumgarte);
				jointsOkay = jointsOkay && jointOkay;
			}
			if (hasContacts)
			{
				contactSolver.LoadPositions();
			}
		}

		if (contactsOkay && jointsOkay)
		{
			break;
		}
	}
	// With joints the bodies already hold the latest positions.
	if (hasContacts && m_jointCount == 0)
	{
		contactSolver.StorePositions();
	}
}

void phIsland::UpdateSleep(float32 dt)
{
	// The island sleeps as a whole once its least rested moving body has rested long enough.
	float32 minSleepTime = ph_maxFloat;

	for (int32 i = 0; i < m_bodyCount; ++i)
	{
		phBody* b = m_bodies[i];
		if (b->GetType() == ph_staticBody)
		{
			continue;
		}

		// Only static bodies are skipped, so a moving kinematic body also keeps the island awake.
		// A body without the auto-sleep flag, or one above either tolerance, resets the island
		// minimum to 0.
		if ((b->m_flags & phBody::e_autoSleepFlag) == 0 ||
			b->m_angularVelocity * b->m_angularVelocity > ph_angularSleepToleranceSquared ||
			phDot(b->m_linearVelocity, b->m_linearVelocity) > ph_linearSleepToleranceSquared)
		{
			b->m_sleepTime = 0.0f;
			minSleepTime = 0.0f;
		}
		else
		{
			b->m_sleepTime += dt;
			minSleepTime = phMin(minSleepTime, b->m_sleepTime);
		}
	}

	// ph_timeToSleep is compared against the smallest accumulated rest time, so one restless body
	// keeps every body of the island awake.
	if (minSleepTime >= ph_timeToSleep)
	{
		for (int32 i = 0; i < m_bodyCount; ++i)
		{
			// Every body in the island is put to sleep, static ones included.
			m_bodies[i]->SetAwake(false);
		}
	}
}

void phIsland::Report(const phContactSolver& solver)
{
	// The default listener does nothing with the impulses.
	if (m_listener == nullptr || m_listener == &ph_defaultListener)
	{
		return;
	}

	for (int32 i = 0; i < m_contactCount; ++i)
	{
		phContact* c = m_contacts[i];
		// Only the first pointCount entries come from the solver; the loop below zeroes the
		// remaining slots up to ph_maxManifoldPoints, so the listener never reads uninitialised
		// impulses.
		const int32 pointCount = solver.GetPointCount(i);

		phContactImpulse impulse;
		for (int32 j = 0; j < pointCount; ++j)
		{
			impulse.normalImpulses[j] = solver.GetNormalImpulse(i, j);
			impulse.tangentImpulses[j] = solver.GetTangentImpulse(i, j);
		}
		for (int32 j = pointCount; j < ph_maxManifoldPoints; ++j)
		{
			impulse.normalImpulses[j] = 0.0f;
			impulse.tangentImpulses[j] = 0.0f;
		}

		m_listener->PostSolve(c, &impulse);
	}
}
