/*
 * Holds a rigid body's pose, velocities, mass and its lists of fixtures, joints and contacts, and
 * keeps them consistent when any of them changes. Mass and centre come from the fixtures through
 * ResetMassData, or from a caller through SetMassData. Both move the sweep centre and adjust the
 * linear velocity through ShiftCenterVelocity. Creating or destroying fixtures, setting mass data
 * and setting the transform do nothing while the world is locked. Force, torque and impulse calls
 * act only on dynamic bodies and wake them first.
 */
#include "Dynamics/phBody.h"

#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/Joints/phJoint.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phWorld.h"

#include <atomic>
#include <new>

// Bodies and fixtures are carved from the world's block allocator, which serves sizes up to
// ph_maxBlockSize.
static_assert(sizeof(phBody) <= ph_maxBlockSize);
static_assert(sizeof(phFixture) <= ph_maxBlockSize);

namespace
{
// Creation numbers of bodies, shared by every world of the process.
std::atomic<int32> s_bodySerial{0};
}

phBody::phBody(const phBodyDef* def, phWorld* world)
{
	// Relaxed ordering is enough because the counter only has to give each body a distinct number,
	// even across threads.
	m_serial = s_bodySerial.fetch_add(1, std::memory_order_relaxed);
	m_gravityEffected = true;

	m_flags = 0;
	if (def->bullet)
	{
		m_flags |= e_bulletFlag;
	}
	if (def->fixedRotation)
	{
		m_flags |= e_fixedRotationFlag;
	}
	if (def->allowSleep)
	{
		m_flags |= e_autoSleepFlag;
	}
	if (def->awake)
	{
		m_flags |= e_awakeFlag;
	}
	if (def->active)
	{
		m_flags |= e_activeFlag;
	}

	m_world = world;

	m_xf.position = def->position;
	m_xf.R.Set(def->angle);

	m_sweep.localCenter.SetZero();
	m_sweep.a0 = m_sweep.a = def->angle;
	// With a zero local centre, the sweep centre equals the body position until mass data is set.
	m_sweep.c0 = m_sweep.c = phMul(m_xf, m_sweep.localCenter);

	m_jointList = nullptr;
	m_contactList = nullptr;
	m_prev = nullptr;
	m_next = nullptr;

	m_linearVelocity = def->linearVelocity;
	m_angularVelocity = def->angularVelocity;

	m_linearDamping = def->linearDamping;
	m_angularDamping = def->angularDamping;

	m_force.SetZero();
	m_torque = 0.0f;

	m_sleepTime = 0.0f;
	m_islandIndex = 0;

	m_type = def->type;

	if (m_type == ph_dynamicBody)
	{
		// A dynamic body starts with unit mass and no rotational inertia until its mass is
		// computed from fixtures.
		m_mass = 1.0f;
		m_invMass = 1.0f;
	}
	else
	{
		m_mass = 0.0f;
		m_invMass = 0.0f;
	}

	m_I = 0.0f;
	m_invI = 0.0f;

	m_userData = def->userData;

	m_fixtureList = nullptr;
	m_fixtureCount = 0;
}

void phBody::SetType(phBodyType type)
{
	// Setting the same type returns early, skipping the wake and the contact refiltering.
	if (m_type == type)
	{
		return;
	}

	m_type = type;

	ResetMassData();

	if (m_type == ph_staticBody)
	{
		m_linearVelocity.SetZero();
		m_angularVelocity = 0.0f;
	}

	SetAwake(true);

	m_force.SetZero();
	m_torque = 0.0f;

	// Whether two bodies collide depends on their types, so every contact is flagged for filtering
	// again.
	for (phContactEdge* ce = m_contactList; ce != nullptr; ce = ce->next)
	{
		ce->contact->FlagForFiltering();
	}
}

phFixture* phBody::CreateFixture(const phFixtureDef* def)
{
	if (m_world->IsLocked())
	{
		return nullptr;
	}

	phBlockAllocator* allocator = &m_world->m_blockAllocator;

	void* memory = allocator->Allocate(sizeof(phFixture));
	// Placement new into block memory; DestroyFixture undoes it with an explicit destructor call
	// followed by Free.
	phFixture* fixture = new (memory) phFixture;
	fixture->Create(allocator, this, def);

	if (m_flags & e_activeFlag)
	{
		// Only active bodies have broad-phase proxies.
		fixture->CreateProxy(&m_world->m_contactManager.m_broadPhase, m_xf);
	}

	fixture->m_next = m_fixtureList;
	m_fixtureList = fixture;
	++m_fixtureCount;

	fixture->m_body = this;

	// A zero-density fixture adds no mass, so the recompute is skipped.
	if (fixture->m_density > 0.0f)
	{
		ResetMassData();
	}

	// The next step looks for the new fixture's contacts.
	m_world->m_flags |= phWorld::e_newFixture;

	return fixture;
}

