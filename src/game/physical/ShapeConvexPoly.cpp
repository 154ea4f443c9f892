/*
 * A convex polygon shape. Its area comes from the doubled signed area, and its closest point is
 * found by projecting onto the edges whose half-plane excludes the point. Bounds merge the
 * transformed vertices. subdivide recursively splits polygons whose longest edge is at least four
 * times their shortest edge into convex halves.
 */
#include "physical/ShapeConvexPoly.h"

#include "physical/ShapeVistor.h"

#include <cfloat>
#include <cmath>

StrongPtr<Shape> ShapeConvexPoly::clone() const
{
    StrongPtr<ShapeConvexPoly> copy(new ShapeConvexPoly);
    copy->m_vertices = m_vertices;
    copy->m_ignoredEdges = m_ignoredEdges;
    copy->m_faceNormalVertices = m_faceNormalVertices;
    copy->recalc();
    return copy;
}

void ShapeConvexPoly::recalc()
{
    // signedAreaSum is twice the area, and fabs makes the result independent of winding.
    m_area = std::fabs(shapeMath::signedAreaSum(m_vertices)) * 0.5f;
}

Vec2 ShapeConvexPoly::closestPoint(const Vec2& p, float margin) const
{
    Vec2 result = p;
    float best = FLT_MAX;
    size_t n = m_vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = m_vertices[i];
        const Vec2& b = m_vertices[(i + 1) % n];
        Vec2 d = b - a;
        // The right normal of the edge points outward for positive winding. On a zero-length edge
        // it stays zero, so the test below is 0 > margin and such an edge is skipped for a margin
        // of zero or more.
        Vec2 normal(d.m[1], -d.m[0]);
        float len = length(d);
        if (len != 0)
            normal = normal / len;
        // Only edges whose half-plane p leaves by more than margin are candidates. A point inside
        // every half-plane is returned itself. Example: for the square (0,0),(1,0),(1,1),(0,1),
        // p=(0.5,-2) is outside the first edge (2 > 0), so the result is (0.5,0).
        if (dot(p, normal) > dot(a, normal) + margin) {
            Vec2 c = shapeMath::closestOnSegment(a, b, p);
            float distSq = lengthSq(c - p);
            if (distSq < best) {
                best = distSq;
                result = c;
            }
        }
    }
    return result;
}

bool ShapeConvexPoly::equals(const Shape& other) const
{
    if (other.kind() != kind())
        return false;
    // Only the vertices are compared, not the two flag lists.
    return m_vertices == static_cast<const ShapeConvexPoly&>(other).m_vertices;
}

Rect ShapeConvexPoly::bounds(const Mat3& transform) const
{
    Rect r;
    for (const Vec2& v : m_vertices)
        r = r.merged(transformPoint(transform, v));
    return r;
}

void ShapeConvexPoly::accept(ShapeVistor& visitor) const
{
    visitor.visitConvexPoly(*this);
}

void ShapeConvexPoly::subdivide(std::vector<StrongPtr<ShapeConvexPoly>>& out) const
{
    size_t n = m_vertices.size();
    // An empty polygon is appended as it is.
    if (n == 0) {
        out.emplace_back(const_cast<ShapeConvexPoly*>(this));
        return;
    }
    float shortest = FLT_MAX;
    float longestLen = -1, secondLen = -1;
    size_t longest = 0, second = 0;
    // One pass finds the shortest edge and the longest and second-longest edges. A later edge
    // equal in length to the longest becomes second and does not displace the longest.
    for (size_t i = 0; i < n; ++i) {
        float len = length(m_vertices[(i + 1) % n] - m_vertices[i]);
        if (len < shortest)
            shortest = len;
        if (len > longestLen) {
            second = longest;
            secondLen = longestLen;
            longest = i;
            longestLen = len;
        } else if (len > secondLen) {
            second = i;
            secondLen = len;
        }
    }
    // A polygon with a zero-length edge is dropped, and nothing is appended for it.
    if (shortest == 0)
        return;
    // Example: for an 8x1 rectangle the ratio is 8, so it splits; for 3x1 the ratio is 3, so it is
    // kept.
    if (longestLen / shortest < 4) {
        out.emplace_back(const_cast<ShapeConvexPoly*>(this));
        return;
    }
    // The cut runs from the midpoint of the longest edge to the midpoint of the second-longest
    // edge. Example: (0,0),(8,0),(8,1),(0,1) gives r=0 and s=2, so first is
    // (4,0),(4,1),(0,1),(0,0) and rest is (4,1),(4,0),(8,0),(8,1). Both keep positive winding.
    size_t r = longest, s = second;
    Vec2 m1 = (m_vertices[r] + m_vertices[(r + 1) % n]) * 0.5f;
    Vec2 m2 = (m_vertices[s] + m_vertices[(s + 1) % n]) * 0.5f;
    StrongPtr<ShapeConvexPoly> first(new ShapeConvexPoly), rest(new ShapeConvexPoly);
    first->m_vertices = {m1, m2};
    for (size_t i = (s + 1) % n;; i = (i + 1) % n) {
        first->m_vertices.push_back(m_vertices[i]);
        if (i == r)
            break;
    }
    rest->m_vertices = {m2, m1};
    for (size_t i = (r + 1) % n;; i = (i + 1) % n) {
        rest->m_vertices.push_back(m_vertices[i]);
        if (i == s)
            break;
    }
    // Each half recurses. The 4x1 halves split again into 2x1 pieces, so the 8x1 rectangle ends as
    // four pieces.
    first->subdivide(out);
    rest->subdivide(out);
}
