#pragma once

#include "Collision/phCollision.h"
#include "Common/phBlockAllocator.h"
#include "Common/phMath.h"

// Mass properties of a shape: the mass, its centre in body coordinates, and the rotational inertia
// about the body origin.
struct phMassData
{
	float32 mass;
	phVec2 center;
	float32 I;
};

// The geometry a fixture carries, in body coordinates. Shapes know nothing of bodies or contacts.
class phShape
{
public:
	enum Type
	{
		e_unknown = -1,
		e_circle = 0,
		e_polygon = 1,
		e_typeCount = 2,
	};

	phShape() : m_type(e_unknown), m_radius(0.0f) {}
	virtual ~phShape() {}

	// A copy of the same kind in a block of the shape's own size from the allocator.
	virtual phShape* Clone(phBlockAllocator* allocator) const = 0;

	// Whether a world point lies in the shape (borders count).
	virtual bool TestPoint(const phTransform& xf, const phVec2& p) const = 0;

	// Casts a world segment against the shape; false when it misses or starts inside.
	virtual bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf) const = 0;

	virtual void ComputeAABB(phAABB* aabb, const phTransform& xf) const = 0;

	// Mass properties at a density in mass per area.
	virtual void ComputeMass(phMassData* massData, float32 density) const = 0;

	int32 GetType() const { return m_type; }

	int32 m_type;
	// A circle's radius; a polygon's skin.
	float32 m_radius;

protected:
	phShape(const phShape&) = default;
	phShape& operator=(const phShape&) = default;
};
