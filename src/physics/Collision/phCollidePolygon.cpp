#include "Collision/phCollision.h"
#include "Collision/Shapes/phPolygonShape.h"

namespace
{
// The first index of the smallest value below ph_maxFloat (0 when there is none), and the first of
// the largest above -ph_maxFloat. The choice is made without branches: which vertex or face wins
// changes from pair to pair, and a branch would guess wrong much of the time.
template <typename Value>
inline int32 phArgMin(int32 count, Value value)
{
	int32 index = 0;
	float32 best = ph_maxFloat;
	for (int32 i = 0; i < count; ++i)
	{
		float32 v = value(i);
		bool better = v < best;
		index = better ? i : index;
		best = better ? v : best;
	}
	return index;
}

template <typename Value>
inline int32 phArgMax(int32 count, Value value)
{
	int32 index = 0;
	float32 best = -ph_maxFloat;
	for (int32 i = 0; i < count; ++i)
	{
		float32 v = value(i);
		bool better = v > best;
		index = better ? i : index;
		best = better ? v : best;
	}
	return index;
}

// The separation of polygon 2 from the face edge1 of polygon 1: the distance of polygon 2's
// deepest vertex along that face's normal.
float32 phEdgeSeparation(const phPolygonShape* poly1, const phTransform& xf1, int32 edge1,
	const phPolygonShape* poly2, const phTransform& xf2)
{
	int32 count1 = poly1->m_vertexCount;
	const phVec2* vertices1 = poly1->m_vertices;
	const phVec2* normals1 = poly1->m_normals;

	int32 count2 = poly2->m_vertexCount;
	const phVec2* vertices2 = poly2->m_vertices;

	phAssert(0 <= edge1 && edge1 < count1);

	// The normal in both frames.
	phVec2 normal1World = phMul(xf1.R, normals1[edge1]);
	phVec2 normal1 = phMulT(xf2.R, normal1World);

	// Support vertex of polygon 2 against the normal.
	int32 index = phArgMin(count2, [&](int32 i) { return phDot(vertices2[i], normal1); });

	phVec2 v1 = phMul(xf1, vertices1[edge1]);
	phVec2 v2 = phMul(xf2, vertices2[index]);
	float32 separation = phDot(v2 - v1, normal1World);
	return separation;
}

// The face of polygon 1 with the largest separation from polygon 2, found by a hill climb from the
// face that looks towards polygon 2's centroid.
float32 phFindMaxSeparation(int32* edgeIndex,
	const phPolygonShape* poly1, const phTransform& xf1,
	const phPolygonShape* poly2, const phTransform& xf2)
{
	int32 count1 = poly1->m_vertexCount;
	const phVec2* normals1 = poly1->m_normals;

	// The vector between the centroids, in polygon 1's frame.
	phVec2 d = phMul(xf2, poly2->m_centroid) - phMul(xf1, poly1->m_centroid);
	phVec2 dLocal1 = phMulT(xf1.R, d);

	int32 edge = phArgMax(count1, [&](int32 i) { return phDot(normals1[i], dLocal1); });

	float32 s = phEdgeSeparation(poly1, xf1, edge, poly2, xf2);

	int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
	float32 sPrev = phEdgeSeparation(poly1, xf1, prevEdge, poly2, xf2);

	int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
	float32 sNext = phEdgeSeparation(poly1, xf1, nextEdge, poly2, xf2);

	int32 bestEdge;
	float32 bestSeparation;
	int32 increment;
	if (sPrev > s && sPrev > sNext)
	{
		increment = -1;
		bestEdge = prevEdge;
		bestSeparation = sPrev;
	}
	else if (sNext > s)
	{
		increment = 1;
		bestEdge = nextEdge;
		bestSeparation = sNext;
	}
	else
	{
		*edgeIndex = edge;
		return s;
	}

	// Each step must strictly improve, so the walk visits every edge at most once.
	for (;;)
	{
		if (increment == -1)
		{
			edge = bestEdge - 1 >= 0 ? bestEdge - 1 : count1 - 1;
		}
		else
		{
			edge = bestEdge + 1 < count1 ? bestEdge + 1 : 0;
		}

		s = phEdgeSeparation(poly1, xf1, edge, poly2, xf2);

		if (s > bestSeparation)
		{
			bestEdge = edge;
			bestSeparation = s;
		}
		else
		{
			break;
		}
	}

	*edgeIndex = bestEdge;
	return bestSeparation;
}

// The edge of polygon 2 most anti-parallel to the reference face, as two world clip vertices.
void phFindIncidentEdge(phClipVertex c[2],
	const phPolygonShape* poly1, const phTransform& xf1, int32 edge1,
	const phPolygonShape* poly2, const phTransform& xf2)
{
	int32 count1 = poly1->m_vertexCount;
	const phVec2* normals1 = poly1->m_normals;

	int32 count2 = poly2->m_vertexCount;
	const phVec2* vertices2 = poly2->m_vertices;
	const phVec2* normals2 = poly2->m_normals;

	phAssert(0 <= edge1 && edge1 < count1);

	// The reference normal in polygon 2's frame.
	phVec2 normal1 = phMulT(xf2.R, phMul(xf1.R, normals1[edge1]));

	int32 index = phArgMin(count2, [&](int32 i) { return phDot(normal1, normals2[i]); });

	int32 i1 = index;
	int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;

	c[0].v = phMul(xf2, vertices2[i1]);
	c[0].id.key = 0;
	c[0].id.features.referenceEdge = static_cast<uint8>(edge1);
	c[0].id.features.incidentEdge = static_cast<uint8>(i1);
	c[0].id.features.incidentVertex = 0;

	c[1].v = phMul(xf2, vertices2[i2]);
	c[1].id.key = 0;
	c[1].id.features.referenceEdge = static_cast<uint8>(edge1);
	c[1].id.features.incidentEdge = static_cast<uint8>(i2);
	c[1].id.features.incidentVertex = 1;
}
}

