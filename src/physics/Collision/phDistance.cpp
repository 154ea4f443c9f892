#include "Collision/phDistance.h"

#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"

void phDistanceProxy::Set(const phShape* shape)
{
	switch (shape->GetType())
	{
	case phShape::e_circle:
	{
		const phCircleShape* circle = static_cast<const phCircleShape*>(shape);
		m_vertices = &circle->m_p;
		m_count = 1;
		m_radius = circle->m_radius;
		break;
	}

	case phShape::e_polygon:
	{
		const phPolygonShape* polygon = static_cast<const phPolygonShape*>(shape);
		m_vertices = polygon->m_vertices;
		m_count = polygon->m_vertexCount;
		m_radius = polygon->m_radius;
		break;
	}

	default:
		phAssert(false);
	}

	phAssert(1 <= m_count && m_count <= ph_maxPolygonVertices);
}

int32 phDistanceProxy::GetSupport(const phVec2& d) const
{
	int32 bestIndex = 0;
	float32 bestValue = phDot(m_vertices[0], d);
	for (int32 i = 1; i < m_count; ++i)
	{
		float32 value = phDot(m_vertices[i], d);
		if (value > bestValue)
		{
			bestIndex = i;
			bestValue = value;
		}
	}

	return bestIndex;
}

namespace
{
struct phSimplexVertex
{
	phVec2 wA;		// support point on proxy A, world
	phVec2 wB;		// support point on proxy B, world
	phVec2 w;		// wB - wA
	float32 a;		// barycentric weight of the closest point
	int32 indexA;
	int32 indexB;
};

struct phSimplex
{
	void ReadCache(const phSimplexCache* cache,
		const phDistanceProxy* proxyA, const phTransform& transformA,
		const phDistanceProxy* proxyB, const phTransform& transformB)
	{
		phAssert(cache->count <= 3);

		// Copy the cached vertices, refreshed under the current transforms.
		m_count = cache->count;
		for (int32 i = 0; i < m_count; ++i)
		{
			phSimplexVertex* v = m_v + i;
			v->indexA = cache->indexA[i];
			v->indexB = cache->indexB[i];
			phVec2 wALocal = proxyA->GetVertex(v->indexA);
			phVec2 wBLocal = proxyB->GetVertex(v->indexB);
			v->wA = phMul(transformA, wALocal);
			v->wB = phMul(transformB, wBLocal);
			v->w = v->wB - v->wA;
			v->a = 0.0f;
		}

		// A simplex that changed shape too much is a poor start: begin afresh.
		if (m_count > 1)
		{
			float32 metric1 = cache->metric;
			float32 metric2 = GetMetric();
			if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < ph_epsilon)
			{
				m_count = 0;
			}
		}

		if (m_count == 0)
		{
			phSimplexVertex* v = m_v + 0;
			v->indexA = 0;
			v->indexB = 0;
			phVec2 wALocal = proxyA->GetVertex(0);
			phVec2 wBLocal = proxyB->GetVertex(0);
			v->wA = phMul(transformA, wALocal);
			v->wB = phMul(transformB, wBLocal);
			v->w = v->wB - v->wA;
			v->a = 1.0f;
			m_count = 1;
		}
	}

	void WriteCache(phSimplexCache* cache) const
	{
		cache->metric = GetMetric();
		cache->count = static_cast<uint16>(m_count);
		for (int32 i = 0; i < m_count; ++i)
		{
			cache->indexA[i] = static_cast<uint8>(m_v[i].indexA);
			cache->indexB[i] = static_cast<uint8>(m_v[i].indexB);
		}
	}

	phVec2 GetSearchDirection() const
	{
		switch (m_count)
		{
		case 1:
			return -m_v[0].w;

		case 2:
		{
			phVec2 e12 = m_v[1].w - m_v[0].w;
			float32 sgn = phCross(e12, -m_v[0].w);
			if (sgn > 0.0f)
			{
				return phCross(1.0f, e12);
			}
			else
			{
				return phCross(e12, 1.0f);
			}
		}

		default:
			phAssert(false);
			return phVec2_zero;
		}
	}

