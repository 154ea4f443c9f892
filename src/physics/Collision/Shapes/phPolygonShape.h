#pragma once

#include "Collision/Shapes/phShape.h"

// A convex polygon of 2 to ph_maxPolygonVertices vertices in counter-clockwise order (two vertices
// make a segment), with a skin of ph_polygonRadius.
class phPolygonShape : public phShape
{
public:
	phPolygonShape();

	// Fills the polygon from a convex outline in counter-clockwise order. This is the only way the
	// polygon is filled; the flag arrays belong to this vertex order and are left as they are.
	//
	// The caller guarantees the outline: 3 to 8 vertices for a solid piece (2 for a segment), convex,
	// counter-clockwise and of non-zero area. Set checks what it relies on instead of trusting it:
	// a count outside 2 to 8, an outline of three or more vertices whose signed area is not
	// positive, or a segment whose two ends coincide is refused with a report (phReport); the
	// polygon is then left unchanged and false is returned, and the caller must not use it.
	bool Set(const phVec2* vertices, int32 count);

	phShape* Clone(phBlockAllocator* allocator) const override;
	bool TestPoint(const phTransform& xf, const phVec2& p) const override;
	bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf) const override;
	void ComputeAABB(phAABB* aabb, const phTransform& xf) const override;
	void ComputeMass(phMassData* massData, float32 density) const override;

	int32 GetVertexCount() const { return m_vertexCount; }
	const phVec2& GetVertex(int32 index) const
	{
		phAssert(0 <= index && index < m_vertexCount);
		return m_vertices[index];
	}

	// Area centroid, in body coordinates.
	phVec2 m_centroid;
	phVec2 m_vertices[ph_maxPolygonVertices];
	// Outward unit normal of edge i, which runs from vertex i to vertex i + 1 (the last back to 0).
	phVec2 m_normals[ph_maxPolygonVertices];
	// Edge i is never taken as the contact face of a circle.
	uint8 m_ignoredEdges[ph_maxPolygonVertices];
	// A circle touching vertex i is pushed along the chosen face's normal rather than away from the
	// vertex, so that it rolls smoothly over joins between pieces.
	uint8 m_faceNormalVertices[ph_maxPolygonVertices];
	int32 m_vertexCount;
};

static_assert(sizeof(phPolygonShape) <= ph_maxBlockSize);
