/*
 * Declares a circle shape whose point test, ray cast, bounding box and mass all come from its
 * radius and a centre in body coordinates.
 */
#pragma once

#include "Collision/Shapes/phShape.h"

class phCircleShape : public phShape
{
public:
	phCircleShape();

	phShape* Clone(phBlockAllocator* allocator) const override;
	bool TestPoint(const phTransform& xf, const phVec2& p) const override;
	bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf) const override;
	void ComputeAABB(phAABB* aabb, const phTransform& xf) const override;
	void ComputeMass(phMassData* massData, float32 density) const override;

	// The centre in body coordinates.
	phVec2 m_p;
};

// Clone places its copies in block-allocator memory of this size.
static_assert(sizeof(phCircleShape) <= ph_maxBlockSize);