	void GetWitnessPoints(phVec2* pA, phVec2* pB) const
	{
		switch (m_count)
		{
		case 1:
			*pA = m_v[0].wA;
			*pB = m_v[0].wB;
			break;

		case 2:
			*pA = m_v[0].a * m_v[0].wA + m_v[1].a * m_v[1].wA;
			*pB = m_v[0].a * m_v[0].wB + m_v[1].a * m_v[1].wB;
			break;

		case 3:
			*pA = m_v[0].a * m_v[0].wA + m_v[1].a * m_v[1].wA + m_v[2].a * m_v[2].wA;
			*pB = *pA;
			break;

		default:
			phAssert(false);
			break;
		}
	}

	float32 GetMetric() const
	{
		switch (m_count)
		{
		case 1:
			return 0.0f;

		case 2:
			return (m_v[1].w - m_v[0].w).Length();

		case 3:
			return phCross(m_v[1].w - m_v[0].w, m_v[2].w - m_v[0].w);

		default:
			phAssert(false);
			return 0.0f;
		}
	}

	// The closest point of the segment w1 w2 to the origin, as barycentric weights; the simplex is
	// reduced to the vertices that carry it.
	void Solve2()
	{
		phVec2 w1 = m_v[0].w;
		phVec2 w2 = m_v[1].w;
		phVec2 e12 = w2 - w1;

		// Beyond w1: w1 alone.
		float32 d12_2 = -phDot(w1, e12);
		if (d12_2 <= 0.0f)
		{
			m_v[0].a = 1.0f;
			m_count = 1;
			return;
		}

		// Beyond w2: w2 alone.
		float32 d12_1 = phDot(w2, e12);
		if (d12_1 <= 0.0f)
		{
			m_v[1].a = 1.0f;
			m_count = 1;
			m_v[0] = m_v[1];
			return;
		}

		// Between the two.
		float32 inv_d12 = 1.0f / (d12_1 + d12_2);
		m_v[0].a = d12_1 * inv_d12;
		m_v[1].a = d12_2 * inv_d12;
		m_count = 2;
	}

	// The closest point of the triangle w1 w2 w3 to the origin, region by region.
	void Solve3()
	{
		phVec2 w1 = m_v[0].w;
		phVec2 w2 = m_v[1].w;
		phVec2 w3 = m_v[2].w;

		// Unnormalised barycentric weights of each edge (d_ij_1 for wi, d_ij_2 for wj) and of the
		// triangle; a region wins when its weights are all positive and the neighbouring ones rule
		// it in.
		phVec2 e12 = w2 - w1;
		float32 w1e12 = phDot(w1, e12);
		float32 w2e12 = phDot(w2, e12);
		float32 d12_1 = w2e12;
		float32 d12_2 = -w1e12;

		phVec2 e13 = w3 - w1;
		float32 w1e13 = phDot(w1, e13);
		float32 w3e13 = phDot(w3, e13);
		float32 d13_1 = w3e13;
		float32 d13_2 = -w1e13;

		phVec2 e23 = w3 - w2;
		float32 w2e23 = phDot(w2, e23);
		float32 w3e23 = phDot(w3, e23);
		float32 d23_1 = w3e23;
		float32 d23_2 = -w2e23;

		float32 n123 = phCross(e12, e13);

		float32 d123_1 = n123 * phCross(w2, w3);
		float32 d123_2 = n123 * phCross(w3, w1);
		float32 d123_3 = n123 * phCross(w1, w2);

		if (d12_2 <= 0.0f && d13_2 <= 0.0f)
		{
			m_v[0].a = 1.0f;
			m_count = 1;
			return;
		}

		if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
		{
			float32 inv_d12 = 1.0f / (d12_1 + d12_2);
			m_v[0].a = d12_1 * inv_d12;
			m_v[1].a = d12_2 * inv_d12;
			m_count = 2;
			return;
		}

		if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
		{
			float32 inv_d13 = 1.0f / (d13_1 + d13_2);
			m_v[0].a = d13_1 * inv_d13;
			m_v[2].a = d13_2 * inv_d13;
			m_count = 2;
			m_v[1] = m_v[2];
			return;
		}

		if (d12_1 <= 0.0f && d23_2 <= 0.0f)
		{
			m_v[1].a = 1.0f;
			m_count = 1;
			m_v[0] = m_v[1];
			return;
		}

		if (d13_1 <= 0.0f && d23_1 <= 0.0f)
		{
			m_v[2].a = 1.0f;
			m_count = 1;
			m_v[0] = m_v[2];
			return;
		}

		if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
		{
			float32 inv_d23 = 1.0f / (d23_1 + d23_2);
			m_v[1].a = d23_1 * inv_d23;
			m_v[2].a = d23_2 * inv_d23;
			m_count = 2;
			m_v[0] = m_v[2];
			return;
		}

		// The origin projects inside the triangle.
		float32 inv_d123 = 1.0f / (d123_1 + d123_2 + d123_3);
		m_v[0].a = d123_1 * inv_d123;
		m_v[1].a = d123_2 * inv_d123;
		m_v[2].a = d123_3 * inv_d123;
		m_count = 3;
	}

