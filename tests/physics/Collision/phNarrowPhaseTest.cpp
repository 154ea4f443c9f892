/*
 * Checks the narrow-phase routines: circle against circle, polygon against circle, polygon against
 * polygon, and the segment clipper they use. Most tests are tables of cases with hand-worked
 * expected values. Every collide call starts from a manifold filled with markers by Untouched. The
 * checks can then tell which fields the call wrote. The point count is always expected to be
 * written. The type and frame data are expected only when there are points. Impulses and tangent
 * speed are expected to stay untouched. MaxSeparation is a brute-force reference, used to confirm
 * that the polygon cases sit where their comments say.
 */
#include "Collision/phCollision.h"
#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"
#include "phTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Compares each component within the tolerance and tags any failure with the case label.
void ExpectVecNear(const phVec2& actual, const phVec2& expected, float32 tolerance, const char* what)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// The centre is in the shape's local frame; the transform passed to a collide call places it in
// the world.
phCircleShape MakeCircle(float32 radius, phVec2 center = phVec2(0.0f, 0.0f))
{
	phCircleShape circle;
	circle.m_radius = radius;
	circle.m_p = center;
	return circle;
}

phTransform Identity()
{
	phTransform xf;
	xf.SetIdentity();
	return xf;
}

// A manifold filled with markers, to see which fields a collide function wrote.
phManifold Untouched()
{
	phManifold manifold;
	manifold.type = 99;
	manifold.pointCount = 99;
	manifold.tangentSpeed = 7.0f;
	manifold.localNormal.Set(99, 99);
	manifold.localPoint.Set(99, 99);
	for (phManifoldPoint& point : manifold.points)
	{
		point.normalImpulse = 5.0f;
		point.tangentImpulse = 6.0f;
		point.localPoint.Set(99, 99);
		point.id.key = 0xdeadbeef;
	}
	return manifold;
}

// The largest separation of polygon 2 from the faces of polygon 1, by brute force.
float32 MaxSeparation(const phPolygonShape& p1, const phTransform& xf1, const phPolygonShape& p2, const phTransform& xf2)
{
	// For each face of p1 in world space, takes p2's deepest vertex along that face's outward
	// normal, then keeps the largest over all faces. A positive result means some face of p1
	// separates the shapes. Example: two 1 x 1 boxes with B centred at y 0.97. A's top face is at
	// y 0.5, B's lowest vertices are at 0.47, so that face gives -0.03.
	float32 best = -ph_maxFloat;
	for (int32 i = 0; i < p1.m_vertexCount; ++i)
	{
		phVec2 n = phMul(xf1.R, p1.m_normals[i]);
		phVec2 v = phMul(xf1, p1.m_vertices[i]);
		float32 deepest = ph_maxFloat;
		for (int32 j = 0; j < p2.m_vertexCount; ++j)
		{
			deepest = std::min(deepest, phDot(phMul(xf2, p2.m_vertices[j]) - v, n));
		}
		best = std::max(best, deepest);
	}
	return best;
}

