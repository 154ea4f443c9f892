/*
 * Tests the simple shape kinds and lists of them: closest points with a margin, areas, bounds
 * under a transform, equality, deep clones, random points, the cutting of long thin polygons, ring
 * winding and visitors. Each helper sets a shape's fields and then calls recalc, so the area and
 * pieces the tests read are current. Some tests write public fields such as m_radius or m_area
 * after recalc on purpose, to show which later calls read stored values as they stand. Random
 * draws are seeded first, so the counts checked are repeatable.
 */
#include "os/Random.h"
#include "physical/ShapeCircle.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeLine.h"
#include "physical/ShapeMulti.h"
#include "physical/ShapePoly.h"
#include "physical/ShapePolyLine.h"
#include "physical/ShapeSpline.h"
#include "physical/ShapeVistor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Sets centre and radius, then recalc, so m_area matches them; a later write to m_radius leaves
// m_area as it was.
StrongPtr<ShapeCircle> circle(Vec2 c, float r)
{
    StrongPtr<ShapeCircle> s(new ShapeCircle);
    s->setCenter(c);
    s->setRadius(r);
    s->recalc();
    return s;
}

StrongPtr<ShapeConvexPoly> convex(std::vector<Vec2> v)
{
    StrongPtr<ShapeConvexPoly> s(new ShapeConvexPoly);
    s->assignVertices(v);
    s->recalc();
    return s;
}

