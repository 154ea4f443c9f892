#include "physical/PieceMerge.h"
#include "physical/ShapePoly.h"
#include "physical/ShapeSpline.h"
#include "physical/Triangulator.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {
using Ring = ShapePoly::Ring;

StrongPtr<ShapePoly> poly(std::vector<Ring> rings)
{
    StrongPtr<ShapePoly> p(new ShapePoly);
    p->assignRings(rings);
    p->recalc();
    return p;
}

float ringArea(const Ring& r)
{
    return std::fabs(shapeMath::signedAreaSum(r)) / 2;
}

// Every piece convex (each corner turns positively), of 3 to 8 vertices, positively wound; the
// pieces' areas add up to the expected area.
void expectConvexCover(const std::vector<StrongPtr<ShapeConvexPoly>>& pieces, float expectedArea, const char* what)
{
    SCOPED_TRACE(what);
    double total = 0;
    for (const auto& piece : pieces) {
        const auto& v = piece->m_vertices;
        ASSERT_GE(v.size(), 3u);
        EXPECT_LE(v.size(), 8u);
        EXPECT_GT(shapeMath::signedAreaSum(v), 0.0f);
        for (size_t i = 0; i < v.size(); ++i) {
            const Vec2& a = v[i];
            const Vec2& b = v[(i + 1) % v.size()];
            const Vec2& c = v[(i + 2) % v.size()];
            EXPECT_GT(cross(b - a, c - b), 0.0f) << "corner " << i + 1 << " of a piece of " << v.size();
        }
        total += std::fabs(shapeMath::signedAreaSum(v)) / 2;
    }
    EXPECT_NEAR(total, expectedArea, expectedArea * 1e-5);
}

Ring regular(int n, float radius, Vec2 c = {0, 0})
{
    Ring r;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        r.emplace_back(c.m[0] + float(radius * std::cos(a)), c.m[1] + float(radius * std::sin(a)));
    }
    return r;
}
} // namespace