TEST(phCollideCircles, TouchAtTheSumOfRadiiAndNotBeyond)
{
	struct Case
	{
		const char* what;
		phVec2 centerA;
		phTransform xfA;
		phVec2 centerB;
		phTransform xfB;
		int32 pointCount;
	};
	// The smallest float above 1.0, so the centres are just farther apart than the radii sum 1.0.
	// The case expects no contact, so touching means a distance of at most the sum, with no slack.
	const float32 past = std::nextafter(1.0f, 2.0f);
	// Through the transforms, A's centre lands at (0, 2) and B's at (0, 1.75), a distance of 0.25.
	// With B moved to y 3.05 its centre is at (0, 3.55), a distance of 1.55, beyond the sum of 1.
	const Case cases[] = {
		{"exactly touching", {0, 0}, Identity(), {1, 0}, Identity(), 1},
		{"a hair apart", {0, 0}, Identity(), {past, 0}, Identity(), 0},
		{"overlapping", {0, 0}, Identity(), {0.3f, 0.4f}, Identity(), 1},
		{"concentric", {0, 0}, Identity(), {0, 0}, Identity(), 1},
		{"through the transforms", {0.5f, 0}, phMakeTransform(-0.5f, 2, 0), {0, 0.5f}, phMakeTransform(0, 1.25f, 0), 1},
		{"apart through the transforms", {0.5f, 0}, phMakeTransform(-0.5f, 2, 0), {0, 0.5f}, phMakeTransform(0, 3.05f, 0), 0},
	};
	for (const Case& c : cases)
	{
		phCircleShape a = MakeCircle(0.5f, c.centerA);
		phCircleShape b = MakeCircle(0.5f, c.centerB);
		// Markers let the checks below show that impulses and tangent speed are never written, and
		// that the type is left alone when there is no point.
		phManifold manifold = Untouched();
		phCollideCircles(&manifold, &a, c.xfA, &b, c.xfB);
		EXPECT_EQ(manifold.pointCount, c.pointCount) << c.what;
		EXPECT_EQ(manifold.tangentSpeed, 7.0f) << c.what;
		EXPECT_EQ(manifold.points[0].normalImpulse, 5.0f) << c.what;
		if (c.pointCount == 1)
		{
			EXPECT_EQ(manifold.type, phManifold::e_circles) << c.what;
			EXPECT_EQ(manifold.localPoint, c.centerA) << c.what;
			// For circle manifolds only the two centres are stored; the normal is expected zero.
			EXPECT_EQ(manifold.localNormal, phVec2(0, 0)) << c.what;
			EXPECT_EQ(manifold.points[0].localPoint, c.centerB) << c.what;
			EXPECT_EQ(manifold.points[0].id.key, 0u) << c.what;
		}
		else
		{
			EXPECT_EQ(manifold.type, 99) << c.what;
		}
	}
}

TEST(phCollidePolygonAndCircle, RegionsAndFlags)
{
	// A 2 x 2 box about the origin and a circle of radius 0.25: contact within 0.26 of the box.
	const float32 s = std::sqrt(0.5f);
	const phVec2 diagonalUp(s, s);
	// The unit direction from the corner (1, -1) to a circle centre at (1.1, -1.05).
	phVec2 diagonalDown(0.1f, -0.05f);
	diagonalDown.Normalize();

	struct Case
	{
		const char* what;
		phVec2 center;
		std::vector<int> ignoredEdges;
		std::vector<int> faceNormalVertices;
		int32 pointCount;
		phVec2 localNormal;
		phVec2 localPoint;
	};
	// The box vertices run (-1,-1), (1,-1), (1,1), (-1,1), so face 1 is x = 1 between vertices 1
	// and 2. At (1.1, 1.1), faces 1 and 2 tie at separation 0.1 and face 1 is expected. At (1.2,
	// 1.2), the corner distance is about 0.283, past reach. With edge 1 ignored at (1.1, 0), faces
	// 0 and 2 tie at -1 and face 0 is expected. A face contact gives that face's midpoint as the
	// local point.
	const Case cases[] = {
		{"centre inside: face of largest separation", {0.5f, 0.1f}, {}, {}, 1, {1, 0}, {1, 0}},
		{"face region", {1.2f, 0}, {}, {}, 1, {1, 0}, {1, 0}},
		{"face region out of reach", {1.3f, 0}, {}, {}, 0, {}, {}},
		{"second vertex of the face", {1.1f, 1.1f}, {}, {}, 1, diagonalUp, {1, 1}},
		{"second vertex, face-normal flag", {1.1f, 1.1f}, {}, {2}, 1, {1, 0}, {1, 1}},
		{"second vertex, flag on another vertex", {1.1f, 1.1f}, {}, {1, 3}, 1, diagonalUp, {1, 1}},
		{"first vertex of the face", {1.1f, -1.05f}, {}, {}, 1, diagonalDown, {1, -1}},
		{"first vertex, face-normal flag", {1.1f, -1.05f}, {}, {1}, 1, {1, 0}, {1, -1}},
		{"vertex out of reach", {1.2f, 1.2f}, {}, {}, 0, {}, {}},
		{"ignored edge: pushed through another face", {1.1f, 0}, {1}, {}, 1, {0, -1}, {0, -1}},
		{"ignored edge out of reach still separates", {1.3f, 0}, {1}, {}, 0, {}, {}},
		{"every edge in reach ignored: face 0, inside", {1.1f, 0}, {0, 1, 2, 3}, {}, 1, {0, -1}, {0, -1}},
	};

	// phMakeBox(1, 1) gives half-extents of 1, the 2 x 2 box the cases assume.
	const phPolygonShape plain = phMakeBox(1, 1);
	for (const Case& c : cases)
	{
		phPolygonShape box = plain;
		for (int i : c.ignoredEdges)
		{
			box.m_ignoredEdges[i] = 1;
		}
		for (int i : c.faceNormalVertices)
		{
			box.m_faceNormalVertices[i] = 1;
		}
		phCircleShape circle = MakeCircle(0.25f, phVec2(0.5f, -0.5f));
		// The circle sits at (0.5, -0.5) in its own frame, so this translation puts its world
		// centre exactly at c.center.
		phTransform xfB = phMakeTransform(c.center.x - 0.5f, c.center.y + 0.5f, 0);

		phManifold manifold = Untouched();
		phCollidePolygonAndCircle(&manifold, &box, Identity(), &circle, xfB);
		ASSERT_EQ(manifold.pointCount, c.pointCount) << c.what;
		if (c.pointCount == 0)
		{
			EXPECT_EQ(manifold.type, 99) << c.what;
			continue;
		}
		EXPECT_EQ(manifold.type, phManifold::e_faceA) << c.what;
		ExpectVecNear(manifold.localNormal, c.localNormal, 1e-5f, c.what);
		ExpectVecNear(manifold.localPoint, c.localPoint, 1e-5f, c.what);
		// The point stays in the circle's local frame, not the world.
		EXPECT_EQ(manifold.points[0].localPoint, circle.m_p) << c.what;
		EXPECT_EQ(manifold.points[0].id.key, 0u) << c.what;
		EXPECT_EQ(manifold.points[0].normalImpulse, 5.0f) << c.what;
		EXPECT_EQ(manifold.tangentSpeed, 7.0f) << c.what;
	}

	// The polygon's own frame: turned a quarter turn about (5, 5), the face region case reads the
	// same in local terms.
	phCircleShape circle = MakeCircle(0.25f);
	phManifold manifold = Untouched();
	// A quarter turn maps local (1, 0) to world (0, 1). So the circle's world offset (0, 1.2) from
	// the box centre is local (1.2, 0), the face region case above.
	phCollidePolygonAndCircle(&manifold, &plain, phMakeTransform(5, 5, 0.5f * ph_pi), &circle,
		phMakeTransform(5, 6.2f, 0));
	ASSERT_EQ(manifold.pointCount, 1);
	ExpectVecNear(manifold.localNormal, phVec2(1, 0), 1e-5f, "turned");
	ExpectVecNear(manifold.localPoint, phVec2(1, 0), 1e-5f, "turned");
}