StrongPtr<ShapeConvexPoly> square10()
{
    return convex({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
}

StrongPtr<ShapeLine> line(Vec2 a, Vec2 b)
{
    StrongPtr<ShapeLine> s(new ShapeLine);
    s->setV0(a);
    s->setV1(b);
    s->recalc();
    return s;
}

StrongPtr<ShapePolyLine> polyLine(std::vector<Vec2> v)
{
    StrongPtr<ShapePolyLine> s(new ShapePolyLine);
    s->assignVertices(v);
    s->recalc();
    return s;
}
} // namespace

// A positive margin grows circles and convex polygons outward and a negative one shrinks them,
// while segments and polylines ignore it. For example, a circle of radius 10 with margin 5 gives
// (15, 0) for (20, 0).
TEST(Shape, ClosestPointOfEveryKind)
{
    auto c = circle({0, 0}, 10);
    auto sq = square10();
    auto seg = line({0, 0}, {10, 0});
    auto pl = polyLine({{0, 0}, {10, 0}, {10, 10}});
    struct Case {
        const char* name;
        // Borrowed from the StrongPtrs declared above, which outlive the loop.
        const Shape* shape;
        Vec2 p;
        float margin;
        Vec2 expected;
    } cases[] = {
        {"circle inside", c.get(), {3, 4}, 0, {3, 4}},
        {"circle outside", c.get(), {20, 0}, 0, {10, 0}},
        {"circle grown", c.get(), {20, 0}, 5, {15, 0}},
        {"circle inside grown", c.get(), {12, 0}, 5, {12, 0}},
        {"circle on edge", c.get(), {6, 8}, 0, {6, 8}},
        {"segment", seg.get(), {5, 5}, 0, {5, 0}},
        {"segment ignores margin", seg.get(), {5, 5}, 50, {5, 0}},
        {"segment beyond end", seg.get(), {-4, 3}, 0, {0, 0}},
        {"square inside", sq.get(), {5, 5}, 0, {5, 5}},
        {"square below", sq.get(), {5, -3}, 0, {5, 0}},
        {"square grown", sq.get(), {5, -3}, 5, {5, -3}},
        {"square shrunk lands on own edge", sq.get(), {5, 2}, -5, {5, 0}},
        {"square corner", sq.get(), {15, 15}, 0, {10, 10}},
        // Equally near both segments: the earlier one's point.
        {"polyline tie", pl.get(), {5, 5}, 0, {5, 0}},
        {"polyline second segment", pl.get(), {12, 5}, 0, {10, 5}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.shape->closestPoint(k.p, k.margin), k.expected) << k.name;

    // Shapes without geometry give every point back; their bounds are empty.
    ShapeConvexPoly noVertices;
    ShapePoly noPieces;
    ShapeMulti noChildren;
    ShapeSpline noSpline;
    ShapePolyLine noLine;
    // The empty polyline is left out of this loop; only its bounds are checked below it.
    for (const Shape* s : std::initializer_list<const Shape*>{&noVertices, &noPieces, &noChildren, &noSpline}) {
        EXPECT_EQ(s->closestPoint({7, -3}, 0), Vec2(7, -3));
        EXPECT_TRUE(s->bounds(Mat3::identity()).isEmpty());
    }
    EXPECT_TRUE(noLine.bounds(Mat3::identity()).isEmpty());
    EXPECT_EQ(polyLine({{4, 4}})->closestPoint({100, 0}, 0), Vec2(4, 4));
    // A zero-length segment is its start point.
    EXPECT_EQ(line({2, 2}, {2, 2})->closestPoint({9, 9}, 0), Vec2(2, 2));
}

TEST(Shape, AreasBoundsAndEquality)
{
    // The area uses 3.1415925f for pi, so 2 * 2 * 3.1415925 must match exactly.
    EXPECT_EQ(circle({0, 0}, 2)->m_area, 2.0f * 2.0f * 3.1415925f);
    EXPECT_EQ(square10()->m_area, 100.0f);
    EXPECT_EQ(line({0, 0}, {3, 4})->m_area, 5.0f);
    // A polyline's area is its length: 5 from (0, 0) to (3, 4), plus 6 up to (3, 10), is 11.
    EXPECT_EQ(polyLine({{0, 0}, {3, 4}, {3, 10}})->m_area, 11.0f);
    EXPECT_EQ(polyLine({{1, 1}})->m_area, 0.0f);

    // A list sums the stored areas of its children as they stand.
    StrongPtr<ShapeMulti> multi(new ShapeMulti);
    auto c = circle({0, 0}, 1);
    multi->m_children = {c, square10()};
    // Changed after the circle's own recalc: the list adds the circle's stored area of pi, not one
    // worked out from radius 100, yet the bounds below do use the radius of 100.
    c->m_radius = 100;
    multi->recalc();
    EXPECT_EQ(multi->m_area, 3.1415925f + 100.0f);

    // The centre is transformed, the radius is not scaled.
    Mat3 m = makeTranslation({10, 0}) * makeScale(2, 2);
    // The centre (1, 1) scales to (2, 2) and moves to (12, 2); the radius stays 5, giving 7..17 by
    // -3..7.
    EXPECT_EQ(circle({1, 1}, 5)->bounds(m), Rect(7, -3, 17, 7));
    // A quarter turn takes the corner (0, 10) to (-10, 0), so the left edge is -10.
    EXPECT_EQ(square10()->bounds(makeRotation(float(M_PI) / 2)).x0, -10.0f);
    EXPECT_EQ(multi->bounds(Mat3::identity()), Rect(-100, -100, 100, 100));

    EXPECT_TRUE(square10()->equals(*square10()));
    // The same four corners starting elsewhere are not equal: vertices are compared in order.
    EXPECT_FALSE(square10()->equals(*convex({{10, 0}, {10, 10}, {0, 10}, {0, 0}})));
    EXPECT_FALSE(square10()->equals(*polyLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}})));
    EXPECT_FALSE(line({0, 0}, {1, 0})->equals(*line({1, 0}, {0, 0})));
    EXPECT_TRUE(circle({1, 2}, 3)->equals(*circle({1, 2}, 3)));
    // Equality here ignores the cyclic flag and the handle types, since a and b differ only in
    // those.
    ShapeSpline a, b;
    a.m_vertices = b.m_vertices = {{0, 0}, {1, 1}, {2, 2}};
    a.m_cyclic = true;
    b.m_handleTypes = {1, 2, 3};
    EXPECT_TRUE(a.equals(b));
}

