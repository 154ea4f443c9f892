/*
 * Tests the distance routine between two convex proxies under transforms: its distances, witness
 * points, simplex cache and iteration counts. A wrapper builds the input and supplies a fresh
 * empty cache unless one is passed, and that cache is what lets the warm-start test reuse a
 * result. For random pairs the answer is compared with a brute force in double precision. The
 * brute force turns each proxy's vertices into world coordinates and finds the nearest distance
 * between the resulting hulls, ignoring radii.
 */
#include "Collision/phDistance.h"
#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"
#include "phTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
phCircleShape MakeCircle(float32 radius, phVec2 center = phVec2(0.0f, 0.0f))
{
	phCircleShape circle;
	circle.m_radius = radius;
	circle.m_p = center;
	return circle;
}

phDistanceOutput Distance(const phShape& a, const phTransform& xfA, const phShape& b, const phTransform& xfB,
	bool useRadii, phSimplexCache* cache = nullptr)
{
	phDistanceInput input;
	input.proxyA.Set(&a);
	input.proxyB.Set(&b);
	input.transformA = xfA;
	input.transformB = xfB;
	input.useRadii = useRadii;
	// An empty cache, count 0, makes the routine start from scratch.
	phSimplexCache fresh;
	fresh.count = 0;
	fresh.metric = 0.0f;
	phDistanceOutput output;
	phDistance(&output, cache != nullptr ? cache : &fresh, &input);
	return output;
}

void ExpectVecNear(const phVec2& actual, const phVec2& expected, float32 tolerance = 1e-5f)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Brute force in double precision over world vertex sets (convex hulls).
struct Hull
{
	std::vector<double> x, y;
};

Hull WorldHull(const phDistanceProxy& proxy, const phTransform& xf)
{
	Hull hull;
	for (int32 i = 0; i < proxy.m_count; ++i)
	{
		phVec2 v = phMul(xf, proxy.m_vertices[i]);
		hull.x.push_back(v.x);
		hull.y.push_back(v.y);
	}
	return hull;
}

double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
	double ex = bx - ax, ey = by - ay;
	double ee = ex * ex + ey * ey;
	// A zero-length segment gives t = 0, so the distance is taken to point a.
	double t = ee > 0.0 ? ((px - ax) * ex + (py - ay) * ey) / ee : 0.0;
	t = std::max(0.0, std::min(1.0, t));
	double dx = px - (ax + t * ex), dy = py - (ay + t * ey);
	return std::sqrt(dx * dx + dy * dy);
}

// Whether a point lies inside a counter-clockwise hull of three or more vertices.
bool Inside(double px, double py, const Hull& hull)
{
	size_t n = hull.x.size();
	// A single point or a segment has no inside.
	if (n < 3)
	{
		return false;
	}
	for (size_t i = 0; i < n; ++i)
	{
		size_t j = (i + 1) % n;
		double cross = (hull.x[j] - hull.x[i]) * (py - hull.y[i]) - (hull.y[j] - hull.y[i]) * (px - hull.x[i]);
		// Only a vertex strictly to the right of some edge is outside, so points on the boundary
		// count as inside.
		if (cross < 0.0)
		{
			return false;
		}
	}
	return true;
}

bool SegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
	auto orient = [](double px, double py, double qx, double qy, double rx, double ry)
	{
		return (qx - px) * (ry - py) - (qy - py) * (rx - px);
	};
	double o1 = orient(ax, ay, bx, by, cx, cy), o2 = orient(ax, ay, bx, by, dx, dy);
	double o3 = orient(cx, cy, dx, dy, ax, ay), o4 = orient(cx, cy, dx, dy, bx, by);
	// The test is strict on both sides, so segments that only touch or are collinear do not count
	// as crossing; the vertex-to-edge distances then find the zero.
	return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0));
}

double HullDistance(const Hull& a, const Hull& b)
{
	// The result is 0 if either hull holds a vertex of the other or any edges cross. Otherwise it
	// is the smallest distance from a vertex of one hull to an edge of the other, taken both ways.
	// Each edge runs from a vertex to the next one, wrapping round to the first.
	size_t na = a.x.size(), nb = b.x.size();
	for (size_t i = 0; i < na; ++i)
	{
		if (Inside(a.x[i], a.y[i], b))
		{
			return 0.0;
		}
	}
	for (size_t j = 0; j < nb; ++j)
	{
		if (Inside(b.x[j], b.y[j], a))
		{
			return 0.0;
		}
	}
	double best = 1e300;
	for (size_t i = 0; i < na; ++i)
	{
		size_t i2 = (i + 1) % na;
		for (size_t j = 0; j < nb; ++j)
		{
			size_t j2 = (j + 1) % nb;
			// A hull of one vertex has no real edges, so the crossing test is skipped. Its wrapped
			// edge has zero length and becomes its single point.
			if (na > 1 && nb > 1 && SegmentsCross(a.x[i], a.y[i], a.x[i2], a.y[i2], b.x[j], b.y[j], b.x[j2], b.y[j2]))
			{
				return 0.0;
			}
			best = std::min(best, PointSegmentDistance(b.x[j], b.y[j], a.x[i], a.y[i], a.x[i2], a.y[i2]));
			best = std::min(best, PointSegmentDistance(a.x[i], a.y[i], b.x[j], b.y[j], b.x[j2], b.y[j2]));
		}
	}
	return best;
}

