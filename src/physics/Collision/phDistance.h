#pragma once

#include "Common/phMath.h"

class phShape;

// A shape seen by the distance query: a convex point set and a radius. The vertices are the
// shape's own storage, not copied.
struct phDistanceProxy
{
	phDistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}

	// A circle gives its centre and radius; a polygon its vertices and skin.
	void Set(const phShape* shape);

	// The index of the vertex furthest along d (the first of equal ones).
	int32 GetSupport(const phVec2& d) const;

	int32 GetVertexCount() const { return m_count; }

	const phVec2& GetVertex(int32 index) const
	{
		phAssert(0 <= index && index < m_count);
		return m_vertices[index];
	}

	const phVec2* m_vertices;
	int32 m_count;
	float32 m_radius;
};

// The simplex of a previous query, to start the next one from (a warm start). Pass count 0 for a
// cold start.
struct phSimplexCache
{
	float32 metric;
	uint16 count;
	uint8 indexA[3];
	uint8 indexB[3];
};

struct phDistanceInput
{
	phDistanceProxy proxyA;
	phDistanceProxy proxyB;
	phTransform transformA;
	phTransform transformB;
	bool useRadii;
};

// The closest points in world coordinates, their distance, and the support steps taken.
struct phDistanceOutput
{
	phVec2 pointA;
	phVec2 pointB;
	float32 distance;
	int32 iterations;
};

// At most this many support steps per query.
constexpr int32 ph_maxDistanceIterations = 20;

// The closest points of two convex shapes (GJK). Fills the output and rewrites the cache. Keeps no
// state of its own, so the contact workers may run it at once.
void phDistance(phDistanceOutput* output, phSimplexCache* cache, const phDistanceInput* input);