void phBody::DestroyFixture(phFixture* fixture)
{
	if (m_world->IsLocked())
	{
		return;
	}

	// A fixture of another body is a caller error; leave both bodies untouched.
	if (fixture == nullptr || fixture->m_body != this)
	{
		return;
	}

	// Walking a pointer to the link lets the head and inner nodes be unlinked the same way.
	phFixture** node = &m_fixtureList;
	bool found = false;
	while (*node != nullptr)
	{
		if (*node == fixture)
		{
			*node = fixture->m_next;
			found = true;
			break;
		}
		node = &(*node)->m_next;
	}
	phAssert(found);

	phContactEdge* edge = m_contactList;
	while (edge != nullptr)
	{
		phContact* c = edge->contact;
		// Advance before destroying, since Destroy unlinks this edge.
		edge = edge->next;

		if (fixture == c->GetFixtureA() || fixture == c->GetFixtureB())
		{
			// This unlinks the edge from the body's list.
			m_world->m_contactManager.Destroy(c);
		}
	}

	phBlockAllocator* allocator = &m_world->m_blockAllocator;

	if (m_flags & e_activeFlag)
	{
		fixture->DestroyProxy(&m_world->m_contactManager.m_broadPhase);
	}

	// Density is read before the fixture is destroyed because it decides the mass update
	// afterwards.
	const float32 density = fixture->m_density;

	fixture->Destroy(allocator);
	fixture->m_body = nullptr;
	fixture->m_next = nullptr;
	fixture->~phFixture();
	allocator->Free(fixture, sizeof(phFixture));

	--m_fixtureCount;

	if (density != 0.0f)
	{
		ResetMassData();
	}
}

void phBody::ShiftCenterVelocity(const phVec2& oldCenter)
{
	// Keeps the world velocity of the body's material points unchanged when the centre of mass
	// moves: the new centre moves at the old centre's velocity plus the rotational part over the
	// shift.
	m_linearVelocity += phCross(m_angularVelocity, m_sweep.c - oldCenter);
}