	phSimplexVertex m_v[3];
	int32 m_count;
};
}

void phDistance(phDistanceOutput* output, phSimplexCache* cache, const phDistanceInput* input)
{
	const phDistanceProxy* proxyA = &input->proxyA;
	const phDistanceProxy* proxyB = &input->proxyB;

	phTransform transformA = input->transformA;
	phTransform transformB = input->transformB;

	phSimplex simplex;
	simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);

	// The last simplex's vertex indices, to catch a repeated support point.
	int32 saveA[3], saveB[3];
	int32 saveCount = 0;

	int32 iter = 0;
	while (iter < ph_maxDistanceIterations)
	{
		saveCount = simplex.m_count;
		for (int32 i = 0; i < saveCount; ++i)
		{
			saveA[i] = simplex.m_v[i].indexA;
			saveB[i] = simplex.m_v[i].indexB;
		}

		switch (simplex.m_count)
		{
		case 1:
			break;

		case 2:
			simplex.Solve2();
			break;

		case 3:
			simplex.Solve3();
			break;

		default:
			phAssert(false);
		}

		// The origin is inside the triangle: the shapes overlap.
		if (simplex.m_count == 3)
		{
			break;
		}

		phVec2 d = simplex.GetSearchDirection();

		// The origin is (numerically) on the simplex: no reliable direction to search.
		if (d.LengthSquared() < ph_epsilon * ph_epsilon)
		{
			break;
		}

		// A new support point in the search direction.
		phSimplexVertex* vertex = simplex.m_v + simplex.m_count;
		vertex->indexA = proxyA->GetSupport(phMulT(transformA.R, -d));
		vertex->wA = phMul(transformA, proxyA->GetVertex(vertex->indexA));
		vertex->indexB = proxyB->GetSupport(phMulT(transformB.R, d));
		vertex->wB = phMul(transformB, proxyB->GetVertex(vertex->indexB));
		vertex->w = vertex->wB - vertex->wA;

		++iter;

		// A support point already in the simplex means no further progress: the main termination.
		bool duplicate = false;
		for (int32 i = 0; i < saveCount; ++i)
		{
			if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
			{
				duplicate = true;
				break;
			}
		}

		if (duplicate)
		{
			break;
		}

		++simplex.m_count;
	}

	simplex.GetWitnessPoints(&output->pointA, &output->pointB);
	output->distance = (output->pointB - output->pointA).Length();
	output->iterations = iter;

	simplex.WriteCache(cache);

	// Move the witness points onto the outer surfaces.
	if (input->useRadii)
	{
		float32 rA = proxyA->m_radius;
		float32 rB = proxyB->m_radius;

		if (output->distance > rA + rB && output->distance > ph_epsilon)
		{
			output->distance -= rA + rB;
			phVec2 normal = output->pointB - output->pointA;
			normal.Normalize();
			output->pointA += rA * normal;
			output->pointB -= rB * normal;
		}
		else
		{
			// The rounded shapes touch or overlap.
			phVec2 p = 0.5f * (output->pointA + output->pointB);
			output->pointA = p;
			output->pointB = p;
			output->distance = 0.0f;
		}
	}
}