TEST(ShapePoly, ConcaveOutlinesBecomeConvexPieces)
{
    Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    auto sq = poly({square});
    ASSERT_EQ(sq->m_convexPieces.size(), 1u) << "the two triangles merge";
    EXPECT_EQ(sq->m_convexPieces[0]->m_vertices.size(), 4u);
    expectConvexCover(sq->m_convexPieces, 100, "square");

    Ring l{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    auto lShape = poly({l});
    EXPECT_GE(lShape->m_convexPieces.size(), 2u);
    expectConvexCover(lShape->m_convexPieces, 300, "L");

    auto twelve = poly({regular(12, 50)});
    EXPECT_GE(twelve->m_convexPieces.size(), 2u);
    expectConvexCover(twelve->m_convexPieces, ringArea(regular(12, 50)), "12-gon");

    // A ring with a square hole: no piece covers the hole.
    Ring outer{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    Ring hole{{40, 40}, {40, 60}, {60, 60}, {60, 40}};
    auto ring = poly({outer, hole});
    expectConvexCover(ring->m_convexPieces, 10000 - 400, "ring");
    EXPECT_EQ(ring->closestPoint({50, 50}, 0) == Vec2(50, 50), false);
    EXPECT_EQ(ring->closestPoint({20, 20}, 0), Vec2(20, 20));
    // The area is that of the first ring alone.
    EXPECT_EQ(ring->m_area, 10000.0f);

    // Collinear points on an edge are never merged across.
    Ring withMid{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
    auto mid = poly({withMid});
    expectConvexCover(mid->m_convexPieces, 100, "collinear");
    EXPECT_GE(mid->m_convexPieces.size(), 2u);

    // Two outlines, and a hole inside only the first.
    Ring second{{200, 0}, {210, 0}, {210, 10}, {200, 10}};
    auto two = poly({outer, second, hole});
    expectConvexCover(two->m_convexPieces, 10000 - 400 + 100, "two outlines");
}

TEST(ShapePoly, HolesAndBadRings)
{
    // A ring listed first with negative winding is a hole: nothing to cut, but its area counts.
    Ring cw{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    auto onlyHole = poly({cw});
    EXPECT_TRUE(onlyHole->m_convexPieces.empty());
    EXPECT_EQ(onlyHole->m_area, 100.0f);

    // A hole outside every outline cuts nothing.
    Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Ring farHole{{50, 50}, {50, 60}, {60, 60}, {60, 50}};
    expectConvexCover(poly({square, farHole})->m_convexPieces, 100, "far hole");

    EXPECT_TRUE(poly({})->m_convexPieces.empty());
    EXPECT_EQ(poly({})->m_area, 0.0f);

    struct Case {
        const char* name;
        std::vector<Ring> rings;
    } bad[] = {
        {"self-crossing bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {-5, 5}}}},
        {"hole crossing the outline", {square, {{5, 5}, {5, 20}, {20, 20}, {20, 5}}}},
        {"hole of two points", {square, {{2, 2}, {3, 3}}}},
        {"repeated point", {{{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 10}}}},
        {"hole with a point that is no number", {square, {{2, 2}, {2, 4}, {NAN, 3}, {4, 4}}}},
        // Touching is meeting too: a point on an edge, of another ring or of the ring itself.
        {"hole with a point on the outline", {square, {{10, 5}, {5, 4}, {5, 6}}}},
        {"point on its own ring's edge", {{{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}}},
        {"hole lying along the outline", {square, {{2, 0}, {5, 3}, {8, 0}}}},
        // Outside but for a point on the outline's left or lower side, which the integer ring
        // test counts as inside: the hole is placed, and refused for touching.
        {"hole outside touching the left side", {square, {{0, 5}, {-5, 4}, {-5, 6}}}},
        {"hole outside touching the lower side", {square, {{5, 0}, {6, -5}, {4, -5}}}},
    };
    for (const Case& c : bad) {
        ErrorCapture errors;
        auto p = poly(c.rings);
        EXPECT_TRUE(p->m_convexPieces.empty()) << c.name;
        EXPECT_EQ(errors.count(), 1u) << c.name;
    }

    // The report names the rings that meet.
    Ring big{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    Ring apart{{10, 10}, {10, 20}, {20, 20}, {20, 10}};
    Ring a{{40, 40}, {40, 60}, {60, 60}, {60, 40}};
    Ring b{{50, 50}, {50, 70}, {70, 70}, {70, 50}};
    Ring knot{{80, 80}, {90, 90}, {90, 80}, {80, 90}};
    for (const auto& [rings, message] : std::vector<std::pair<std::vector<Ring>, std::string>>{
             {{big, apart, a, b}, "Polygon rings 2 and 3 cross or touch"},
             {{big, apart, knot}, "Polygon ring 2 crosses itself"},
         }) {
        ErrorCapture errors;
        EXPECT_TRUE(poly(rings)->m_convexPieces.empty());
        EXPECT_EQ(errors.messages(), std::vector<std::string>{message});
    }
}

// Outlines of tens of thousands of points, and thousands of holes, are cut in near-linear time;
// each took from seconds to minutes before.
TEST(ShapePoly, LargeOutlinesAreCutQuickly)
{
    // A comb of 10,000 teeth: each tooth and its share of the bar are three pieces.
    Ring comb;
    const int teeth = 10000;
    for (int i = 0; i < teeth; ++i) {
        float x = 40.0f * float(i);
        comb.insert(comb.end(), {Vec2(x, 0), Vec2(x + 20, 0), Vec2(x + 20, -100), Vec2(x + 40, -100)});
    }
    comb.insert(comb.end(), {Vec2(40.0f * teeth, -200), Vec2(0, -200)});
    std::reverse(comb.begin(), comb.end());
    auto combPoly = poly({comb});
    EXPECT_EQ(combPoly->m_convexPieces.size(), size_t(3 * teeth));
    expectConvexCover(combPoly->m_convexPieces, 40.0f * teeth * 100 + 20.0f * teeth * 100, "comb");

    // A square with 60 x 60 square holes.
    const int k = 60;
    const float side = 40.0f * k + 40;
    std::vector<Ring> rings{{{0, 0}, {side, 0}, {side, side}, {0, side}}};
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            float x = 40.0f * float(i) + 40, y = 40.0f * float(j) + 40;
            rings.push_back({{x, y}, {x, y + 20}, {x + 20, y + 20}, {x + 20, y}});
        }
    auto sieve = poly(rings);
    expectConvexCover(sieve->m_convexPieces, side * side - 400.0f * k * k, "sieve");
}

// The merge tries only the pieces beside each piece; the passes as defined try every later one.
// Both give the same pieces, in the same order, for outlines of every kind.
TEST(ShapePoly, MergingGivesThePiecesOfTryingEveryLaterPiece)
{
    auto everyLaterPiece = [](std::vector<pieceMerge::Piece>& pieces, const pieceMerge::Points& pts) {
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t i = 0; i < pieces.size(); ++i)
                for (size_t j = i + 1; j < pieces.size() && !pieces[i].empty(); ++j)
                    if (!pieces[j].empty() && pieceMerge::tryMerge(pieces[i], pieces[j], pts))
                        merged = true;
        }
    };
    std::mt19937 random(72);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        // Star-shaped outlines of 3 to 80 points, on a circle or at random radii, rounded to whole
        // units now and then (collinear and cocircular points), some with holes near the middle.
        const int n = 3 + int(random() % 78);
        std::vector<double> angles(size_t(n), 0.0);
        for (double& a : angles)
            a = std::uniform_real_distribution<double>(0, 2 * M_PI)(random);
        std::sort(angles.begin(), angles.end());
        const unsigned kind = random() % 3;
        std::vector<Triangulator::Point> outline;
        for (double a : angles) {
            double r = kind == 0 ? 100 : std::uniform_real_distribution<double>(30, 100)(random);
            Triangulator::Point p{double(float(r * std::cos(a))), double(float(r * std::sin(a)))};
            if (kind == 2)
                p = {std::round(p.x), std::round(p.y)};
            outline.push_back(p);
        }
        Triangulator t(outline);
        for (unsigned h = 0, holes = random() % 4; h < holes; ++h) {
            double x = -20.0 + 12.0 * h, y = double(random() % 10) - 5;
            t.addHole({{x, y}, {x, y + 4}, {x + 4, y + 4}, {x + 4, y}});
        }
        ErrorCapture rejected;
        if (!t.triangulate())
            continue;
        std::vector<pieceMerge::Piece> fast, plain;
        for (const auto& tri : t.triangles())
            fast.push_back({tri[0], tri[1], tri[2]});
        plain = fast;
        pieceMerge::mergePieces(fast, t.points());
        everyLaterPiece(plain, t.points());
        ASSERT_EQ(fast, plain) << "round " << round << ", " << n << " points";
        ++compared;
    }
    EXPECT_GT(compared, 250);
}

TEST(Triangulator, TrianglesCoverTheOutlineLessItsHoles)
{
    Triangulator t({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    t.addHole({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    ASSERT_TRUE(t.triangulate());
    double area = 0;
    for (const auto& tri : t.triangles()) {
        const auto& a = t.points()[size_t(tri[0])];
        const auto& b = t.points()[size_t(tri[1])];
        const auto& c = t.points()[size_t(tri[2])];
        double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_GT(twice, 0);
        area += twice / 2;
    }
    EXPECT_DOUBLE_EQ(area, 12.0);
    EXPECT_EQ(t.triangles().size(), 8u);

    ErrorCapture errors;
    Triangulator tooFew({{0, 0}, {1, 0}});
    EXPECT_FALSE(tooFew.triangulate());
    EXPECT_TRUE(tooFew.triangles().empty());
    EXPECT_EQ(errors.count(), 1u);
}

namespace {
StrongPtr<ShapeSpline> spline(std::vector<Vec2> v, bool cyclic)
{
    StrongPtr<ShapeSpline> s(new ShapeSpline);
    s->assignVertices(v);
    s->setCyclic(cyclic);
    s->recalc();
    return s;
}
} // namespace

TEST(ShapeSpline, StraightOpenSplineIsOneBandOnTheRight)
{
    // Anchors (0, 0) and (300, 0) with their handles on the line between them.
    auto s = spline({{-50, 0}, {0, 0}, {100, 0}, {200, 0}, {300, 0}, {350, 0}}, false);
    std::vector<Vec2> poly = s->flatten(ShapeSpline::kFlatness);
    ASSERT_EQ(poly.size(), 2u);
    // S is 0, so the polyline is reversed.
    EXPECT_EQ(poly[0], Vec2(300, 0));
    EXPECT_EQ(poly[1], Vec2(0, 0));
    ASSERT_EQ(s->m_convexPieces.size(), 1u);
    const auto& piece = *s->m_convexPieces[0];
    // Travelling from (300, 0) to (0, 0), the right (y drawn upward) is +y.
    EXPECT_EQ(piece.m_vertices, (std::vector<Vec2>{{300, 100}, {0, 100}, {0, 0}, {300, 0}}));
    EXPECT_EQ(piece.m_faceNormalVertices, std::vector<bool>(4, false));
    EXPECT_GT(shapeMath::signedAreaSum(piece.m_vertices), 0.0f);

    // Handle types change nothing.
    StrongPtr<ShapeSpline> typed(new ShapeSpline);
    typed->assignVertices(s->m_vertices);
    typed->assignHandleTypes({3, 1, 4});
    typed->recalc();
    ASSERT_EQ(typed->m_convexPieces.size(), 1u);
    EXPECT_EQ(typed->m_convexPieces[0]->m_vertices, piece.m_vertices);
}

TEST(ShapeSpline, CurvesAndClosedLoops)
{
    // A closed curve of one anchor is one segment from the anchor back to itself.
    auto loop = spline({{-100, -200}, {0, 0}, {100, -200}}, true);
    std::vector<Vec2> poly = loop->flatten(ShapeSpline::kFlatness);
    ASSERT_GE(poly.size(), 2u);
    EXPECT_EQ(poly.front(), poly.back());

    auto arc = spline({{0, 0}, {0, 0}, {0, -300}, {300, -300}, {300, 0}, {300, 0}}, false);
    std::vector<Vec2> arcPoly = arc->flatten(ShapeSpline::kFlatness);
    // A symmetric arch: its apex B(0.5) = (150, -225) is on the polyline, and every point of the
    // curve is within the flatness of it.
    EXPECT_GT(arcPoly.size(), 4u);
    EXPECT_NE(std::find(arcPoly.begin(), arcPoly.end(), Vec2(150, -225)), arcPoly.end());
    for (int i = 0; i <= 100; ++i) {
        float t = i / 100.0f, u = 1 - t;
        Vec2 p = Vec2(0, -300) * (3 * u * u * t) + Vec2(300, -300) * (3 * u * t * t) + Vec2(300, 0) * (t * t * t);
        float best = 1e9f;
        for (size_t k = 0; k + 1 < arcPoly.size(); ++k)
            best = std::min(best, length(shapeMath::closestOnSegment(arcPoly[k], arcPoly[k + 1], p) - p));
        EXPECT_LT(best, 1.01f) << t;
    }
    EXPECT_EQ(arc->m_convexPieces.size(), arcPoly.size() - 1);
    for (const auto& piece : arc->m_convexPieces) {
        EXPECT_GT(shapeMath::signedAreaSum(piece->m_vertices), 0.0f);
        EXPECT_EQ(piece->m_faceNormalVertices.size(), piece->m_vertices.size());
    }

    // A hairpin turning away from the band: the short segment's offset rays meet, so its piece
    // is a triangle. Every anchor carries its handles on itself, so every segment is straight.
    std::vector<Vec2> anchors{{0, 0}, {1000, 0}, {1000, 1000}, {500, 1000}, {500, 400}, {495, 400}, {495, 1000}, {0, 1000}};
    std::vector<Vec2> controls;
    for (const Vec2& a : anchors)
        controls.insert(controls.end(), 3, a);
    auto bend = spline(controls, false);
    ASSERT_EQ(bend->m_convexPieces.size(), anchors.size() - 1);
    EXPECT_EQ(bend->m_convexPieces[4]->m_vertices.size(), 3u);
    EXPECT_EQ(bend->m_convexPieces[0]->m_vertices.size(), 4u);

    // Too few control points for one segment: no pieces, no crash.
    for (size_t n : {0, 1, 2, 4, 5}) {
        std::vector<Vec2> v(n, Vec2(1, 1));
        EXPECT_TRUE(spline(v, false)->m_convexPieces.empty()) << n;
    }
    for (size_t n : {0, 1, 2})
        EXPECT_TRUE(spline(std::vector<Vec2>(n, Vec2(1, 1)), true)->m_convexPieces.empty()) << n;
}

// A control point that is not a number, or lies beyond the coordinate bound, gives no shape and a
// report that names it; the bound itself is still a point.
TEST(ShapeSpline, PointsNoLevelNeedsAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vec2> arch{{0, 0}, {0, 0}, {0, -300}, {300, -300}, {300, 0}, {300, 0}};
    for (Vec2 bad : {Vec2(nan, 0), Vec2(0, inf), Vec2(-inf, 5), Vec2(1000064, 0), Vec2(0, -1e30f)}) {
        SCOPED_TRACE(::testing::PrintToString(bad.m[0]) + ", " + ::testing::PrintToString(bad.m[1]));
        std::vector<Vec2> v = arch;
        v[3] = bad;
        ErrorCapture errors;
        auto s = spline(v, false);
        EXPECT_TRUE(s->m_convexPieces.empty());
        EXPECT_TRUE(s->flatten(ShapeSpline::kFlatness).empty());
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_EQ(errors.messages()[0].rfind("Spline point 3 (", 0), 0u) << errors.messages()[0];
    }
    std::vector<Vec2> v = arch;
    v[3] = Vec2(ShapeSpline::kMaxCoordinate, -ShapeSpline::kMaxCoordinate);
    ErrorCapture errors;
    EXPECT_FALSE(spline(v, false)->m_convexPieces.empty());
    EXPECT_EQ(errors.count(), 0u);
}

// However the control points bend, a segment adds at most kMaxSegmentPoints points and the whole
// curve has at most kMaxPoints (a convex piece each), every anchor kept and in order.
TEST(ShapeSpline, WorkAndMemoryAreBounded)
{
    // Arches spanning the coordinate bound, back and forth: 2,047 points each at the flatness.
    const float r = ShapeSpline::kMaxCoordinate;
    std::vector<Vec2> controls;
    for (int i = 0; i < 20; ++i)
        for (Vec2 anchor : {Vec2(-r, r), Vec2(r, r)})
            controls.insert(controls.end(), {Vec2(anchor.m[0], -r), anchor, Vec2(anchor.m[0], -r)});
    ErrorCapture errors;
    auto arches = spline(controls, false);
    EXPECT_EQ(arches->m_convexPieces.size(), size_t(ShapeSpline::kMaxPoints - 1));
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.messages()[0].find("reached its bound"), std::string::npos) << errors.messages()[0];
    bool limited = false;
    std::vector<Vec2> poly = arches->flatten(ShapeSpline::kFlatness, &limited);
    EXPECT_TRUE(limited);
    // The curve runs one way or the other, as its winding says.
    if (poly.front() != controls[1])
        std::reverse(poly.begin(), poly.end());
    size_t at = 0;
    for (size_t a = 1; a < controls.size(); a += 3) {
        auto found = std::find(poly.begin() + std::ptrdiff_t(at), poly.end(), controls[a]);
        ASSERT_NE(found, poly.end()) << a;
        at = size_t(found - poly.begin()) + 1;
    }

    // One segment asked for a far finer flatness stops at its own bound.
    std::vector<Vec2> one(controls.begin(), controls.begin() + 6);
    limited = false;
    EXPECT_LE(spline(one, false)->flatten(0.01f, &limited).size(), size_t(ShapeSpline::kMaxSegmentPoints + 2));
    EXPECT_TRUE(limited);
    // A curve inside its bounds is not touched.
    limited = false;
    EXPECT_GT(spline(one, false)->flatten(ShapeSpline::kFlatness, &limited).size(), 2000u);
    EXPECT_FALSE(limited);
}