TEST(Shape, ClonesAreDeepAndRecalculated)
{
    StrongPtr<ShapeMulti> multi(new ShapeMulti);
    auto sq = square10();
    sq->m_faceNormalVertices = {true, false, true, false};
    multi->m_children = {circle({1, 1}, 2), sq};
    multi->recalc();
    // The copy must hold new children, not shared ones, and keep the face normal flags and area.
    StrongPtr<Shape> copy = multi->clone();
    ASSERT_TRUE(copy && copy->equals(*multi));
    EXPECT_EQ(copy->m_area, multi->m_area);
    auto* copyMulti = static_cast<ShapeMulti*>(copy.get());
    EXPECT_NE(copyMulti->m_children[1].get(), sq.get());
    EXPECT_EQ(static_cast<ShapeConvexPoly*>(copyMulti->m_children[1].get())->m_faceNormalVertices, sq->m_faceNormalVertices);

    StrongPtr<ShapeSpline> spline(new ShapeSpline);
    spline->assignVertices({{0, 0}, {0, 0}, {100, 0}, {0, 100}, {0, 0}, {0, 0}});
    spline->assignHandleTypes({1, 2});
    spline->setCyclic(true);
    spline->recalc();
    StrongPtr<Shape> splineCopy = spline->clone();
    auto* sc = static_cast<ShapeSpline*>(splineCopy.get());
    // A cloned spline drops its cyclic flag and handle types but keeps its vertices, and it still
    // has pieces.
    EXPECT_FALSE(sc->m_cyclic);
    EXPECT_TRUE(sc->m_handleTypes.empty());
    EXPECT_EQ(sc->m_vertices, spline->m_vertices);
    EXPECT_FALSE(sc->m_convexPieces.empty());
}

TEST(Shape, RandomPointsStayOnTheirShapesAndAlwaysEnd)
{
    // Fixes the sequence that every randomPoint below draws from.
    os::srand(7);
    auto sq = square10();
    auto c = circle({5, 5}, 2);
    auto seg = line({0, 0}, {10, 0});
    auto pl = polyLine({{0, 0}, {10, 0}, {10, 10}});
    for (int i = 0; i < 200; ++i) {
        Vec2 p = sq->randomPoint();
        EXPECT_EQ(sq->closestPoint(p, 0), p);
        // The circle's points fill its bounding square, corners included.
        Vec2 q = c->randomPoint();
        // The bounds are the circle's centre (5, 5) plus or minus its radius of 2.
        EXPECT_TRUE(Rect(3, 3, 7, 7).contains(q));
        Vec2 s = seg->randomPoint();
        EXPECT_EQ(s.m[1], 0.0f);
        Vec2 t = pl->randomPoint();
        EXPECT_TRUE((t.m[1] == 0 && t.m[0] >= 0 && t.m[0] <= 10) || (t.m[0] == 10 && t.m[1] >= 0 && t.m[1] <= 10));
    }

    // A list picks a child by area: the circle for s <= 10, else the square of area 30.
    StrongPtr<ShapeMulti> multi(new ShapeMulti);
    // A circle of radius 0 always gives its centre, so a hit is easy to count. Its area is forced
    // to 10, against the rectangle's 30, so about 400 * 10 / 40 = 100 of the draws should land in
    // it; 60 to 140 allows for chance.
    StrongPtr<ShapeCircle> small = circle({-100, -100}, 0);
    small->m_area = 10;
    auto wide = convex({{0, 0}, {10, 0}, {10, 3}, {0, 3}});
    multi->m_children = {small, wide};
    multi->recalc();
    ASSERT_EQ(multi->m_area, 40.0f);
    int inCircle = 0;
    for (int i = 0; i < 400; ++i)
        inCircle += multi->randomPoint() == Vec2(-100, -100);
    EXPECT_GT(inCircle, 60);
    EXPECT_LT(inCircle, 140);

    // Without interior, rejection sampling settles for a point of the outline after a bounded
    // number of draws instead of spinning for ever.
    auto flat = convex({{0, 0}, {10, 0}, {5, 0}});
    // The three points are collinear, so no draw falls inside the polygon.
    Vec2 p = flat->randomPoint();
    EXPECT_EQ(p.m[1], 0.0f);
    // Shapes with no geometry return the origin instead of drawing.
    EXPECT_EQ(ShapeConvexPoly().randomPoint(), Vec2(0, 0));
    EXPECT_EQ(ShapeMulti().randomPoint(), Vec2(0, 0));
    EXPECT_EQ(ShapePolyLine().randomPoint(), Vec2(0, 0));
}

