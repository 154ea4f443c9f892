/*
 * An open chain of segments whose stored area is its total length. The closest point is the
 * nearest projection over all segments, and a random point is uniform by length along the chain.
 */
#include "physical/ShapePolyLine.h"

#include "physical/ShapeVistor.h"

StrongPtr<Shape> ShapePolyLine::clone() const
{
    StrongPtr<ShapePolyLine> copy(new ShapePolyLine);
    copy->m_vertices = m_vertices;
    copy->recalc();
    return copy;
}

void ShapePolyLine::recalc()
{
    float total = 0;
    // The chain is open: no segment joins the last vertex back to the first.
    for (size_t i = 1; i < m_vertices.size(); ++i)
        total += length(m_vertices[i] - m_vertices[i - 1]);
    m_area = total;
}

Vec2 ShapePolyLine::closestPoint(const Vec2& p, float margin) const
{
    // Without vertices there is nothing nearer than the point itself.
    if (m_vertices.empty())
        return p;
    // Starting from the first vertex makes a one-vertex chain return that vertex.
    Vec2 result = m_vertices[0];
    float best = lengthSq(p - result);
    for (size_t i = 1; i < m_vertices.size(); ++i) {
        Vec2 c = shapeMath::closestOnSegment(m_vertices[i - 1], m_vertices[i], p);
        float distSq = lengthSq(c - p);
        if (distSq < best) {
            best = distSq;
            result = c;
        }
    }
    return result;
}

Vec2 ShapePolyLine::randomPoint() const
{
    if (m_vertices.empty())
        return Vec2(0, 0);
    if (m_vertices.size() == 1)
        return m_vertices[0];
    // Example: vertices (0,0),(3,0),(3,4) give length 7. A fraction of 0.5 makes s=3.5, which
    // passes the first segment and leaves 0.5 on the second, so the result is (3,0.5).
    float s = shapeMath::randomFraction() * m_area;
    for (size_t i = 1; i < m_vertices.size(); ++i) {
        Vec2 d = m_vertices[i] - m_vertices[i - 1];
        float len = length(d);
        if (s <= len)
            return m_vertices[i - 1] + (len != 0 ? d / len : d) * s;
        s -= len;
    }
    // When s is left above the last segment, the point is drawn uniformly on the first segment
    // instead.
    float u = shapeMath::randomFraction();
    return m_vertices[0] + (m_vertices[1] - m_vertices[0]) * u;
}

bool ShapePolyLine::equals(const Shape& other) const
{
    if (other.kind() != kind())
        return false;
    return m_vertices == static_cast<const ShapePolyLine&>(other).m_vertices;
}

Rect ShapePolyLine::bounds(const Mat3& transform) const
{
    Rect r;
    for (const Vec2& v : m_vertices)
        r = r.merged(transformPoint(transform, v));
    return r;
}

void ShapePolyLine::accept(ShapeVistor& visitor) const
{
    visitor.visitPolyLine(*this);
}
