#include "physical/ShapeSpline.h"

#include "physical/ShapeVistor.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// One segment in power form: B(t) = a t^3 + b t^2 + c t + d.
struct Cubic {
    Vec2 a, b, c, d;
    Vec2 at(float t) const { return ((a * t + b) * t + c) * t + d; }
};

// Recursion is bounded so that degenerate or enormous coordinates cannot exhaust the stack; a
// well-formed curve is flat long before.
constexpr int kMaxFlattenDepth = 48;

// The points a segment may still add, and whether it wanted more.
struct Budget {
    long left;
    bool spent = false;
};

void flattenRange(const Cubic& q, float t0, float t1, float tol, std::vector<Vec2>& out, int depth, Budget& budget)
{
    while (depth < kMaxFlattenDepth) {
        Vec2 u = (q.at(t1) - q.at(t0)).normalized();
        Vec2 n(-u.m[1], u.m[0]);
        float alpha = 3 * dot(n, q.a), beta = 2 * dot(n, q.b), gamma = dot(n, q.c);
        float disc = beta * beta - 4 * alpha * gamma;
        if (disc < 0)
            return;
        float root = std::sqrt(disc);
        float candidates[2] = {(root - beta) / (2 * alpha), (-beta - root) / (2 * alpha)};
        // Without a cubic term along the normal (a symmetric arch, say) the quadratic is linear
        // and has its one root here; the formula above gives no number for it.
        if (alpha == 0 && beta != 0)
            candidates[0] = -gamma / beta;
        float bestDist = 0, bestT = 0;
        bool found = false;
        Vec2 start = q.at(t0);
        for (float r : candidates) {
            if (!(t0 < r && r < t1))
                continue;
            float dist = std::fabs(cross(u, q.at(r) - start));
            if (!found || dist > bestDist) {
                bestDist = dist;
                bestT = r;
                found = true;
            }
        }
        if (!found || bestDist < tol)
            return;
        // Past its budget the rest of the range is one chord: the points so far stay in order.
        if (budget.left <= 0) {
            budget.spent = true;
            return;
        }
        flattenRange(q, t0, bestT, tol, out, depth + 1, budget);
        if (budget.left <= 0) {
            budget.spent = true;
            return;
        }
        out.push_back(q.at(bestT));
        --budget.left;
        t0 = bestT;
        ++depth;
    }
}

// The point where the ray from e0 through e1 meets the ray from f0 through f1, when both meet
// within their offset length plus the tolerance.
bool raysCross(const Vec2& e0, const Vec2& e1, const Vec2& f0, const Vec2& f1, Vec2& x)
{
    const float tolerance = 10.0f;
    Vec2 u = (e1 - e0).normalized(), w = (f1 - f0).normalized();
    float den = cross(w, u);
    if (std::fabs(den) < 1.1920929e-7f)
        return false;
    float s = cross(w, f0 - e0) / den;
    x = e0 + u * s;
    if (s < 0 || s > length(e1 - e0) + tolerance)
        return false;
    float r = dot(w, x - f0);
    return !(r < 0 || r > length(f1 - f0) + tolerance);
}

Vec2 leftNormal(const Vec2& a, const Vec2& b)
{
    return Vec2(a.m[1] - b.m[1], b.m[0] - a.m[0]).normalized();
}
} // namespace

StrongPtr<Shape> ShapeSpline::clone() const
{
    StrongPtr<ShapeSpline> copy(new ShapeSpline);
    copy->m_vertices = m_vertices;
    copy->recalc();
    return copy;
}

std::vector<Vec2> ShapeSpline::flatten(float tolerance, bool* limited, long maxPoints) const
{
    std::vector<Vec2> poly;
    long n = long(m_vertices.size());
    long segments = segmentCount();
    maxPoints = std::min<long>(maxPoints, kMaxPoints);
    if (segments == 0 || segments + 1 > maxPoints || !coordinatesInRange())
        return poly;
    // Every segment's start and the last end are kept; the points inside segments share the rest.
    long inner = maxPoints - (segments + 1);
    Vec2 last;
    for (long s = 0; s < segments; ++s) {
        const Vec2& p0 = m_vertices[size_t((3 * s + 1) % n)];
        const Vec2& p1 = m_vertices[size_t((3 * s + 2) % n)];
        const Vec2& p2 = m_vertices[size_t((3 * s + 3) % n)];
        const Vec2& p3 = m_vertices[size_t((3 * s + 4) % n)];
        Cubic q{-p0 + p1 * 3 - p2 * 3 + p3, p0 * 3 - p1 * 6 + p2 * 3, p1 * 3 - p0 * 3, p0};
        poly.push_back(p0);
        Budget budget{std::min<long>(kMaxSegmentPoints, inner)};
        const long before = budget.left;
        flattenRange(q, 0, 1, tolerance, poly, 0, budget);
        inner -= before - budget.left;
        if (budget.spent && limited)
            *limited = true;
        last = p3;
    }
    poly.push_back(last);
    if (!(shapeMath::signedAreaSum(poly) > 0))
        std::reverse(poly.begin(), poly.end());
    return poly;
}

long ShapeSpline::segmentCount() const
{
    long n = long(m_vertices.size());
    // An open curve needs two anchors with their handles (6 points), a closed one a single
    // anchor with its handles (3 points).
    if (n < (m_cyclic ? 3 : 6))
        return 0;
    return (n - 3) / 3 + (m_cyclic ? 1 : 0);
}

bool ShapeSpline::coordinatesInRange() const
{
    for (const Vec2& v : m_vertices)
        if (!(std::fabs(v.m[0]) <= kMaxCoordinate && std::fabs(v.m[1]) <= kMaxCoordinate))
            return false;
    return true;
}