double PointHullDistance(const phVec2& p, const Hull& hull)
{
	Hull point;
	point.x.push_back(p.x);
	point.y.push_back(p.y);
	return HullDistance(point, hull);
}

TEST(phDistance, CirclesFromTheRims)
{
	phCircleShape a = MakeCircle(0.5f);
	phCircleShape b = MakeCircle(0.5f);
	struct Case
	{
		float32 centres;
		float32 distance;
		phVec2 pointA;
		phVec2 pointB;
	};
	// Both radii are 0.5. At centres 2 apart the rims are 1 apart, at 0.5 and 1.5. At 1 they touch
	// at 0.5. At 0.6 they overlap and both witness points sit at the midpoint, 0.3.
	const Case cases[] = {
		{2.0f, 1.0f, {0.5f, 0}, {1.5f, 0}},
		{1.0f, 0.0f, {0.5f, 0}, {0.5f, 0}},
		{0.6f, 0.0f, {0.3f, 0}, {0.3f, 0}},
		{0.0f, 0.0f, {0, 0}, {0, 0}},
	};
	for (const Case& c : cases)
	{
		// B's rotation of 0.3 does not move a circle centred at its origin.
		phDistanceOutput out = Distance(a, phMakeTransform(0, 0, 0), b, phMakeTransform(c.centres, 0, 0.3f), true);
		EXPECT_FLOAT_EQ(out.distance, c.distance) << c.centres;
		ExpectVecNear(out.pointA, c.pointA);
		ExpectVecNear(out.pointB, c.pointB);

		phDistanceOutput bare = Distance(a, phMakeTransform(0, 0, 0), b, phMakeTransform(c.centres, 0, 0.3f), false);
		// Without radii only the centres count, so the distance is the centre distance.
		EXPECT_FLOAT_EQ(bare.distance, c.centres);
	}
}

TEST(phDistance, OverlapsAndSkins)
{
	phPolygonShape box = phMakeBox(0.5f, 0.5f);

	// Overlapping polygons: the origin ends inside a triangle of the difference.
	phSimplexCache cache{0.0f, 0, {}, {}};
	phDistanceOutput overlap = Distance(box, phMakeTransform(0, 0, 0), box, phMakeTransform(0.6f, 0.3f, 0.4f), false, &cache);
	// Once the origin lies inside the difference, the final simplex is a triangle, so the cache
	// holds three vertices.
	EXPECT_EQ(overlap.distance, 0.0f);
	EXPECT_EQ(cache.count, 3);

	// Touching within the skins: apart as vertex sets, touching with radii (the overlap test of
	// sensors is distance below 10 epsilon).
	phDistanceOutput bare = Distance(box, phMakeTransform(0, 0, 0), box, phMakeTransform(1.015f, 0, 0), false);
	// The faces are at x 0.5 and 0.515.
	EXPECT_NEAR(bare.distance, 0.015f, 1e-6f);
	phDistanceOutput skins = Distance(box, phMakeTransform(0, 0, 0), box, phMakeTransform(1.015f, 0, 0), true);
	EXPECT_LT(skins.distance, 10.0f * ph_epsilon);
	phDistanceOutput apart = Distance(box, phMakeTransform(0, 0, 0), box, phMakeTransform(1.03f, 0, 0), true);
	EXPECT_NEAR(apart.distance, 0.01f, 1e-5f);
	// The witness points are 0.01 apart along x.
	ExpectVecNear(phVec2(apart.pointB.x - apart.pointA.x, apart.pointB.y - apart.pointA.y), phVec2(0.01f, 0));

	// A circle against a polygon face.
	phCircleShape circle = MakeCircle(0.25f);
	phDistanceOutput face = Distance(box, phMakeTransform(0, 0, 0), circle, phMakeTransform(0.2f, 1.25f, 0), true);
	// The circle's lowest point is at y 1.25 - 0.25 = 1. The box face with its skin is at 0.5 plus
	// the polygon radius.
	EXPECT_NEAR(face.distance, 1.25f - 0.25f - 0.5f - ph_polygonRadius, 1e-5f);
	ExpectVecNear(face.pointA, phVec2(0.2f, 0.5f + ph_polygonRadius));
	ExpectVecNear(face.pointB, phVec2(0.2f, 1.0f));
}

