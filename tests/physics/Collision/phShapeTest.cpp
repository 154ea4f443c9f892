/*
 * Checks circle and polygon shapes: how each is constructed, and the mass data each computes. Also
 * covers outline validation in Set, cloning into a block allocator, and point containment. The
 * rest covers ray casts and bounding boxes under transforms. Most tests are tables of cases whose
 * expected values are worked by hand in the comments. Shapes come from MakeCircle, phMakeBox and
 * phMakePolygon, and phMakeTransform(x, y, angle) places them. Refused outlines are observed
 * through phReportRecorder, whose count rises by one per report.
 */
#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"
#include "phTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
void ExpectVecNear(const phVec2& actual, const phVec2& expected, float32 tolerance = 1e-6f)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
}

phCircleShape MakeCircle(float32 radius, phVec2 center = phVec2(0.0f, 0.0f))
{
	phCircleShape circle;
	circle.m_radius = radius;
	circle.m_p = center;
	return circle;
}

TEST(phShape, NewShapesStartEmpty)
{
	phCircleShape circle;
	EXPECT_EQ(circle.GetType(), phShape::e_circle);
	EXPECT_EQ(circle.m_radius, 0.0f);
	EXPECT_EQ(circle.m_p, phVec2(0, 0));

	phPolygonShape polygon;
	EXPECT_EQ(polygon.GetType(), phShape::e_polygon);
	EXPECT_EQ(polygon.m_radius, ph_polygonRadius);
	EXPECT_EQ(polygon.m_vertexCount, 0);
	EXPECT_EQ(polygon.m_centroid, phVec2(0, 0));
	for (int i = 0; i < ph_maxPolygonVertices; ++i)
	{
		EXPECT_EQ(polygon.m_ignoredEdges[i], 0);
		EXPECT_EQ(polygon.m_faceNormalVertices[i], 0);
	}
}

// The outline runs counter-clockwise, and each normal points outward from the edge leaving vertex
// i.
TEST(phPolygonShape, UnitSquareAboutItsCorner)
{
	phPolygonShape square = phMakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
	ASSERT_EQ(square.m_vertexCount, 4);
	EXPECT_EQ(square.m_normals[0], phVec2(0, -1));
	EXPECT_EQ(square.m_normals[1], phVec2(1, 0));
	EXPECT_EQ(square.m_normals[2], phVec2(0, 1));
	EXPECT_EQ(square.m_normals[3], phVec2(-1, 0));
	ExpectVecNear(square.m_centroid, phVec2(0.5f, 0.5f));

	phMassData md;
	square.ComputeMass(&md, 1.0f);
	EXPECT_FLOAT_EQ(md.mass, 1.0f);
	ExpectVecNear(md.center, phVec2(0.5f, 0.5f));
	// Rotational inertia is taken about the shape origin, the corner: m(w² + h²)/12 + m|c|² = 2/12
	// + 0.5 = 2/3.
	EXPECT_FLOAT_EQ(md.I, 2.0f / 3.0f);

	// Mass and inertia scale linearly with density.
	square.ComputeMass(&md, 2.5f);
	EXPECT_FLOAT_EQ(md.mass, 2.5f);
	EXPECT_FLOAT_EQ(md.I, 2.5f * 2.0f / 3.0f);
}