// The ground top is at y 0.5 and the box bottom at 0.995 - 0.5 = 0.495, an overlap of 0.005. A's
// top face becomes the reference, and the points come from B's bottom corners in B's frame.
TEST(phCollidePolygons, RestingBoxesKeepTwoPointsWithStableIds)
{
	phPolygonShape ground = phMakeBox(5, 0.5f);
	phPolygonShape box = phMakeBox(0.5f, 0.5f);
	const phTransform xfA = Identity();

	phManifold manifold = Untouched();
	phCollidePolygons(&manifold, &ground, xfA, &box, phMakeTransform(0, 0.995f, 0));
	ASSERT_EQ(manifold.pointCount, 2);
	EXPECT_EQ(manifold.type, phManifold::e_faceA);
	ExpectVecNear(manifold.localNormal, phVec2(0, 1), 1e-6f, "normal");
	ExpectVecNear(manifold.localPoint, phVec2(0, 0.5f), 1e-6f, "plane point");
	ExpectVecNear(manifold.points[0].localPoint, phVec2(-0.5f, -0.5f), 1e-5f, "point 0");
	ExpectVecNear(manifold.points[1].localPoint, phVec2(0.5f, -0.5f), 1e-5f, "point 1");
	// The ground's top face (edge 2) against the box's bottom edge (edge 0, vertices 0 and 1).
	EXPECT_EQ(manifold.points[0].id.features.referenceEdge, 2);
	EXPECT_EQ(manifold.points[0].id.features.incidentEdge, 0);
	EXPECT_EQ(manifold.points[0].id.features.incidentVertex, 0);
	EXPECT_EQ(manifold.points[0].id.features.flip, 0);
	EXPECT_EQ(manifold.points[1].id.features.incidentEdge, 1);
	EXPECT_EQ(manifold.points[1].id.features.incidentVertex, 1);
	EXPECT_EQ(manifold.points[0].normalImpulse, 5.0f);
	EXPECT_EQ(manifold.tangentSpeed, 7.0f);
	// The two keys must differ so that each point's carried-over impulse can be matched to its own
	// feature.
	const uint32 key0 = manifold.points[0].id.key;
	const uint32 key1 = manifold.points[1].id.key;
	EXPECT_NE(key0, key1);

	// The box jitters as a resting body does from step to step: the same features keep making
	// the same points, so the solver's impulses carry over.
	std::mt19937 rng(11);
	// The fixed seed makes the 60 steps repeat exactly from run to run.
	std::uniform_real_distribution<float32> jitter(-1.0f, 1.0f);
	phVec2 position(0, 0.995f);
	float32 angle = 0;
	for (int step = 0; step < 60; ++step)
	{
		position += phVec2(0.01f * jitter(rng), 0.0008f * jitter(rng));
		// Keeps the box bottom between 0.492 and 0.498: always overlapping the ground top at 0.5,
		// and never deep enough to change features.
		position.y = phClamp(position.y, 0.992f, 0.998f);
		angle = phClamp(angle + 0.001f * jitter(rng), -0.004f, 0.004f);
		phManifold next = Untouched();
		phCollidePolygons(&next, &ground, xfA, &box, phMakeTransform(position.x, position.y, angle));
		ASSERT_EQ(next.pointCount, 2) << step;
		EXPECT_EQ(next.type, phManifold::e_faceA) << step;
		EXPECT_EQ(next.points[0].id.key, key0) << step;
		EXPECT_EQ(next.points[1].id.key, key1) << step;
	}
}

