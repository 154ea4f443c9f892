/*
 * Narrow-phase tests with a circle as shape B, filling the manifold in each shape's body frame.
 * Circle against circle compares the squared centre distance with the squared radius sum. Polygon
 * against circle moves the circle's centre into the polygon frame and picks the face of largest
 * separation. It then uses that face when the centre is inside, or a vertex or face contact from
 * where the centre projects along the face.
 */
#include "Collision/phCollision.h"
#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"

void phCollideCircles(phManifold* manifold,
	const phCircleShape* circleA, const phTransform& xfA,
	const phCircleShape* circleB, const phTransform& xfB)
{
	manifold->pointCount = 0;

	phVec2 pA = phMul(xfA, circleA->m_p);
	phVec2 pB = phMul(xfB, circleB->m_p);

	phVec2 d = pB - pA;
	float32 distSqr = phDot(d, d);
	float32 radius = circleA->m_radius + circleB->m_radius;
	// Comparing squares avoids a square root; equality counts as contact, so radii 0.5 and 0.5
	// with centres exactly 1 apart give 1 against 1 and one point.
	if (distSqr > radius * radius)
	{
		return;
	}

	manifold->type = phManifold::e_circles;
	manifold->localPoint = circleA->m_p;
	manifold->localNormal.SetZero();
	manifold->pointCount = 1;

	manifold->points[0].localPoint = circleB->m_p;
	manifold->points[0].id.key = 0;
}

void phCollidePolygonAndCircle(phManifold* manifold,
	const phPolygonShape* polygonA, const phTransform& xfA,
	const phCircleShape* circleB, const phTransform& xfB)
{
	manifold->pointCount = 0;

	const int32 vertexCount = polygonA->m_vertexCount;
	phAssert(2 <= vertexCount && vertexCount <= ph_maxPolygonVertices);

	// The circle's centre in the polygon's frame.
	phVec2 c = phMul(xfB, circleB->m_p);
	phVec2 cLocal = phMulT(xfA, c);

	// The face of largest separation, skipping ignored edges that the circle reaches through.
	int32 normalIndex = 0;
	float32 separation = -ph_maxFloat;
	float32 radius = polygonA->m_radius + circleB->m_radius;
	const phVec2* vertices = polygonA->m_vertices;
	const phVec2* normals = polygonA->m_normals;

	for (int32 i = 0; i < vertexCount; ++i)
	{
		float32 s = phDot(normals[i], cLocal - vertices[i]);

		// Only ignored edges within reach are skipped; an ignored edge with s above the radius
		// still reaches the early out below.
		if (s < radius && polygonA->m_ignoredEdges[i])
		{
			continue;
		}

		// One face farther than the combined radius separates the shapes, so no contact.
		if (s > radius)
		{
			// Early out.
			return;
		}

		if (s > separation)
		{
			separation = s;
			normalIndex = i;
		}
	}

	// If every edge was skipped, normalIndex stays 0 and separation stays -ph_maxFloat, so the
	// inside case below uses edge 0.
	int32 vertIndex1 = normalIndex;
	int32 vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
	phVec2 v1 = vertices[vertIndex1];
	phVec2 v2 = vertices[vertIndex2];

	// The centre is inside the polygon (or every edge in reach is ignored).
	if (separation < ph_epsilon)
	{
		manifold->pointCount = 1;
		manifold->type = phManifold::e_faceA;
		manifold->localNormal = normals[normalIndex];
		manifold->localPoint = 0.5f * (v1 + v2);
		manifold->points[0].localPoint = circleB->m_p;
		manifold->points[0].id.key = 0;
		return;
	}

	// Which Voronoi region of the face the centre lies in.
	float32 u1 = phDot(cLocal - v1, v2 - v1);
	float32 u2 = phDot(cLocal - v2, v1 - v2);
	// With v1 = (0,0), v2 = (1,0) and the centre at (-0.2, 0.3), u1 = -0.2: the centre lies past
	// v1, so the contact is with vertex v1 at squared distance 0.13.
	if (u1 <= 0.0f)
	{
		if (phDot(cLocal - v1, cLocal - v1) > radius * radius)
		{
			return;
		}

		manifold->pointCount = 1;
		manifold->type = phManifold::e_faceA;
		// When set, the face normal is kept instead of the direction from the vertex.
		if (polygonA->m_faceNormalVertices[vertIndex1])
		{
			manifold->localNormal = normals[normalIndex];
		}
		else
		{
			manifold->localNormal = cLocal - v1;
			manifold->localNormal.Normalize();
		}
		manifold->localPoint = v1;
		manifold->points[0].localPoint = circleB->m_p;
		manifold->points[0].id.key = 0;
	}
	else if (u2 <= 0.0f)
	{
		if (phDot(cLocal - v2, cLocal - v2) > radius * radius)
		{
			return;
		}

		manifold->pointCount = 1;
		manifold->type = phManifold::e_faceA;
		if (polygonA->m_faceNormalVertices[vertIndex2])
		{
			manifold->localNormal = normals[normalIndex];
		}
		else
		{
			manifold->localNormal = cLocal - v2;
			manifold->localNormal.Normalize();
		}
		manifold->localPoint = v2;
		manifold->points[0].localPoint = circleB->m_p;
		manifold->points[0].id.key = 0;
	}
	else
	{
		phVec2 faceCenter = 0.5f * (v1 + v2);
		// In the middle region the centre's distance from the face line decides the contact.
		float32 faceSeparation = phDot(cLocal - faceCenter, normals[vertIndex1]);
		if (faceSeparation > radius)
		{
			return;
		}

		manifold->pointCount = 1;
		manifold->type = phManifold::e_faceA;
		manifold->localNormal = normals[vertIndex1];
		manifold->localPoint = faceCenter;
		manifold->points[0].localPoint = circleB->m_p;
		manifold->points[0].id.key = 0;
	}
}