TEST(phPolygonShape, MassDataOfOtherOutlines)
{
	// A 2 x 4 box about its centre: I = m (w^2 + h^2) / 12; off-centre adds m |c|^2.
	phPolygonShape centred = phMakeBox(1, 2);
	phMassData md;
	// Density 0.5 times area 8 gives mass 4.
	centred.ComputeMass(&md, 0.5f);
	EXPECT_FLOAT_EQ(md.mass, 4.0f);
	ExpectVecNear(md.center, phVec2(0, 0));
	EXPECT_FLOAT_EQ(md.I, 4.0f * (4.0f + 16.0f) / 12.0f);

	phPolygonShape shifted = phMakeBox(1, 2, phVec2(3, -1));
	shifted.ComputeMass(&md, 0.5f);
	EXPECT_FLOAT_EQ(md.mass, 4.0f);
	ExpectVecNear(md.center, phVec2(3, -1), 1e-5f);
	// The offset centre (3, -1) has |c|² = 10, adding 4 × 10 = 40 to the centred value.
	EXPECT_NEAR(md.I, 4.0f * (4.0f + 16.0f) / 12.0f + 4.0f * 10.0f, 1e-4f);
	ExpectVecNear(shifted.m_centroid, phVec2(3, -1), 1e-5f);

	// A right triangle: area 2, centroid at a third of its legs.
	phPolygonShape triangle = phMakePolygon({{0, 0}, {2, 0}, {0, 2}});
	triangle.ComputeMass(&md, 1.0f);
	EXPECT_FLOAT_EQ(md.mass, 2.0f);
	ExpectVecNear(md.center, phVec2(2.0f / 3.0f, 2.0f / 3.0f));
	// Edge 1 runs from (2, 0) to (0, 2), so its outward normal is (1, 1)/√2.
	ExpectVecNear(triangle.m_normals[1], phVec2(std::sqrt(0.5f), std::sqrt(0.5f)));

	// A segment has no mass and its centre at its midpoint.
	phPolygonShape segment = phMakePolygon({{-1, 2}, {3, 4}});
	segment.ComputeMass(&md, 10.0f);
	EXPECT_EQ(md.mass, 0.0f);
	EXPECT_EQ(md.I, 0.0f);
	EXPECT_EQ(md.center, phVec2(1, 3));
	EXPECT_EQ(segment.m_centroid, phVec2(1, 3));
}

TEST(phCircleShape, MassData)
{
	phCircleShape circle = MakeCircle(0.5f, phVec2(1, 2));
	phMassData md;
	circle.ComputeMass(&md, 2.0f);
	// Mass is density times πr², here 2 × π × 0.25. Inertia about the origin is m(r²/2 + |c|²) =
	// m(0.125 + 5), since the centre (1, 2) has |c|² = 5.
	float32 mass = 2.0f * 3.1415927f * 0.25f;
	EXPECT_FLOAT_EQ(md.mass, mass);
	EXPECT_EQ(md.center, phVec2(1, 2));
	EXPECT_FLOAT_EQ(md.I, mass * (0.125f + 5.0f));
}

