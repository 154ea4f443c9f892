#pragma once

#include "Collision/Shapes/phShape.h"
#include "Collision/phCollision.h"
#include "Common/phMath.h"
#include "Dynamics/phFixture.h"

class phBody;
class phContact;
class phContactListener;
class phBlockAllocator;

// The manifold in world coordinates: the normal points from shape A to shape B.
struct phWorldManifold
{
	// Fills the normal and points from a manifold and the bodies' transforms and shape radii; a
	// manifold without points leaves both unchanged.
	void Initialize(const phManifold* manifold,
		const phTransform& xfA, float32 radiusA,
		const phTransform& xfB, float32 radiusB);

	phVec2 normal;
	phVec2 points[ph_maxManifoldPoints];
};

// Whether two shapes under two transforms overlap (distance below 10 epsilon, radii included).
bool phTestOverlap(const phShape* shapeA, const phShape* shapeB,
	const phTransform& xfA, const phTransform& xfB);

typedef phContact* phContactCreateFcn(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator);
typedef void phContactDestroyFcn(phContact* contact, phBlockAllocator* allocator);

struct phContactRegister
{
	phContactCreateFcn* createFcn;
	phContactDestroyFcn* destroyFcn;
	// False for the mirrored entry, whose fixtures are swapped before creation.
	bool primary;
};

// A node of a body's contact list; the edge in body A's list names body B as other, and the
// reverse.
struct phContactEdge
{
	phBody* other;
	phContact* contact;
	phContactEdge* prev;
	phContactEdge* next;
};

// A pair of fixtures on different bodies whose fat boxes overlap and which pass the collide rule.
// A physical contact has a manifold and takes part in the solve; an overlap-only one keeps a
// touching flag and nothing else.
class phContact
{
public:
	// The manifold of the two shapes under the two transforms.
	virtual void Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) = 0;

	phManifold* GetManifold() { return &m_manifold; }
	const phManifold* GetManifold() const { return &m_manifold; }

	// The manifold in world coordinates under the bodies' current transforms.
	void GetWorldManifold(phWorldManifold* worldManifold) const;

	bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
	bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }

	// The physical rule: solid when the world's physical bits meet both directions of category
	// and mask.
	bool IsPhysical() const;

	// The physical rule for the world's physical bits, from the contact alone.
	bool IsPhysical(uint32 physicalBits) const
	{
		return (physicalBits & m_categoryAMaskB) != 0 && (physicalBits & m_maskACategoryB) != 0;
	}

	phContact* GetNext() { return m_next; }
	const phContact* GetNext() const { return m_next; }

	phFixture* GetFixtureA() { return m_fixtureA; }
	const phFixture* GetFixtureA() const { return m_fixtureA; }
	phFixture* GetFixtureB() { return m_fixtureB; }
	const phFixture* GetFixtureB() const { return m_fixtureB; }

	// The friction of the solve; the update mixes it from the fixtures, pre-solve code may
	// overwrite it.
	float32 GetFriction() const { return m_friction; }
	void SetFriction(float32 friction) { m_friction = friction; }

	// Surface speed along the tangent; 0 after every update, pre-solve code may set it.
	float32 GetTangentSpeed() const { return m_manifold.tangentSpeed; }
	void SetTangentSpeed(float32 speed) { m_manifold.tangentSpeed = speed; }

	// Has the next update re-run the collide rule.
	void FlagForFiltering() { m_flags |= e_filterFlag; }

protected:
	friend class phContactManager;
	friend class phWorld;
	friend class phBody;
	friend class phFixture;
	friend class phIsland;

	enum
	{
		// Already taken into an island this step.
		e_islandFlag = 0x0001,
		// The shapes touch.
		e_touchingFlag = 0x0002,
		e_enabledFlag = 0x0004,
		// Re-run the collide rule at the next update.
		e_filterFlag = 0x0008,
	};

	static void AddType(phContactCreateFcn* createFcn, phContactDestroyFcn* destroyFcn,
		phShape::Type typeA, phShape::Type typeB);
	static void InitializeRegisters();

	// The contact kind for the two shape types; a polygon-and-circle contact always has the polygon
	// as fixture A.
	static phContact* Create(phFixture* fixtureA, phFixture* fixtureB, phBlockAllocator* allocator);

	// Frees the contact, waking both bodies when its manifold had points.
	static void Destroy(phContact* contact, phBlockAllocator* allocator);

	phContact(phFixture* fixtureA, phFixture* fixtureB);
	virtual ~phContact() {}

	// Takes the fixtures' category and mask words again, after a filter changed.
	void RefreshFilterWords();

	// Refreshes the manifold (physical) or the overlap (overlap-only), the touching flag, the
	// friction and the tangent speed. Returns whether the two bodies must be woken: a physical
	// contact started or stopped touching. The contact workers run this, so the wake is left to the
	// caller, which applies it once the pass is over.
	bool Update(phContactListener* listener);

	static phContactRegister s_registers[phShape::e_typeCount][phShape::e_typeCount];
	static bool s_initialized;

	uint32 m_flags;

	// Fixture A's categories and fixture B's mask, and A's mask and B's categories: the physical
	// rule needs nothing else of the fixtures, so the island search reads no fixture.
	uint32 m_categoryAMaskB;
	uint32 m_maskACategoryB;

	phContact* m_prev;
	phContact* m_next;

	phContactEdge m_nodeA;
	phContactEdge m_nodeB;

	phFixture* m_fixtureA;
	phFixture* m_fixtureB;

	phManifold m_manifold;

	float32 m_friction;

	// Creation number within the world, so ended contacts are destroyed in one fixed order.
	uint32 m_serial;

	// The contact's entry in the contact manager's contact array.
	int32 m_arrayIndex;
};
