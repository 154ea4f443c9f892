/*
 * Geometry helpers shared by all shapes: random draws, projection onto a segment, the doubled
 * signed area, and an even-odd point-in-ring test on truncated integer coordinates.
 * truncatedBounds gives a cheap prefilter that lets callers skip that test. The default
 * randomPoint rejection-samples the shape's untransformed bounds, and it depends on each kind's
 * closestPoint returning a point inside the shape as itself.
 */
#include "physical/Shape.h"

#include "os/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

Vec2 Shape::randomPoint() const
{
    return shapeMath::rejectionSample(*this, bounds(Mat3::identity()));
}

namespace shapeMath {

float randomFraction()
{
    // 1/32767 rounded to a float once, so the largest draw gives exactly 1.
    static const float k = 1.0f / float(os::RAND_MAX15);
    return float(os::rand()) * k;
}

Vec2 closestOnSegment(const Vec2& a, const Vec2& b, const Vec2& p)
{
    Vec2 d = b - a;
    float lenSq = lengthSq(d);
    if (lenSq == 0)
        return a;
    // t is the projection parameter along the segment, clamped to the segment. Example: a=(0,0),
    // b=(4,0), p=(6,3) gives t=24/16=1.5, which is clamped to 1, so the result is (4,0).
    float t = dot(p - a, d) / lenSq;
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    return a + d * t;
}

float signedAreaSum(const std::vector<Vec2>& ring)
{
    float s = 0;
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = ring[i];
        const Vec2& b = ring[(i + 1) % n];
        // Each term is a cross product, and the total is twice the signed area. Example: the
        // square (0,0),(1,0),(1,1),(0,1) sums 0+1+1+0=2, which is area 1 with a positive sign. An
        // empty ring gives 0.
        s += a.m[0] * b.m[1] - b.m[0] * a.m[1];
    }
    return s;
}

namespace {
// Truncation toward zero, clamped so that coordinates beyond the int range stay defined.
int64_t truncToInt(float v)
{
    // A NaN fails every comparison, so it ends up here and maps to 0. Minus infinity and values
    // below the range map to INT32_MIN.
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    return int64_t(int32_t(v));
}
} // namespace

bool pointInRing(const Vec2& p, const std::vector<Vec2>& ring)
{
    int64_t px = truncToInt(p.m[0]), py = truncToInt(p.m[1]);
    size_t n = ring.size();
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        int64_t ax = truncToInt(ring[i].m[0]), ay = truncToInt(ring[i].m[1]);
        int64_t bx = truncToInt(ring[(i + 1) % n].m[0]), by = truncToInt(ring[(i + 1) % n].m[1]);
        int64_t lox = ax, loy = ay, hix = bx, hiy = by;
        // Each edge is oriented so that lo has the smaller y, and horizontal edges are skipped.
        // The half-open test loy <= py < hiy counts a vertex shared by two edges only once.
        if (!(ay < by)) {
            lox = bx;
            loy = by;
            hix = ax;
            hiy = ay;
        }
        if (loy == hiy)
            continue;
        // A crossing at or left of p toggles the result; the crossing x is found by integer
        // division. Example: the edge (0,0)-(0,10) with p=(5,5) passes 0<=5<10 and 5>=0, so it
        // toggles.
        if (loy <= py && py < hiy && px >= lox + (py - loy) * (hix - lox) / (hiy - loy))
            inside = !inside;
    }
    return inside;
}

bool ringInside(const std::vector<Vec2>& inner, const std::vector<Vec2>& outer)
{
    // One contained point is enough, so rings that cross each other also count as inside. An empty
    // inner ring gives false.
    for (const Vec2& p : inner)
        if (pointInRing(p, outer))
            return true;
    return false;
}

TruncatedBounds truncatedBounds(const std::vector<Vec2>& ring)
{
    // An empty ring keeps these starting values, so mayHold rejects every point for it.
    TruncatedBounds b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Vec2& v : ring) {
        int64_t x = truncToInt(v.m[0]), y = truncToInt(v.m[1]);
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
    }
    return b;
}

bool TruncatedBounds::mayHold(const Vec2& p) const
{
    // No edge counts unless y0 <= py < y1, none unless px reaches its crossing, which is never
    // left of x0, and past x1 every edge the line meets counts: an even number.
    int64_t x = truncToInt(p.m[0]), y = truncToInt(p.m[1]);
    return x >= x0 && x <= x1 && y >= y0 && y < y1;
}

Vec2 rejectionSample(const Shape& shape, const Rect& b)
{
    if (b.isEmpty())
        return Vec2(0, 0);
    float w = b.x1 - b.x0, h = b.y1 - b.y0;
    Vec2 candidate;
    for (int draw = 0; draw < Shape::kMaxRandomDraws; ++draw) {
        float ux = randomFraction();
        float uy = randomFraction();
        candidate = Vec2(b.x0 + ux * w, b.y0 + uy * h);
        Vec2 c = shape.closestPoint(candidate, 0);
        // Exact equality means the candidate is inside the shape, as each kind's closestPoint
        // returns an inside point as itself.
        if (c.m[0] == candidate.m[0] && c.m[1] == candidate.m[1])
            return candidate;
    }
    // After all the draws fail, for example on a shape with no interior, the last candidate is
    // moved onto the outline.
    return shape.closestPoint(candidate, 0);
}

} // namespace shapeMath