void phBody::ResetMassData()
{
	m_mass = 0.0f;
	m_invMass = 0.0f;
	m_I = 0.0f;
	m_invI = 0.0f;
	m_sweep.localCenter.SetZero();

	if (m_type == ph_staticBody || m_type == ph_kinematicBody)
	{
		// Static and kinematic bodies have zero mass and inertia, with the centre at the body
		// origin.
		m_sweep.c0 = m_sweep.c = m_xf.position;
		return;
	}

	phVec2 center = phVec2_zero;
	for (phFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
	{
		if (f->m_density == 0.0f)
		{
			continue;
		}

		phMassData massData;
		f->GetMassData(&massData);
		m_mass += massData.mass;
		// The centre is accumulated mass-weighted; example: mass 2 at (0, 0) and mass 2 at (2, 0)
		// give a total of 4 and, after the divide, a centre of (1, 0).
		center += massData.mass * massData.center;
		m_I += massData.I;
	}

	if (m_mass > 0.0f)
	{
		m_invMass = 1.0f / m_mass;
		center *= m_invMass;
	}
	else
	{
		// A dynamic body always has positive mass.
		m_mass = 1.0f;
		m_invMass = 1.0f;
	}

	// m_I is summed about the body origin, and the parallel-axis shift moves it to the centre of
	// mass; fixed rotation forces zero inertia.
	if (m_I > 0.0f && (m_flags & e_fixedRotationFlag) == 0)
	{
		// Inertia about the centre of mass.
		m_I -= m_mass * phDot(center, center);
		m_invI = 1.0f / m_I;
	}
	else
	{
		m_I = 0.0f;
		m_invI = 0.0f;
	}

	phVec2 oldCenter = m_sweep.c;
	m_sweep.localCenter = center;
	m_sweep.c0 = m_sweep.c = phMul(m_xf, m_sweep.localCenter);

	ShiftCenterVelocity(oldCenter);
}

void phBody::GetMassData(phMassData* data) const
{
	data->mass = m_mass;
	// The reported inertia is about the body origin, the form SetMassData expects, so passing it
	// back restores the same values.
	data->I = m_I + m_mass * phDot(m_sweep.localCenter, m_sweep.localCenter);
	data->center = m_sweep.localCenter;
}

void phBody::SetMassData(const phMassData* massData)
{
	if (m_world->IsLocked())
	{
		return;
	}

	if (m_type != ph_dynamicBody)
	{
		return;
	}

	m_invMass = 0.0f;
	m_I = 0.0f;
	m_invI = 0.0f;

	m_mass = massData->mass;
	// A non-positive mass falls back to 1, as in ResetMassData.
	if (m_mass <= 0.0f)
	{
		m_mass = 1.0f;
	}
	m_invMass = 1.0f / m_mass;

	if (massData->I > 0.0f && (m_flags & e_fixedRotationFlag) == 0)
	{
		m_I = massData->I - m_mass * phDot(massData->center, massData->center);
		// An inertia that does not exceed the shift to the centre would give a body that turns
		// without resistance or the wrong way; it cannot rotate instead.
		if (m_I > 0.0f)
		{
			m_invI = 1.0f / m_I;
		}
		else
		{
			m_I = 0.0f;
		}
	}

	phVec2 oldCenter = m_sweep.c;
	m_sweep.localCenter = massData->center;
	m_sweep.c0 = m_sweep.c = phMul(m_xf, m_sweep.localCenter);

	ShiftCenterVelocity(oldCenter);
}

bool phBody::ShouldCollide(const phBody* other) const
{
	// Two bodies of which neither is dynamic never collide.
	if (m_type != ph_dynamicBody && other->m_type != ph_dynamicBody)
	{
		return false;
	}

	for (const phJointEdge* jn = m_jointList; jn != nullptr; jn = jn->next)
	{
		// Only this body's joint list is scanned; any joint to other with collideConnected false
		// blocks the pair.
		if (jn->other == other && !jn->joint->m_collideConnected)
		{
			return false;
		}
	}

	return true;
}

void phBody::SetTransform(const phVec2& position, float32 angle)
{
	if (m_world->IsLocked())
	{
		return;
	}

	m_xf.R.Set(angle);
	m_xf.position = position;

	// Both ends of the sweep take the new pose, so the body is not swept through the move.
	m_sweep.c0 = m_sweep.c = phMul(m_xf, m_sweep.localCenter);
	m_sweep.a0 = m_sweep.a = angle;

	phBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
	for (phFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
	{
		// Passing the same transform twice gives each fixture bounds around the new pose only.
		f->Synchronize(broadPhase, m_xf, m_xf);
	}

	// Contacts for the new placement are looked for right away.
	m_world->m_contactManager.FindNewContacts();
}

void phBody::SynchronizeFixtures()
{
	phTransform xf1;
	xf1.R.Set(m_sweep.a0);
	// The start transform is rebuilt from the sweep start: its origin is c0 minus the rotated
	// local centre.
	xf1.position = m_sweep.c0 - phMul(xf1.R, m_sweep.localCenter);

	phBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
	for (phFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
	{
		// Each fixture gets bounds covering both the step's start pose and the current m_xf.
		f->Synchronize(broadPhase, xf1, m_xf);
	}
}

void phBody::SetAwake(bool flag)
{
	if (flag)
	{
		// Waking a body that is already awake leaves its sleep timer alone.
		if ((m_flags & e_awakeFlag) == 0)
		{
			m_flags |= e_awakeFlag;
			m_sleepTime = 0.0f;
		}
	}
	else
	{
		m_flags &= ~e_awakeFlag;
		m_sleepTime = 0.0f;
		// A sleeping body keeps no motion and no pending force or torque.
		m_linearVelocity.SetZero();
		m_angularVelocity = 0.0f;
		m_force.SetZero();
		m_torque = 0.0f;
	}
}

void phBody::SetLinearVelocity(const phVec2& v)
{
	if (m_type == ph_staticBody)
	{
		return;
	}

	// Only a nonzero velocity wakes the body; setting zero leaves a sleeping body asleep.
	if (phDot(v, v) > 0.0f)
	{
		SetAwake(true);
	}

	m_linearVelocity = v;
}

void phBody::SetAngularVelocity(float32 omega)
{
	if (m_type == ph_staticBody)
	{
		return;
	}

	if (omega * omega > 0.0f)
	{
		SetAwake(true);
	}

	m_angularVelocity = omega;
}

void phBody::ApplyForce(const phVec2& force, const phVec2& point)
{
	if (m_type != ph_dynamicBody)
	{
		return;
	}

	if (!IsAwake())
	{
		SetAwake(true);
	}

	m_force += force;
	// Torque is taken about the world centre of mass, so a force through the centre adds none.
	m_torque += phCross(point - m_sweep.c, force);
}

void phBody::ApplyTorque(float32 torque)
{
	if (m_type != ph_dynamicBody)
	{
		return;
	}

	if (!IsAwake())
	{
		SetAwake(true);
	}

	m_torque += torque;
}

void phBody::ApplyLinearImpulse(const phVec2& impulse, const phVec2& point)
{
	if (m_type != ph_dynamicBody)
	{
		return;
	}

	if (!IsAwake())
	{
		SetAwake(true);
	}

	m_linearVelocity += m_invMass * impulse;
	// The impulse changes velocity at once, whereas forces here only accumulate; a fixed-rotation
	// body has m_invI 0 and gains no spin.
	m_angularVelocity += m_invI * phCross(point - m_sweep.c, impulse);
}
