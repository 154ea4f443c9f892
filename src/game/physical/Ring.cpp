/*
 * Builds convex rings with a unit normal and a whole-number offset for each edge, finds a point on
 * a ring near a given point, and clips one ring by another. finish drops near-zero edges and then
 * derives each edge's half-plane; clipRing clips the subject by each half-plane of the clipper in
 * turn. Results with fewer than three points, or less than 0.1 units of extent, are rejected.
 */
#include "physical/Ring.h"

#include "physical/Shape.h"

#include <algorithm>

namespace {
Vec2 rightNormal(const Vec2& u, const Vec2& v)
{
    // The normal is (dy, -dx): u = (0,0), v = (1,0) gives (0,-1); a zero-length edge gives a zero
    // normal.
    Vec2 n(v.m[1] - u.m[1], u.m[0] - v.m[0]);
    float len = length(n);
    return len == 0 ? Vec2(0, 0) : n * (1.0f / len);
}
} // namespace

void Ring::finish()
{
    size_t j = 0;
    while (j < m_points.size()) {
        size_t n = m_points.size();
        // An edge shorter than 0.1 loses its start point, and j stays put so the edge now starting
        // at j is checked again.
        if (length(m_points[(j + 1) % n] - m_points[j]) < 0.1f)
            m_points.erase(m_points.begin() + j);
        else
            ++j;
    }
    size_t n = m_points.size();
    m_normals.resize(n);
    m_offsets.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_normals[i] = rightNormal(m_points[i], m_points[(i + 1) % n]);
        // The offset is truncated toward zero, and clipRing counts a point as inside when its dot
        // product is at most this truncated value.
        m_offsets[i] = static_cast<int>(dot(m_points[i], m_normals[i]));
    }
}

Vec2 Ring::closestPoint(const Vec2& x, float margin) const
{
    size_t n = m_points.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = m_points[i];
        const Vec2& b = m_points[(i + 1) % n];
        Vec2 normal = rightNormal(a, b);
        // Returns the point on the first edge x lies outside of by more than margin, which need
        // not be the nearest edge; when x is outside none of them, x itself comes back.
        if (dot(x, normal) > dot(a, normal) + margin)
            return shapeMath::closestOnSegment(a, b, x);
    }
    return x;
}

StrongPtr<Ring> clipRing(const Ring& clipper, const Ring& subject)
{
    std::vector<Vec2> work = subject.m_points;
    std::vector<Vec2> next;
    for (size_t i = 0; i < clipper.m_normals.size() && !work.empty(); ++i) {
        const Vec2& n = clipper.m_normals[i];
        float off = static_cast<float>(clipper.m_offsets[i]);
        next.clear();
        Vec2 prev = work.back();
        bool prevIn = dot(prev, n) <= off;
        for (const Vec2& p : work) {
            bool in = dot(p, n) <= off;
            if (in != prevIn) {
                float dPrev = dot(prev, n);
                // The crossing lies where the dot product equals off; with dPrev = 0, dot(p, n) =
                // 4 and off = 1 it sits a quarter of the way from prev to p, and the denominator
                // cannot be zero because one end is inside and the other outside.
                next.push_back(prev + (p - prev) * ((off - dPrev) / (dot(p, n) - dPrev)));
            }
            if (in)
                next.push_back(p);
            prev = p;
            prevIn = in;
        }
        work.swap(next);
    }
    if (work.size() < 3)
        return nullptr;
    Rect box;
    for (const Vec2& p : work)
        box = box.merged(p);
    if (std::max(box.width(), box.height()) < 0.1f)
        return nullptr;
    StrongPtr<Ring> ring(new Ring);
    ring->m_points = std::move(work);
    // finish may drop points that lie very close together, so the count is checked again.
    ring->finish();
    if (ring->m_points.size() < 3)
        return nullptr;
    return ring;
}