TEST(phPolygonShape, SetRefusesOutlinesItCannotHoldAndReports)
{
	struct Case
	{
		const char* what;
		std::vector<phVec2> vertices;
	};
	const Case cases[] = {
		{"no vertices", {}},
		{"one vertex", {{1, 1}}},
		{"nine vertices", {{0, 0}, {1, 0}, {2, 0.5f}, {2.5f, 1}, {2.5f, 2}, {2, 2.5f}, {1, 3}, {0, 3}, {-1, 1}}},
		{"collinear", {{0, 0}, {1, 1}, {2, 2}}},
		{"all in one point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
		{"clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
		{"zero-length segment", {{2, 3}, {2, 3}}},
	};

	phReportRecorder recorder;
	for (const Case& c : cases)
	{
		phPolygonShape polygon = phMakeBox(0.5f, 0.5f);
		// A marker beyond the box's four vertices; the copy below shows that a refused Set leaves
		// even unused slots alone.
		polygon.m_ignoredEdges[7] = 1;
		phPolygonShape before = polygon;
		// Each refused outline must add exactly one report.
		size_t reports = recorder.count();

		EXPECT_FALSE(polygon.Set(c.vertices.data(), static_cast<int32>(c.vertices.size()))) << c.what;
		EXPECT_EQ(recorder.count(), reports + 1) << c.what;

		// Nothing was written.
		EXPECT_EQ(polygon.m_vertexCount, before.m_vertexCount) << c.what;
		EXPECT_EQ(polygon.m_centroid, before.m_centroid) << c.what;
		for (int i = 0; i < ph_maxPolygonVertices; ++i)
		{
			EXPECT_EQ(polygon.m_vertices[i], before.m_vertices[i]) << c.what;
			EXPECT_EQ(polygon.m_normals[i], before.m_normals[i]) << c.what;
			EXPECT_EQ(polygon.m_ignoredEdges[i], before.m_ignoredEdges[i]) << c.what;
			EXPECT_EQ(polygon.m_faceNormalVertices[i], before.m_faceNormalVertices[i]) << c.what;
		}
	}
	// The third case, nine vertices, produced the third message, and it names the offending count.
	EXPECT_NE(phReportRecorder::messages()[2].find("9 vertices"), std::string::npos);

	// The limits themselves are accepted.
	std::vector<phVec2> octagon;
	for (int i = 0; i < 8; ++i)
	{
		float32 a = 2.0f * ph_pi * static_cast<float32>(i) / 8.0f;
		octagon.push_back(phVec2(std::cos(a), std::sin(a)));
	}
	phPolygonShape polygon;
	size_t reports = recorder.count();
	// Eight vertices, as many as the loops above cover, is accepted.
	EXPECT_TRUE(polygon.Set(octagon.data(), 8));
	EXPECT_EQ(polygon.m_vertexCount, 8);
	phVec2 segment[2] = {{0, 0}, {1, 0}};
	EXPECT_TRUE(polygon.Set(segment, 2));
	EXPECT_EQ(polygon.m_vertexCount, 2);
	// Accepted outlines add no report.
	EXPECT_EQ(recorder.count(), reports);
}

TEST(phShape, CloneCopiesEveryFieldIntoTheAllocator)
{
	phBlockAllocator allocator;

	phPolygonShape polygon = phMakePolygon({{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}});
	// Non-default flags, so the copy is checked for more than zeros.
	polygon.m_ignoredEdges[1] = 1;
	polygon.m_ignoredEdges[4] = 1;
	polygon.m_faceNormalVertices[0] = 1;
	polygon.m_faceNormalVertices[3] = 1;

	phShape* clone = polygon.Clone(&allocator);
	ASSERT_EQ(clone->GetType(), phShape::e_polygon);
	const phPolygonShape* copy = static_cast<const phPolygonShape*>(clone);
	EXPECT_EQ(copy->m_vertexCount, 5);
	EXPECT_EQ(copy->m_radius, polygon.m_radius);
	EXPECT_EQ(copy->m_centroid, polygon.m_centroid);
	for (int i = 0; i < ph_maxPolygonVertices; ++i)
	{
		EXPECT_EQ(copy->m_vertices[i], polygon.m_vertices[i]);
		EXPECT_EQ(copy->m_normals[i], polygon.m_normals[i]);
		EXPECT_EQ(copy->m_ignoredEdges[i], polygon.m_ignoredEdges[i]);
		EXPECT_EQ(copy->m_faceNormalVertices[i], polygon.m_faceNormalVertices[i]);
	}
	// The clone was built in a block from the allocator. It is destroyed in place and the block
	// returned with the polygon's size, matching how Clone asked for it.
	clone->~phShape();
	allocator.Free(clone, sizeof(phPolygonShape));
	// The block goes back to its class and serves the next clone.
	EXPECT_EQ(polygon.Clone(&allocator), clone);

	phCircleShape circle = MakeCircle(0.75f, phVec2(-1, 4));
	phShape* circleClone = circle.Clone(&allocator);
	ASSERT_EQ(circleClone->GetType(), phShape::e_circle);
	EXPECT_EQ(circleClone->m_radius, 0.75f);
	EXPECT_EQ(static_cast<phCircleShape*>(circleClone)->m_p, phVec2(-1, 4));
}

TEST(phShape, TestPoint)
{
	// A unit circle centred at (1, 0). The point (0.3, 0.7) is √0.98 from the centre, inside;
	// (0.2, 0.7) is √1.13 away, outside.
	phCircleShape circle = MakeCircle(1.0f, phVec2(1, 0));
	// Half-extents 1 and 0.5: x spans -1..1 and y -0.5..0.5, with edges and vertices counting as
	// inside.
	phPolygonShape box = phMakeBox(1, 0.5f);
	phTransform identity;
	identity.SetIdentity();

	struct Case
	{
		const phShape* shape;
		phVec2 point;
		bool inside;
	};
	const Case cases[] = {
		{&circle, {1, 0}, true},
		{&circle, {2, 0}, true},          // on the rim
		{&circle, {1, -1}, true},         // on the rim
		{&circle, {2.001f, 0}, false},
		{&circle, {0.3f, 0.7f}, true},
		{&circle, {0.2f, 0.7f}, false},
		{&box, {0, 0}, true},
		{&box, {1, 0.25f}, true},         // on an edge
		{&box, {-1, -0.5f}, true},        // on a vertex
		{&box, {1.001f, 0}, false},
		{&box, {0, 0.505f}, false},       // the skin does not count
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.shape->TestPoint(identity, c.point), c.inside) << c.point.x << "," << c.point.y;
	}

	// Under a transform the test follows the shape: the box turned a quarter turn about (2, 3)
	// spans x 1.5..2.5 and y 2..4; the circle's centre moves to (2, 4).
	phTransform xf = phMakeTransform(2, 3, 0.5f * ph_pi);
	// For the circle, (2, 4.9) is 0.9 from the moved centre, inside. (2, 5.1) is 1.1 away, and (1,
	// 3) is about 1.41 away, both outside.
	const Case moved[] = {
		{&box, {2.4f, 3.9f}, true},
		{&box, {2.6f, 3.0f}, false},
		{&box, {2.0f, 4.1f}, false},
		{&circle, {2.0f, 4.9f}, true},
		{&circle, {2.0f, 5.1f}, false},
		{&circle, {1.0f, 3.0f}, false},
	};
	for (const Case& c : moved)
	{
		EXPECT_EQ(c.shape->TestPoint(xf, c.point), c.inside) << c.point.x << "," << c.point.y;
	}
}

struct RayCase
{
	const char* what;
	phVec2 p1, p2;
	float32 maxFraction;
	bool hit;
	float32 fraction;
	phVec2 normal;
};

// The output starts at 99 so a stale value would fail. Fraction and normal are only checked when
// both the call and the case report a hit.
void RunRayCases(const phShape& shape, const phTransform& xf, const std::vector<RayCase>& cases)
{
	for (const RayCase& c : cases)
	{
		phRayCastInput input{c.p1, c.p2, c.maxFraction};
		phRayCastOutput output{{99, 99}, 99};
		bool hit = shape.RayCast(&output, input, xf);
		EXPECT_EQ(hit, c.hit) << c.what;
		if (hit && c.hit)
		{
			EXPECT_NEAR(output.fraction, c.fraction, 1e-6f) << c.what;
			ExpectVecNear(output.normal, c.normal, 1e-5f);
		}
	}
}

TEST(phCircleShape, RayCast)
{
	phCircleShape circle = MakeCircle(1.0f, phVec2(1, 1));
	phTransform xf = phMakeTransform(-1, -1, 0);  // centre at the origin
	// Head on, the ray is 6 long and reaches the rim at x -1 after 2, so the fraction is 1/3. From
	// above, it is 10 long and meets y 1 after 4, giving 0.4. A maxFraction of 0.3 stops before
	// 1/3. A fraction of exactly 1 still counts as a hit.
	RunRayCases(circle, xf, {
		{"head on", {-3, 0}, {3, 0}, 1, true, 1.0f / 3.0f, {-1, 0}},
		{"from above", {0, 5}, {0, -5}, 1, true, 0.4f, {0, 1}},
		{"ends on the rim", {-3, 0}, {-1, 0}, 1, true, 1, {-1, 0}},
		{"clipped short", {-3, 0}, {3, 0}, 0.3f, false, 0, {}},
		{"starts inside", {0, 0}, {3, 0}, 1, false, 0, {}},
		{"misses", {-3, 1.01f}, {3, 1.01f}, 1, false, 0, {}},
		{"points away", {-3, 0}, {-6, 0}, 1, false, 0, {}},
		{"zero length", {-3, 0}, {-3, 0}, 1, false, 0, {}},
	});
}

TEST(phPolygonShape, RayCast)
{
	phPolygonShape box = phMakeBox(1, 1);
	phTransform identity;
	identity.SetIdentity();
	// Into the top face, the ray is 4 long and meets y 1 after 2, giving 0.5. Along y = 1, the ray
	// enters through the left face at x -1, so the shared boundary counts. Past a corner, the line
	// y = x + 3 is at y 2 when x is -1, above the box.
	RunRayCases(box, identity, {
		{"into the left face", {-3, 0}, {3, 0}, 1, true, 1.0f / 3.0f, {-1, 0}},
		{"into the top face", {0.5f, 3}, {0.5f, -1}, 1, true, 0.5f, {0, 1}},
		{"clipped short", {-3, 0}, {3, 0}, 0.3f, false, 0, {}},
		{"reaches the face exactly", {-3, 0}, {-1, 0}, 1, true, 1, {-1, 0}},
		{"starts inside", {0, 0}, {3, 0}, 1, false, 0, {}},
		{"parallel outside an edge", {-3, 1.5f}, {3, 1.5f}, 1, false, 0, {}},
		{"parallel along the extended edge line", {-3, 1}, {3, 1}, 1, true, 1.0f / 3.0f, {-1, 0}},
		{"misses past a corner", {-3, 0}, {0, 3}, 1, false, 0, {}},
	});

	// Rotated a quarter turn about (5, 0): the world normal turns with it.
	RunRayCases(phMakeBox(1, 0.5f), phMakeTransform(5, 0, 0.5f * ph_pi), {
		{"rotated", {5, 4}, {5, 0}, 1, true, 0.75f, {0, 1}},
	});

	phPolygonShape segment = phMakePolygon({{-1, 0}, {1, 0}});
	// A segment is hit from either side, with the normal facing the ray's start. A ray ending at y
	// -1 falls short of it.
	RunRayCases(segment, identity, {
		{"segment from below", {0, -2}, {0, 2}, 1, true, 0.5f, {0, -1}},
		{"segment from above", {0.5f, 2}, {0.5f, -2}, 1, true, 0.5f, {0, 1}},
		{"segment missed beside it", {1.5f, -2}, {1.5f, 2}, 1, false, 0, {}},
		{"segment parallel", {-2, 0}, {2, 0}, 1, false, 0, {}},
		{"segment not reached", {0, -2}, {0, -1}, 1, false, 0, {}},
		// The segment test ignores maxFraction.
		{"segment past maxFraction", {0, -2}, {0, 2}, 0.25f, true, 0.5f, {0, -1}},
	});
}

TEST(phShape, ComputeAABB)
{
	phAABB aabb;
	// A quarter turn moves the local centre (1, 0) to (0, 1), and adding (2, 3) gives (2, 4). The
	// box then spans ±0.5 about that point.
	MakeCircle(0.5f, phVec2(1, 0)).ComputeAABB(&aabb, phMakeTransform(2, 3, 0.5f * ph_pi));
	ExpectVecNear(aabb.lowerBound, phVec2(1.5f, 3.5f));
	ExpectVecNear(aabb.upperBound, phVec2(2.5f, 4.5f));

	// A box turned by 45 degrees, widened by its skin.
	phMakeBox(1, 1).ComputeAABB(&aabb, phMakeTransform(10, 0, 0.25f * ph_pi));
	// Turned by 45 degrees, the corners of the 2 x 2 box lie √2 from its centre along each axis.
	float32 r = std::sqrt(2.0f) + ph_polygonRadius;
	ExpectVecNear(aabb.lowerBound, phVec2(10 - r, -r), 1e-5f);
	ExpectVecNear(aabb.upperBound, phVec2(10 + r, r), 1e-5f);
}
}
