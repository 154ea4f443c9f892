#include "physical/ShapePoly.h"

#include "physical/ShapeVistor.h"
#include "physical/Triangulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
using Piece = std::vector<int>;
using Points = std::vector<Triangulator::Point>;

// Index i of a piece taken modulo its length.
int at(const Piece& p, long i)
{
    long n = long(p.size());
    return p[size_t(((i % n) + n) % n)];
}

long mod(long i, long n)
{
    return ((i % n) + n) % n;
}

long find(const Piece& p, int vertex)
{
    auto it = std::find(p.begin(), p.end(), vertex);
    return it == p.end() ? -1 : long(it - p.begin());
}

// Turn angle at v coming from u and going to w.
double turnAngle(const Points& pts, int u, int v, int w)
{
    double ax = pts[size_t(v)].x - pts[size_t(u)].x, ay = pts[size_t(v)].y - pts[size_t(u)].y;
    double bx = pts[size_t(w)].x - pts[size_t(v)].x, by = pts[size_t(w)].y - pts[size_t(v)].y;
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// Merges candidate b into kept piece a along their shared chain when the result stays convex
// and within the vertex limit.
bool tryMerge(Piece& a, Piece& b, const Points& pts)
{
    long na = long(a.size()), nb = long(b.size());
    if (na == 0 || nb <= 1)
        return false;
    long posA = -1, posB = -1;
    for (long i = 0; i < na; ++i) {
        long j = find(b, a[size_t(i)]);
        if (j >= 0) {
            posA = i;
            posB = j;
        }
    }
    if (posA < 0)
        return false;

    long s1A = 0, s1B = 0;
    bool ended = false;
    for (long k = 0; k < nb; ++k) {
        if (at(a, posA - k) != at(b, posB + k)) {
            s1A = mod(posA - k + 1, na);
            s1B = mod(posB + k - 1, nb);
            ended = true;
            break;
        }
    }
    // Every vertex of the candidate lies on the shared chain.
    if (!ended)
        return false;

    long s2A = s1A, s2B = s1B;
    for (long c = 1; c < nb; ++c) {
        long i = find(a, at(b, s1B + c));
        if (i >= 0) {
            s2A = i;
            s2B = mod(s1B + c, nb);
        }
    }
    if (s2A == s1A || s2B == s1B)
        return false;

    double turn1 = turnAngle(pts, at(a, s1A - 1), at(a, s1A), at(b, s1B + 1));
    double turn2 = turnAngle(pts, at(b, s2B - 1), at(a, s2A), at(a, s2A + 1));
    if (!(turn1 > ShapePoly::kMinMergeTurn) || !(turn2 > ShapePoly::kMinMergeTurn))
        return false;

    long countA = mod(s1A - s2A, na);
    if (countA == 0)
        countA = na;
    long countB = mod(s2B - s1B, nb);
    if (countB == 0)
        countB = nb;
    if (size_t(countA + countB) > ShapePoly::kMaxPieceVertices)
        return false;

    Piece merged;
    for (long i = 0; i < countB; ++i)
        merged.push_back(at(b, s1B + i));
    for (long i = 0; i < countA; ++i)
        merged.push_back(at(a, s2A + i));
    a = std::move(merged);
    b.clear();
    return true;
}

void mergePieces(std::vector<Piece>& pieces, const Points& pts)
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].empty())
                continue;
            for (size_t j = i + 1; j < pieces.size(); ++j) {
                if (pieces[j].empty())
                    continue;
                if (tryMerge(pieces[i], pieces[j], pts))
                    merged = true;
            }
        }
    }
}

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
    m_area = m_rings.empty() ? 0.0f : std::fabs(shapeMath::signedAreaSum(m_rings[0])) / 2;
    m_convexPieces.clear();

    std::vector<const Ring*> outlines, holes;
    for (const Ring& ring : m_rings)
        (shapeMath::signedAreaSum(ring) > 0 ? outlines : holes).push_back(&ring);

    for (const Ring* outline : outlines) {
        Triangulator triangulator(toPoints(*outline));
        for (const Ring* hole : holes)
            if (shapeMath::ringInside(*hole, *outline))
                triangulator.addHole(toPoints(*hole));
        if (!triangulator.triangulate())
            continue;
        std::vector<Piece> pieces;
        for (const auto& t : triangulator.triangles())
            pieces.push_back({t[0], t[1], t[2]});
        mergePieces(pieces, triangulator.points());
        const Points& pts = triangulator.points();
        for (const Piece& piece : pieces) {
            if (piece.empty())
                continue;
            StrongPtr<ShapeConvexPoly> convex(new ShapeConvexPoly);
            for (int v : piece)
                convex->m_vertices.emplace_back(float(pts[size_t(v)].x), float(pts[size_t(v)].y));
            m_convexPieces.push_back(convex);
        }
    }
}

Vec2 ShapePoly::closestPoint(const Vec2& p, float margin) const
{
    Vec2 result = p;
    float best = FLT_MAX;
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
    return m_rings == static_cast<const ShapePoly&>(other).m_rings;
}

Rect ShapePoly::bounds(const Mat3& transform) const
{
    Rect r;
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
    for (Ring& ring : m_rings)
        if (!(shapeMath::signedAreaSum(ring) > 0))
            std::reverse(ring.begin(), ring.end());
    for (size_t i = 0; i < m_rings.size(); ++i) {
        int depth = 0;
        for (size_t j = 0; j < m_rings.size(); ++j)
            if (j != i && shapeMath::ringInside(m_rings[i], m_rings[j]))
                ++depth;
        if (depth % 2 == 1)
            std::reverse(m_rings[i].begin(), m_rings[i].end());
    }
}
