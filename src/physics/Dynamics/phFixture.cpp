/*
 * Joins a cloned shape to a body together with friction, restitution, filter and sensor data. The
 * fixture also keeps one broad-phase proxy whose box follows the body's motion. Point, ray and
 * mass queries are answered by the shape, using the body's current transform or the fixture's
 * density. Proxy id -1 means no proxy exists. CreateProxy and Synchronize come between Create and
 * Destroy, and DestroyProxy must run before Destroy.
 */
#include "Dynamics/phFixture.h"

#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"
#include "Collision/phBroadPhase.h"
#include "Common/phBlockAllocator.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phWorld.h"

phFixture::phFixture()
{
	m_userData = nullptr;
	m_body = nullptr;
	m_next = nullptr;
	m_proxyId = -1;
	m_shape = nullptr;
	m_density = 0.0f;
	m_friction = 0.0f;
	m_restitution = 0.0f;
	m_isSensor = false;
	m_aabb.lowerBound.SetZero();
	m_aabb.upperBound.SetZero();
}

void phFixture::Create(phBlockAllocator* allocator, phBody* body, const phFixtureDef* def)
{
	m_userData = def->userData;
	m_friction = def->friction;
	m_restitution = def->restitution;

	m_body = body;
	m_next = nullptr;

	m_filter = def->filter;

	m_isSensor = def->isSensor;

	// The clone lives in the block allocator, and Destroy frees it with a size that
	// phShapeBlockSize knows only for circles and polygons.
	m_shape = def->shape->Clone(allocator);

	m_density = def->density;
}

namespace
{
// The block size a shape was cloned into.
int32 phShapeBlockSize(const phShape* shape)
{
	switch (shape->GetType())
	{
	case phShape::e_circle:
		return static_cast<int32>(sizeof(phCircleShape));
	case phShape::e_polygon:
		return static_cast<int32>(sizeof(phPolygonShape));
	default:
		phAssert(false);
		return 0;
	}
}
}

void phFixture::Destroy(phBlockAllocator* allocator)
{
	phAssert(m_proxyId == -1);

	int32 size = phShapeBlockSize(m_shape);
	m_shape->~phShape();
	allocator->Free(m_shape, size);
	m_shape = nullptr;
}

void phFixture::CreateProxy(phBroadPhase* broadPhase, const phTransform& xf)
{
	phAssert(m_proxyId == -1);

	m_shape->ComputeAABB(&m_aabb, xf);
	// The broad phase stores this fixture as the proxy's user data, which AddPair casts back to
	// phFixture.
	m_proxyId = broadPhase->CreateProxy(m_aabb, this);
}

void phFixture::DestroyProxy(phBroadPhase* broadPhase)
{
	// Inactive bodies' fixtures have no proxy, and a second call does nothing.
	if (m_proxyId == -1)
	{
		return;
	}

	broadPhase->DestroyProxy(m_proxyId);
	m_proxyId = -1;
}

void phFixture::Synchronize(phBroadPhase* broadPhase, const phTransform& transform1, const phTransform& transform2)
{
	if (m_proxyId == -1)
	{
		return;
	}

	// The box of the shape swept from the first transform to the second.
	phAABB aabb1, aabb2;
	m_shape->ComputeAABB(&aabb1, transform1);
	m_shape->ComputeAABB(&aabb2, transform2);

	// The box covers both poses. For example, a unit circle moving from x 0 to x 3 gets a box from
	// x -1 to 4.
	m_aabb.Combine(aabb1, aabb2);

	phVec2 displacement = transform2.position - transform1.position;

	broadPhase->MoveProxy(m_proxyId, m_aabb, displacement);
}

void phFixture::SetFilterData(const phFilterData& filter)
{
	m_filter = filter;

	if (m_body == nullptr)
	{
		return;
	}

	for (phContactEdge* edge = m_body->GetContactList(); edge != nullptr; edge = edge->next)
	{
		phContact* contact = edge->contact;
		// The body's edges include contacts of its other fixtures. The flag makes the next Collide
		// rerun ShouldCollide and the filter, and destroy the contact if it is now rejected.
		if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
		{
			contact->FlagForFiltering();
			contact->RefreshFilterWords();
		}
	}
}

void phFixture::Refilter()
{
	SetFilterData(m_filter);
	if (m_body != nullptr && m_proxyId != phBroadPhase::e_nullProxy)
	{
		m_body->m_world->m_contactManager.m_broadPhase.TouchProxy(m_proxyId);
	}
}

bool phFixture::TestPoint(const phVec2& p) const
{
	return m_shape->TestPoint(m_body->GetTransform(), p);
}

bool phFixture::RayCast(phRayCastOutput* output, const phRayCastInput& input) const
{
	return m_shape->RayCast(output, input, m_body->GetTransform());
}

void phFixture::GetMassData(phMassData* massData) const
{
	m_shape->ComputeMass(massData, m_density);
}