TEST(Shape, SubdivideCutsLongThinPolygons)
{
    std::vector<StrongPtr<ShapeConvexPoly>> out;
    // A 10 by 10 square is short enough to stay one piece.
    square10()->subdivide(out);
    ASSERT_EQ(out.size(), 1u);

    out.clear();
    auto thin = convex({{0, 0}, {100, 0}, {100, 5}, {0, 5}});
    thin->subdivide(out);
    ASSERT_GT(out.size(), 1u);
    float area = 0;
    for (const auto& piece : out) {
        // The pieces have not had recalc run, so their m_area is filled in here first; the total
        // must be 100 * 5 = 500.
        piece->recalc();
        area += piece->m_area;
        EXPECT_GT(shapeMath::signedAreaSum(piece->m_vertices), 0.0f);
        std::vector<StrongPtr<ShapeConvexPoly>> again;
        piece->subdivide(again);
        EXPECT_EQ(again.size(), 1u) << "every piece is short enough";
    }
    EXPECT_FLOAT_EQ(area, 500.0f);

    out.clear();
    // A polygon with a repeated point and no area gives no pieces.
    convex({{0, 0}, {0, 0}, {10, 0}})->subdivide(out);
    EXPECT_TRUE(out.empty());
}

TEST(Shape, NormalizeRingsWindsOutlinesPositiveAndHolesNegative)
{
    ShapePoly poly;
    // Winding follows nesting depth: the outermost ring turns positive, the hole inside it
    // negative, and the island inside the hole positive again, whatever their input winding.
    std::vector<Vec2> outer{{0, 0}, {0, 100}, {100, 100}, {100, 0}};  // negative
    std::vector<Vec2> hole{{40, 40}, {60, 40}, {60, 60}, {40, 60}};    // positive
    std::vector<Vec2> island{{45, 45}, {55, 45}, {55, 55}, {45, 55}}; // positive, inside the hole
    poly.assignRings({outer, hole, island});
    poly.normalizeRings();
    EXPECT_GT(shapeMath::signedAreaSum(poly.m_rings[0]), 0.0f);
    EXPECT_LT(shapeMath::signedAreaSum(poly.m_rings[1]), 0.0f);
    EXPECT_GT(shapeMath::signedAreaSum(poly.m_rings[2]), 0.0f);
}

namespace {
// Overrides only the polygon and circle visits, so lines reach the base visitor and are not
// counted.
struct CountingVisitor : ShapeVistor {
    void visitConvexPoly(const ShapeConvexPoly&) override { ++convex; }
    void visitCircle(const ShapeCircle&) override { ++circles; }
    int convex = 0;
    int circles = 0;
};
} // namespace

TEST(Shape, VisitorsReachTheLeavesOfNestedLists)
{
    StrongPtr<ShapePoly> lShape(new ShapePoly);
    lShape->assignRings({{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}});
    lShape->recalc();
    StrongPtr<ShapeMulti> inner(new ShapeMulti), outer(new ShapeMulti);
    inner->m_children = {circle({0, 0}, 1), lShape, line({0, 0}, {1, 1})};
    outer->m_children = {inner, square10()};
    CountingVisitor v;
    outer->accept(v);
    EXPECT_EQ(v.circles, 1);
    // The L shape is visited as its separate convex pieces, plus one for the square; the nested
    // list is entered as well.
    EXPECT_EQ(v.convex, int(lShape->m_convexPieces.size()) + 1);
}