TEST(phCollidePolygons, ReferenceFaceStaysOnAUnlessBIsClearlyBetter)
{
	// A is turned about its centre and B rests on it: turning A makes B's face slightly the better
	// axis; only a clear margin (2 % plus 0.001) moves the reference face to B.
	struct Case
	{
		float32 angleA;
		int32 type;
	};
	const Case cases[] = {
		{0.0f, phManifold::e_faceA},   // equal separations
		{0.04f, phManifold::e_faceA},  // B better, but within the margin
		{0.10f, phManifold::e_faceB},  // B clearly better
	};
	phPolygonShape box = phMakeBox(0.5f, 0.5f);
	for (const Case& c : cases)
	{
		phTransform xfA = phMakeTransform(0, 0, c.angleA);
		phTransform xfB = phMakeTransform(0, 0.97f, 0);
		float32 separationA = MaxSeparation(box, xfA, box, xfB);
		float32 separationB = MaxSeparation(box, xfB, box, xfA);
		// Separations here are negative. For example, sepA -0.03 gives a threshold of 0.98 × -0.03
		// + 0.001 = -0.0284, and B must exceed it to take over.
		float32 threshold = 0.98f * separationA + 0.001f;
		// These asserts confirm with 0.0005 of slack that each chosen angle really falls inside or
		// outside the margin. The expected type then tests the rule rather than rounding luck.
		if (c.angleA == 0.04f)
		{
			ASSERT_GT(separationB, separationA);
			ASSERT_LT(separationB, threshold - 0.0005f);
		}
		if (c.type == phManifold::e_faceB)
		{
			ASSERT_GT(separationB, threshold + 0.0005f);
		}

		phManifold manifold = Untouched();
		phCollidePolygons(&manifold, &box, xfA, &box, xfB);
		EXPECT_EQ(manifold.type, c.type) << c.angleA;
		ASSERT_GE(manifold.pointCount, 1) << c.angleA;
		// When B's face is the reference, every point's feature id is expected to carry the flip
		// flag.
		uint8 flip = c.type == phManifold::e_faceB ? 1 : 0;
		for (int32 i = 0; i < manifold.pointCount; ++i)
		{
			EXPECT_EQ(manifold.points[i].id.features.flip, flip) << c.angleA;
		}
		// The normal belongs to the reference polygon's frame: B's bottom face, or A's top face.
		phVec2 expectedNormal = c.type == phManifold::e_faceB ? phVec2(0, -1) : phVec2(0, 1);
		ExpectVecNear(manifold.localNormal, expectedNormal, 1e-5f, "normal");
	}
}

