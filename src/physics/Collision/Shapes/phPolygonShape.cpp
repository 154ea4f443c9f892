#include "Collision/Shapes/phPolygonShape.h"

#include <cstring>
#include <new>

namespace
{
constexpr float32 k_inv3 = 1.0f / 3.0f;

// Twice the signed area of an outline about the origin (positive counter-clockwise).
float32 phSignedDoubleArea(const phVec2* vs, int32 count)
{
	float32 area = 0.0f;
	for (int32 i = 0; i < count; ++i)
	{
		const phVec2& p2 = vs[i];
		const phVec2& p3 = i + 1 < count ? vs[i + 1] : vs[0];
		area += phCross(p2, p3);
	}
	return area;
}

phVec2 ComputeCentroid(const phVec2* vs, int32 count)
{
	if (count == 2)
	{
		return 0.5f * (vs[0] + vs[1]);
	}

	phVec2 c(0.0f, 0.0f);
	float32 area = 0.0f;

	// Triangles fanned from the origin: the origin may lie outside the polygon, the signed areas
	// still sum up correctly.
	for (int32 i = 0; i < count; ++i)
	{
		const phVec2& p2 = vs[i];
		const phVec2& p3 = i + 1 < count ? vs[i + 1] : vs[0];

		float32 D = phCross(p2, p3);
		float32 triangleArea = 0.5f * D;
		area += triangleArea;

		c += triangleArea * k_inv3 * (p2 + p3);
	}

	c *= 1.0f / area;
	return c;
}
}

phPolygonShape::phPolygonShape()
{
	m_type = e_polygon;
	m_radius = ph_polygonRadius;
	m_vertexCount = 0;
	m_centroid.SetZero();
	for (int32 i = 0; i < ph_maxPolygonVertices; ++i)
	{
		m_vertices[i].SetZero();
		m_normals[i].SetZero();
	}
	std::memset(m_ignoredEdges, 0, sizeof(m_ignoredEdges));
	std::memset(m_faceNormalVertices, 0, sizeof(m_faceNormalVertices));
}

bool phPolygonShape::Set(const phVec2* vertices, int32 count)
{
	if (count < 2 || count > ph_maxPolygonVertices)
	{
		phReport("phPolygonShape::Set: refused an outline of %d vertices (2 to %d allowed)",
			count, ph_maxPolygonVertices);
		return false;
	}
	if (count == 2)
	{
		if ((vertices[1] - vertices[0]).LengthSquared() < ph_epsilon * ph_epsilon)
		{
			phReport("phPolygonShape::Set: refused a segment of zero length at (%g, %g)",
				vertices[0].x, vertices[0].y);
			return false;
		}
	}
	else
	{
		// Zero area would divide the centroid by zero; a clockwise outline would turn every
		// normal inwards.
		float32 doubleArea = phSignedDoubleArea(vertices, count);
		if (!(doubleArea > 2.0f * ph_epsilon))
		{
			phReport("phPolygonShape::Set: refused an outline of %d vertices with signed area %g "
				"(counter-clockwise and non-zero required)", count, 0.5f * doubleArea);
			return false;
		}
	}

	m_vertexCount = count;

	for (int32 i = 0; i < m_vertexCount; ++i)
	{
		m_vertices[i] = vertices[i];
	}

	for (int32 i = 0; i < m_vertexCount; ++i)
	{
		int32 i1 = i;
		int32 i2 = i + 1 < m_vertexCount ? i + 1 : 0;
		phVec2 edge = m_vertices[i2] - m_vertices[i1];
		m_normals[i] = phCross(edge, 1.0f);
		m_normals[i].Normalize();
	}

	m_centroid = ComputeCentroid(m_vertices, m_vertexCount);
	return true;
}

phShape* phPolygonShape::Clone(phBlockAllocator* allocator) const
{
	void* mem = allocator->Allocate(static_cast<int32>(sizeof(phPolygonShape)));
	return new (mem) phPolygonShape(*this);
}

bool phPolygonShape::TestPoint(const phTransform& xf, const phVec2& p) const
{
	phVec2 pLocal = phMulT(xf.R, p - xf.position);

	for (int32 i = 0; i < m_vertexCount; ++i)
	{
		float32 dot = phDot(m_normals[i], pLocal - m_vertices[i]);
		if (dot > 0.0f)
		{
			return false;
		}
	}

	return true;
}

