/*
 * Cuts a concave polygon into convex pieces. Rings are sorted by winding into outlines and holes.
 * Each outline is triangulated with the holes found inside it, and pieceMerge joins the triangles
 * into convex pieces stored as ShapeConvexPoly. Closest point and bounds then work on those pieces
 * alone. An optional ShapeBudget bounds the hole tests and the piece count, and normalizeRings can
 * set the windings before a recalculation.
 */
#include "physical/ShapePoly.h"

#include "physical/PieceMerge.h"
#include "physical/ShapeVistor.h"
#include "physical/Triangulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
using Piece = pieceMerge::Piece;
using Points = pieceMerge::Points;

Points toPoints(const ShapePoly::Ring& ring)
{
    Points out;
    out.reserve(ring.size());
    for (const Vec2& p : ring)
        out.push_back({double(p.m[0]), double(p.m[1])});
    return out;
}
} // namespace

StrongPtr<Shape> ShapePoly::clone() const
{
    StrongPtr<ShapePoly> copy(new ShapePoly);
    copy->m_rings = m_rings;
    copy->recalc();
    return copy;
}

void ShapePoly::recalc()
{
    recalcWithin(nullptr);
}

namespace {
// Whether a point of the hole lies in the outline by the ring point test (the ring-inside test);
// points outside the outline's bounds are answered without walking it. False, with the budget
// spent, when the walks pass its steps.
bool holeInOutline(const ShapePoly::Ring& hole, const ShapePoly::Ring& outline, const shapeMath::TruncatedBounds& bounds,
                   ShapeBudget* budget)
{
    for (const Vec2& p : hole) {
        // A point outside the outline's truncated bounds cannot be inside it, so it costs no walk
        // and no steps.
        if (!bounds.mayHold(p))
            continue;
        // Each walk of the outline is charged its vertex count in steps.
        if (budget && !budget->takeSteps(long(outline.size())))
            return false;
        if (shapeMath::pointInRing(p, outline))
            return true;
    }
    return false;
}
} // namespace

void ShapePoly::recalcWithin(ShapeBudget* budget)
{
    // Only the first ring's area is stored; holes and further outlines are not added or
    // subtracted.
    m_area = m_rings.empty() ? 0.0f : std::fabs(shapeMath::signedAreaSum(m_rings[0])) / 2;
    m_convexPieces.clear();

    std::vector<const Ring*> outlines, holes;
    for (const Ring& ring : m_rings)
        (shapeMath::signedAreaSum(ring) > 0 ? outlines : holes).push_back(&ring);

    // A hole inside several outlines is triangulated with each: its points count again for every
    // outline after the first.
    std::vector<bool> holeUsed(holes.size(), false);
    for (const Ring* outline : outlines) {
        const shapeMath::TruncatedBounds bounds = shapeMath::truncatedBounds(*outline);
        Triangulator triangulator(toPoints(*outline));
        for (size_t h = 0; h < holes.size(); ++h) {
            if (!holeInOutline(*holes[h], *outline, bounds, budget))
                continue;
            if (holeUsed[h] && budget)
                budget->take(long(holes[h]->size()));
            holeUsed[h] = true;
            triangulator.addHole(toPoints(*holes[h]));
        }
        // A spent budget makes holeInOutline answer false, which looks the same as no holes, so
        // the budget has to be checked here before triangulating.
        if (budget && budget->spent()) {
            m_convexPieces.clear();
            return;
        }
        // A failed triangulation drops only this outline; the other outlines still yield pieces.
        if (!triangulator.triangulate())
            continue;
        std::vector<Piece> pieces;
        for (const auto& t : triangulator.triangles())
            pieces.push_back({t[0], t[1], t[2]});
        // pieces is edited in place, and a piece emptied by merging is skipped below.
        pieceMerge::mergePieces(pieces, triangulator.points());
        const Points& pts = triangulator.points();
        const size_t before = m_convexPieces.size();
        for (const Piece& piece : pieces) {
            if (piece.empty())
                continue;
            StrongPtr<ShapeConvexPoly> convex(new ShapeConvexPoly);
            for (int v : piece)
                convex->m_vertices.emplace_back(float(pts[size_t(v)].x), float(pts[size_t(v)].y));
            m_convexPieces.push_back(convex);
        }
        // Only this outline's new pieces are charged. A spent budget clears the pieces of the
        // earlier outlines as well.
        if (budget && !budget->take(long(m_convexPieces.size() - before))) {
            m_convexPieces.clear();
            return;
        }
    }
}

Vec2 ShapePoly::closestPoint(const Vec2& p, float margin) const
{
    Vec2 result = p;
    float best = FLT_MAX;
    // With no pieces, before a recalculation or after the budget is spent, the point itself comes
    // back.
    for (const auto& piece : m_convexPieces) {
        Vec2 c = piece->closestPoint(p, margin);
        float dist = length(c - p);
        if (dist < best) {
            best = dist;
            result = c;
        }
    }
    return result;
}

bool ShapePoly::equals(const Shape& other) const
{
    if (other.kind() != kind())
        return false;
    // Rings are compared with their order and point order, so the same outline with another
    // winding or starting point is not equal.
    return m_rings == static_cast<const ShapePoly&>(other).m_rings;
}

Rect ShapePoly::bounds(const Mat3& transform) const
{
    Rect r;
    // The bounds come from the pieces alone, so a polygon without pieces gets the default Rect.
    for (const auto& piece : m_convexPieces)
        r = r.merged(piece->bounds(transform));
    return r;
}

void ShapePoly::accept(ShapeVistor& visitor) const
{
    visitor.visitPoly(*this);
}

void ShapePoly::normalizeRings()
{
    // The first pass makes every ring positive; a zero-sum ring is reversed too and stays zero.
    for (Ring& ring : m_rings)
        if (!(shapeMath::signedAreaSum(ring) > 0))
            std::reverse(ring.begin(), ring.end());
    for (size_t i = 0; i < m_rings.size(); ++i) {
        int depth = 0;
        for (size_t j = 0; j < m_rings.size(); ++j)
            if (j != i && shapeMath::ringInside(m_rings[i], m_rings[j]))
                ++depth;
        // The depth counts the other rings that contain some point of this ring. Odd depths become
        // holes. Example: a hole in an outline has depth 1 and is reversed, while an island inside
        // that hole has depth 2 and stays an outline.
        if (depth % 2 == 1)
            std::reverse(m_rings[i].begin(), m_rings[i].end());
    }
}
