#pragma once

#include "Collision/Shapes/phShape.h"
#include "Common/phMath.h"

class phBlockAllocator;
class phBody;
class phBroadPhase;

// A fixture's collision filter. Whether two fixtures get a contact, and whether that contact is
// solid or only reports overlap, is decided from these words (see phContactFilter and
// phContact::IsPhysical).
struct phFilterData
{
	// The categories this fixture belongs to.
	uint32 categoryBits = 0x0001;
	// The categories this fixture accepts.
	uint32 maskBits = 0xFFFF;
	// Two groups; 0 means none. A shared group takes the world's exclude bits out of the test.
	int16 groupIndex = 0;
	int16 groupIndex2 = 0;
};

// What phBody::CreateFixture builds a fixture from. The shape is cloned, so the caller keeps it.
struct phFixtureDef
{
	virtual ~phFixtureDef() {}

	const phShape* shape = nullptr;
	void* userData = nullptr;
	float32 friction = 0.2f;
	float32 restitution = 0.0f;
	// Mass per area.
	float32 density = 0.0f;
	// Stored only; whether contacts are solid is decided by the filter words.
	bool isSensor = false;
	phFilterData filter;
};

// One shape attached to a body, with its material, filter and broad-phase proxy. Made and freed
// only through phBody::CreateFixture and phBody::DestroyFixture.
class phFixture
{
public:
	phShape::Type GetType() const { return static_cast<phShape::Type>(m_shape->GetType()); }
	phShape* GetShape() { return m_shape; }
	const phShape* GetShape() const { return m_shape; }

	bool IsSensor() const { return m_isSensor; }

	// Stores the filter and has every contact of this fixture re-run the collide rule at its next
	// update.
	void SetFilterData(const phFilterData& filter);
	const phFilterData& GetFilterData() const { return m_filter; }

	// The contact filter's answer for this fixture changed: its contacts re-run the collide rule
	// and the filter at their next update, and its proxy pairs again at the next pair update, so a
	// pair refused before gets its contact when it is allowed now.
	void Refilter();

	phBody* GetBody() { return m_body; }
	const phBody* GetBody() const { return m_body; }

	phFixture* GetNext() { return m_next; }
	const phFixture* GetNext() const { return m_next; }

	void* GetUserData() const { return m_userData; }
	void SetUserData(void* data) { m_userData = data; }

	// Whether a world point lies in the shape under the body's transform.
	bool TestPoint(const phVec2& p) const;

	// Casts a world segment against the shape under the body's transform.
	bool RayCast(phRayCastOutput* output, const phRayCastInput& input) const;

	// The shape's mass properties at this fixture's density.
	void GetMassData(phMassData* massData) const;

	float32 GetDensity() const { return m_density; }
	float32 GetFriction() const { return m_friction; }
	void SetFriction(float32 friction) { m_friction = friction; }
	float32 GetRestitution() const { return m_restitution; }
	void SetRestitution(float32 restitution) { m_restitution = restitution; }

	// The box of the last synchronisation (the swept shape of the last step).
	const phAABB& GetAABB() const { return m_aabb; }

	int32 GetProxyId() const { return m_proxyId; }

private:
	friend class phBody;
	friend class phWorld;
	friend class phContact;
	friend class phContactManager;

	phFixture();
	~phFixture() = default;

	void Create(phBlockAllocator* allocator, phBody* body, const phFixtureDef* def);
	void Destroy(phBlockAllocator* allocator);

	void CreateProxy(phBroadPhase* broadPhase, const phTransform& xf);
	void DestroyProxy(phBroadPhase* broadPhase);

	// Moves the proxy to cover the shape under both transforms.
	void Synchronize(phBroadPhase* broadPhase, const phTransform& xf1, const phTransform& xf2);

	phAABB m_aabb;
	float32 m_density;
	phFixture* m_next;
	phBody* m_body;
	phShape* m_shape;
	float32 m_friction;
	float32 m_restitution;
	int32 m_proxyId;
	phFilterData m_filter;
	bool m_isSensor;
	void* m_userData;
};