int32 phClipSegmentToLine(phClipVertex vOut[2], const phClipVertex vIn[2],
	const phVec2& normal, float32 offset)
{
	int32 numOut = 0;

	// Signed distances of the ends from the line.
	float32 distance0 = phDot(normal, vIn[0].v) - offset;
	float32 distance1 = phDot(normal, vIn[1].v) - offset;

	// Ends behind the line are kept.
	if (distance0 <= 0.0f)
	{
		vOut[numOut++] = vIn[0];
	}
	if (distance1 <= 0.0f)
	{
		vOut[numOut++] = vIn[1];
	}

	// The ends are on different sides: add the crossing. At most one end was kept above, so
	// there is room.
	if (distance0 * distance1 < 0.0f)
	{
		float32 interp = distance0 / (distance0 - distance1);
		vOut[numOut].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
		if (distance0 > 0.0f)
		{
			vOut[numOut].id = vIn[0].id;
		}
		else
		{
			vOut[numOut].id = vIn[1].id;
		}
		++numOut;
	}

	return numOut;
}

// Separating axes over both polygons' face normals, then the incident edge clipped against the
// side planes of the reference face.
void phCollidePolygons(phManifold* manifold,
	const phPolygonShape* polyA, const phTransform& xfA,
	const phPolygonShape* polyB, const phTransform& xfB)
{
	manifold->pointCount = 0;

	phAssert(2 <= polyA->m_vertexCount && polyA->m_vertexCount <= ph_maxPolygonVertices);
	phAssert(2 <= polyB->m_vertexCount && polyB->m_vertexCount <= ph_maxPolygonVertices);

	float32 totalRadius = polyA->m_radius + polyB->m_radius;

	int32 edgeA = 0;
	float32 separationA = phFindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
	if (separationA > totalRadius)
	{
		return;
	}

	int32 edgeB = 0;
	float32 separationB = phFindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
	if (separationB > totalRadius)
	{
		return;
	}

	const phPolygonShape* poly1;
	const phPolygonShape* poly2;
	phTransform xf1, xf2;
	int32 edge1;
	uint8 flip;
	// Prefer A's face unless B's is clearly better, so the reference face does not flicker
	// between near-equal candidates from step to step.
	const float32 k_relativeTol = 0.98f;
	const float32 k_absoluteTol = 0.001f;

	if (separationB > k_relativeTol * separationA + k_absoluteTol)
	{
		poly1 = polyB;
		poly2 = polyA;
		xf1 = xfB;
		xf2 = xfA;
		edge1 = edgeB;
		manifold->type = phManifold::e_faceB;
		flip = 1;
	}
	else
	{
		poly1 = polyA;
		poly2 = polyB;
		xf1 = xfA;
		xf2 = xfB;
		edge1 = edgeA;
		manifold->type = phManifold::e_faceA;
		flip = 0;
	}

	phClipVertex incidentEdge[2];
	phFindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

	int32 count1 = poly1->m_vertexCount;
	const phVec2* vertices1 = poly1->m_vertices;

	phVec2 v11 = vertices1[edge1];
	phVec2 v12 = edge1 + 1 < count1 ? vertices1[edge1 + 1] : vertices1[0];

	phVec2 localTangent = v12 - v11;
	localTangent.Normalize();

	phVec2 localNormal = phCross(localTangent, 1.0f);
	phVec2 planePoint = 0.5f * (v11 + v12);

	phVec2 sideNormal = phMul(xf1.R, localTangent);
	phVec2 frontNormal = phCross(sideNormal, 1.0f);

	v11 = phMul(xf1, v11);
	v12 = phMul(xf1, v12);

	// Face offset.
	float32 frontOffset = phDot(frontNormal, v11);

	// Side offsets, extended by the skins.
	float32 sideOffset1 = -phDot(sideNormal, v11) + totalRadius;
	float32 sideOffset2 = phDot(sideNormal, v12) + totalRadius;

	phClipVertex clipPoints1[2];
	phClipVertex clipPoints2[2];
	int32 np;

	np = phClipSegmentToLine(clipPoints1, incidentEdge, -sideNormal, sideOffset1);
	if (np < 2)
	{
		return;
	}

	np = phClipSegmentToLine(clipPoints2, clipPoints1, sideNormal, sideOffset2);
	if (np < 2)
	{
		return;
	}

	manifold->localNormal = localNormal;
	manifold->localPoint = planePoint;

	int32 pointCount = 0;
	for (int32 i = 0; i < ph_maxManifoldPoints; ++i)
	{
		float32 separation = phDot(frontNormal, clipPoints2[i].v) - frontOffset;

		if (separation <= totalRadius)
		{
			phManifoldPoint* cp = manifold->points + pointCount;
			cp->localPoint = phMulT(xf2, clipPoints2[i].v);
			cp->id = clipPoints2[i].id;
			cp->id.features.flip = flip;
			++pointCount;
		}
	}

	manifold->pointCount = pointCount;
}