bool phPolygonShape::RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf) const
{
	phVec2 p1 = phMulT(xf.R, input.p1 - xf.position);
	phVec2 p2 = phMulT(xf.R, input.p2 - xf.position);
	phVec2 d = p2 - p1;

	if (m_vertexCount == 2)
	{
		// A segment: intersect the ray with its line, then check that the crossing lies on it.
		phVec2 v1 = m_vertices[0];
		phVec2 v2 = m_vertices[1];
		phVec2 normal = m_normals[0];

		float32 numerator = phDot(normal, v1 - p1);
		float32 denominator = phDot(normal, d);

		if (denominator == 0.0f)
		{
			return false;
		}

		float32 t = numerator / denominator;
		if (t < 0.0f || 1.0f < t)
		{
			return false;
		}

		phVec2 q = p1 + t * d;

		phVec2 r = v2 - v1;
		float32 rr = phDot(r, r);
		if (rr == 0.0f)
		{
			return false;
		}

		float32 s = phDot(q - v1, r) / rr;
		if (s < 0.0f || 1.0f < s)
		{
			return false;
		}

		output->fraction = t;
		if (numerator > 0.0f)
		{
			output->normal = -phMul(xf.R, normal);
		}
		else
		{
			output->normal = phMul(xf.R, normal);
		}
		return true;
	}

	float32 lower = 0.0f, upper = input.maxFraction;
	int32 index = -1;

	for (int32 i = 0; i < m_vertexCount; ++i)
	{
		// p = p1 + a * d
		// dot(normal, p - v) = 0
		// dot(normal, p1 - v) + a * dot(normal, d) = 0
		float32 numerator = phDot(m_normals[i], m_vertices[i] - p1);
		float32 denominator = phDot(m_normals[i], d);

		if (denominator == 0.0f)
		{
			// Parallel to this edge: outside it means no hit at all.
			if (numerator < 0.0f)
			{
				return false;
			}
		}
		else
		{
			// The comparisons are written without dividing, so the sign of the denominator picks
			// whether the segment enters or leaves this half-plane.
			if (denominator < 0.0f && numerator < lower * denominator)
			{
				lower = numerator / denominator;
				index = i;
			}
			else if (denominator > 0.0f && numerator < upper * denominator)
			{
				upper = numerator / denominator;
			}
		}

		if (upper < lower)
		{
			return false;
		}
	}

	if (index >= 0)
	{
		output->fraction = lower;
		output->normal = phMul(xf.R, m_normals[index]);
		return true;
	}

	return false;
}

void phPolygonShape::ComputeAABB(phAABB* aabb, const phTransform& xf) const
{
	phAssert(m_vertexCount >= 2);

	phVec2 lower = phMul(xf, m_vertices[0]);
	phVec2 upper = lower;

	for (int32 i = 1; i < m_vertexCount; ++i)
	{
		phVec2 v = phMul(xf, m_vertices[i]);
		lower = phMin(lower, v);
		upper = phMax(upper, v);
	}

	phVec2 r(m_radius, m_radius);
	aabb->lowerBound = lower - r;
	aabb->upperBound = upper + r;
}

void phPolygonShape::ComputeMass(phMassData* massData, float32 density) const
{
	phAssert(m_vertexCount >= 2);

	if (m_vertexCount == 2)
	{
		massData->center = 0.5f * (m_vertices[0] + m_vertices[1]);
		massData->mass = 0.0f;
		massData->I = 0.0f;
		return;
	}

	// Triangles fanned from the origin. The inertia of each triangle about the origin is
	// D/12 * (x1^2 + x1 x2 + x2^2 + y1^2 + y1 y2 + y2^2), the same for every fan point, so the
	// result is the inertia about the body origin.
	phVec2 center(0.0f, 0.0f);
	float32 area = 0.0f;
	float32 I = 0.0f;

	for (int32 i = 0; i < m_vertexCount; ++i)
	{
		const phVec2& e1 = m_vertices[i];
		const phVec2& e2 = i + 1 < m_vertexCount ? m_vertices[i + 1] : m_vertices[0];

		float32 D = phCross(e1, e2);

		float32 triangleArea = 0.5f * D;
		area += triangleArea;

		center += triangleArea * k_inv3 * (e1 + e2);

		float32 ex1 = e1.x, ey1 = e1.y;
		float32 ex2 = e2.x, ey2 = e2.y;

		float32 intx2 = ex1 * ex1 + ex2 * ex1 + ex2 * ex2;
		float32 inty2 = ey1 * ey1 + ey2 * ey1 + ey2 * ey2;

		I += D * k_inv3 * 0.25f * (intx2 + inty2);
	}

	// Set refuses outlines without area, so this never divides by zero.
	phAssert(area > ph_epsilon);

	massData->mass = density * area;
	massData->center = phVec2(center.x / area, center.y / area);
	massData->I = density * I;
}