TEST(phDistance, WarmStartsFromAGoodCacheAndIgnoresAStaleOne)
{
	phPolygonShape a = phMakePolygon({{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}});
	// B's left vertex is nearest to A's right face: a two-vertex simplex.
	phPolygonShape b = phMakePolygon({{-1, 0}, {1, -1}, {1, 1}});
	phTransform xfA = phMakeTransform(0, 0, 0);
	phTransform xfB = phMakeTransform(4, 0.5f, 0.1f);

	phSimplexCache cache{0.0f, 0, {}, {}};
	phDistanceOutput cold = Distance(a, xfA, b, xfB, false, &cache);
	ASSERT_GT(cold.iterations, 0);
	// The cold query leaves its final two-vertex simplex in the cache.
	ASSERT_EQ(cache.count, 2);

	// The same query again from its own cache needs no new support points beyond the check.
	phSimplexCache warm = cache;
	phDistanceOutput again = Distance(a, xfA, b, xfB, false, &warm);
	EXPECT_FLOAT_EQ(again.distance, cold.distance);
	EXPECT_LT(again.iterations, cold.iterations);

	// A cached metric more than twice off means the simplex changed shape: start afresh, exactly
	// like a cold query.
	for (float32 factor : {0.3f, 3.0f})
	{
		phSimplexCache stale = cache;
		stale.metric = cache.metric * factor;
		phDistanceOutput restarted = Distance(a, xfA, b, xfB, false, &stale);
		// A restart must take exactly as many iterations as the cold query.
		EXPECT_EQ(restarted.iterations, cold.iterations) << factor;
		EXPECT_FLOAT_EQ(restarted.distance, cold.distance) << factor;
	}
}

TEST(phDistanceDeathTest, CacheIndicesOutsideTheShapesAreCaught)
{
	// With this style the death test runs the code in a fresh process.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	phPolygonShape box = phMakeBox(0.5f, 0.5f);
	phCircleShape circle = MakeCircle(0.5f);
	// The circle proxy is given a cached vertex index of 5, which lies outside its vertices, and
	// the routine's assertion must stop on it.
	phSimplexCache bad{0.0f, 1, {5, 0, 0}, {0, 0, 0}};
	phSimplexCache* cache = &bad;
	EXPECT_DEATH(Distance(circle, phMakeTransform(0, 0, 0), box, phMakeTransform(3, 0, 0), false, cache),
		"index < m_count");
}

TEST(phDistance, AgreesWithBruteForceOnRandomConvexPairs)
{
	std::mt19937 rng(20240613);
	std::uniform_real_distribution<float32> position(-2.5f, 2.5f);
	std::uniform_real_distribution<float32> angle(-ph_pi, ph_pi);
	std::uniform_real_distribution<float32> radius(0.05f, 1.0f);
	std::bernoulli_distribution isCircle(0.2);

	int overlapping = 0;
	int maxIterations = 0;
	for (int i = 0; i < 1000; ++i)
	{
		phPolygonShape polygonA = phRandomConvexPolygon(rng, 1.0f);
		phPolygonShape polygonB = phRandomConvexPolygon(rng, 1.0f);
		// The circle centres are moved at most 0.25 off their shapes' origins, so the distance
		// cannot rely on centred circles.
		phCircleShape circleA = MakeCircle(radius(rng), phVec2(position(rng) * 0.1f, 0));
		phCircleShape circleB = MakeCircle(radius(rng), phVec2(0, position(rng) * 0.1f));
		// About a fifth of the shapes on each side are circles.
		const phShape& a = isCircle(rng) ? static_cast<const phShape&>(circleA) : polygonA;
		const phShape& b = isCircle(rng) ? static_cast<const phShape&>(circleB) : polygonB;
		phTransform xfA = phMakeTransform(position(rng), position(rng), angle(rng));
		phTransform xfB = phMakeTransform(position(rng), position(rng), angle(rng));

		phDistanceProxy proxyA, proxyB;
		proxyA.Set(&a);
		proxyB.Set(&b);
		double expected = HullDistance(WorldHull(proxyA, xfA), WorldHull(proxyB, xfB));

		phDistanceOutput out = Distance(a, xfA, b, xfB, false);
		ASSERT_NEAR(out.distance, expected, 1e-4) << "pair " << i;
		// Each query must finish within the routine's iteration limit.
		ASSERT_LE(out.iterations, ph_maxDistanceIterations) << "pair " << i;
		// Apart, the witness points lie on their own shapes.
		if (expected > 1e-3)
		{
			EXPECT_LT(PointHullDistance(out.pointA, WorldHull(proxyA, xfA)), 1e-4) << "pair " << i;
			EXPECT_LT(PointHullDistance(out.pointB, WorldHull(proxyB, xfB)), 1e-4) << "pair " << i;
		}
		maxIterations = std::max(maxIterations, out.iterations);
		overlapping += expected == 0.0 ? 1 : 0;

		// With radii the rounded shapes are the bare distance minus both radii, floored at 0.
		phDistanceOutput rounded = Distance(a, xfA, b, xfB, true);
		// Each proxy's radius is subtracted from the bare hull distance, which for circles is the
		// distance between centres.
		double roundedExpected = std::max(0.0, expected - proxyA.m_radius - proxyB.m_radius);
		ASSERT_NEAR(rounded.distance, roundedExpected, 1e-4) << "pair " << i;
	}
	// Both outcomes were well represented.
	EXPECT_GT(overlapping, 100);
	// The position range makes overlapping and separate pairs both common, so neither outcome goes
	// untested.
	EXPECT_LT(overlapping, 900);
	EXPECT_LE(maxIterations, ph_maxDistanceIterations);
}
}