void ShapeSpline::recalc()
{
    recalcWithin(nullptr);
}

void ShapeSpline::recalcWithin(ShapeBudget* budget)
{
    // Input no level needs is refused or cut with a report, so that no shape costs more work
    // and memory than the bounds allow.
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        const Vec2& v = m_vertices[i];
        if (!(std::fabs(v.m[0]) <= kMaxCoordinate && std::fabs(v.m[1]) <= kMaxCoordinate)) {
            reportError(formatString("Spline point %d (%s) is not a number or lies beyond %d units from the "
                                     "origin: the spline has no shape",
                                     int(i), v, int(kMaxCoordinate)));
            return;
        }
    }
    if (segmentCount() + 1 > kMaxPoints) {
        reportError(formatString("Spline of %d control points has more segments than its bound of %d points: "
                                 "the spline has no shape",
                                 int(m_vertices.size()), int(kMaxPoints)));
        return;
    }
    // A piece per point after the first: the curve may have one point more than the budget has
    // units left. A curve that needs more spends the budget, and its shape is refused whole.
    long maxPoints = kMaxPoints;
    const bool budgetBound = budget && budget->unitsLeft() + 1 < maxPoints;
    if (budgetBound)
        maxPoints = budget->unitsLeft() + 1;
    if (budgetBound && segmentCount() + 1 > maxPoints) {
        budget->take(maxPoints);
        return;
    }
    bool limited = false;
    std::vector<Vec2> poly = flatten(kFlatness, &limited, maxPoints);
    // The curve used every point it was allowed and wanted more.
    if (limited && budgetBound && long(poly.size()) >= maxPoints) {
        budget->take(maxPoints);
        return;
    }
    if (limited)
        reportError(formatString("Spline of %d control points reached its bound of %d points in a segment or %d "
                                 "in all: it is drawn with longer chords there",
                                 int(m_vertices.size()), int(kMaxSegmentPoints), int(kMaxPoints)));
    if (budget && poly.size() > 1)
        budget->take(long(poly.size()) - 1);
    long m = long(poly.size());
    if (m < 2)
        return;
    long segs = m - 1;
    float sigma = -1;
    if (m_cyclic && shapeMath::signedAreaSum(poly) > 0)
        sigma = 1;
    std::vector<Vec2> normals(static_cast<size_t>(segs));
    for (long k = 0; k < segs; ++k)
        normals[size_t(k)] = leftNormal(poly[size_t(k)], poly[size_t(k + 1)]);
    const float h = kThickness;
    for (long k = 0; k < segs; ++k) {
        const Vec2& a = poly[size_t(k)];
        const Vec2& b = poly[size_t(k + 1)];
        long prev = m_cyclic ? (k + segs - 1) % segs : std::max(k - 1, 0L);
        long next = m_cyclic ? (k + 1) % segs : std::min(k + 1, segs - 1);
        const Vec2& nk = normals[size_t(k)];
        const Vec2& np = normals[size_t(prev)];
        const Vec2& nn = normals[size_t(next)];
        Vec2 m0 = (np + nk).normalized(), m1 = (nk + nn).normalized();
        float d0 = dot(nk, m0), d1 = dot(nk, m1);
        if (!(d0 > 0.3f))
            d0 = 0.3f;
        if (!(d1 > 0.3f))
            d1 = 0.3f;
        Vec2 a2 = a + m0 * (sigma * h / d0);
        Vec2 b2 = b + m1 * (sigma * h / d1);

        StrongPtr<ShapeConvexPoly> piece(new ShapeConvexPoly);
        piece->m_vertices = {a, b};
        piece->m_faceNormalVertices.assign(4, false);
        piece->m_faceNormalVertices[0] = sigma * dot(b - a, np) < 0;
        piece->m_faceNormalVertices[1] = sigma * dot(a - b, nn) < 0;
        Vec2 x;
        if (raysCross(b, b2, a, a2, x)) {
            piece->m_vertices.push_back(x);
            piece->m_faceNormalVertices.resize(3);
        } else {
            piece->m_vertices.push_back(b2);
            piece->m_vertices.push_back(a2);
        }
        if (sigma < 0) {
            std::reverse(piece->m_vertices.begin(), piece->m_vertices.end());
            std::reverse(piece->m_faceNormalVertices.begin(), piece->m_faceNormalVertices.end());
        }
        m_convexPieces.push_back(piece);
    }
}

Vec2 ShapeSpline::closestPoint(const Vec2& p, float margin) const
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

Vec2 ShapeSpline::randomPoint() const
{
    Rect b = bounds(Mat3::identity());
    if (m_cyclic)
        return shapeMath::rejectionSample(*this, b);
    if (b.isEmpty())
        return Vec2(0, 0);
    float ux = shapeMath::randomFraction();
    float uy = shapeMath::randomFraction();
    Vec2 candidate(b.x0 + ux * (b.x1 - b.x0), b.y0 + uy * (b.y1 - b.y0));
    return closestPoint(candidate, 0);
}

bool ShapeSpline::equals(const Shape& other) const
{
    if (other.kind() != kind())
        return false;
    return m_vertices == static_cast<const ShapeSpline&>(other).m_vertices;
}

Rect ShapeSpline::bounds(const Mat3& transform) const
{
    Rect r;
    for (const Vec2& v : m_vertices)
        r = r.merged(transformPoint(transform, v));
    return r;
}

void ShapeSpline::accept(ShapeVistor& visitor) const
{
    visitor.visitSpline(*this);
}