TEST(phCollidePolygons, SeparatedOrUnclippablePairsHaveNoPoints)
{
	phPolygonShape box = phMakeBox(0.5f, 0.5f);

	// Apart by more than the two skins: nothing is written past the point count.
	phManifold apart = Untouched();
	// The faces are 0.021 apart.
	phCollidePolygons(&apart, &box, Identity(), &box, phMakeTransform(1.021f, 0, 0));
	EXPECT_EQ(apart.pointCount, 0);
	EXPECT_EQ(apart.type, 99);

	// Within the skins: touching.
	phManifold skins = Untouched();
	// The faces are 0.019 apart, so two points are expected.
	phCollidePolygons(&skins, &box, Identity(), &box, phMakeTransform(1.019f, 0, 0));
	EXPECT_EQ(skins.pointCount, 2);

	// Two slender shapes crossing deeply: the incident edge lies outside the reference face's side
	// planes, so clipping leaves fewer than two points; the type is already written.
	phPolygonShape a = phMakePolygon({{-0.417304456f, 0.00394427776f}, {0.778706789f, -0.887226403f},
		{0.281958938f, 0.484477639f}, {-0.0836705789f, 0.913965344f}});
	phPolygonShape b = phMakePolygon({{-0.0420070291f, -0.974098206f}, {0.132042885f, -0.949471712f},
		{0.501224875f, -0.822380483f}, {0.0463638306f, 0.76517272f}, {-0.0141640073f, -0.0533025265f}});
	phTransform xfB = phMakeTransform(-0.144222111f, -0.485572457f, 2.85039663f);
	// Both brute-force separations are negative, so the shapes do overlap. The empty result must
	// therefore come from clipping, not from a separating face.
	ASSERT_LT(MaxSeparation(a, Identity(), b, xfB), 0.0f);
	ASSERT_LT(MaxSeparation(b, xfB, a, Identity()), 0.0f);
	phManifold crossing = Untouched();
	phCollidePolygons(&crossing, &a, Identity(), &b, xfB);
	EXPECT_EQ(crossing.pointCount, 0);
	EXPECT_EQ(crossing.type, phManifold::e_faceA);
}

TEST(phClipSegmentToLine, KeepsThePartBehindTheLine)
{
	// The whole key is zeroed first, so only incidentVertex carries the tag.
	auto vertex = [](float32 x, float32 y, uint8 tag)
	{
		phClipVertex v;
		v.v.Set(x, y);
		v.id.key = 0;
		v.id.features.incidentVertex = tag;
		return v;
	};
	struct Case
	{
		const char* what;
		phVec2 p0, p1;
		int32 count;
		std::vector<phVec2> points;
		std::vector<uint8> tags;
	};
	// The line x = 1, keeping x <= 1.
	const Case cases[] = {
		{"both behind", {0, 0}, {0.5f, 1}, 2, {{0, 0}, {0.5f, 1}}, {0, 1}},
		{"both in front", {2, 0}, {3, 1}, 0, {}, {}},
		{"first in front", {3, 0}, {-1, 4}, 2, {{-1, 4}, {1, 2}}, {1, 0}},
		{"second in front", {0, 0}, {2, 2}, 2, {{0, 0}, {1, 1}}, {0, 1}},
		{"one on the line, one in front", {1, 0}, {2, 0}, 1, {{1, 0}}, {0}},
		{"both on the line", {1, 0}, {1, 5}, 2, {{1, 0}, {1, 5}}, {0, 1}},
	};
	for (const Case& c : cases)
	{
		phClipVertex in[2] = {vertex(c.p0.x, c.p0.y, 0), vertex(c.p1.x, c.p1.y, 1)};
		phClipVertex out[2];
		// Keeps points whose distance dot(n, v) - offset is at most zero. In "first in front", the
		// distances are 2 and -2. The crossing then lies halfway, at (1, 2), after the kept
		// vertex.
		int32 count = phClipSegmentToLine(out, in, phVec2(1, 0), 1.0f);
		ASSERT_EQ(count, c.count) << c.what;
		for (int32 i = 0; i < count; ++i)
		{
			ExpectVecNear(out[i].v, c.points[i], 1e-6f, c.what);
			// Per the cases, a crossing point takes the tag of the vertex that was in front. A
			// point on the line counts as behind, and no crossing is added for it.
			EXPECT_EQ(out[i].id.features.incidentVertex, c.tags[i]) << c.what;
		}
	}
}
}
