/*
 * A circle shape. It computes its area from the radius, finds a closest point by radial
 * projection, draws random points over its bounding square, and dispatches visitors to
 * visitCircle.
 */
#include "physical/ShapeCircle.h"

#include "physical/ShapeVistor.h"

StrongPtr<Shape> ShapeCircle::clone() const
{
    StrongPtr<ShapeCircle> copy(new ShapeCircle);
    copy->m_center = m_center;
    copy->m_radius = m_radius;
    copy->recalc();
    return copy;
}

void ShapeCircle::recalc()
{
    // One float step below pi, as stored areas have always been computed.
    const float pi = 3.1415925f;
    // Example: radius 2 gives 4 * 3.1415925, about 12.566.
    m_area = m_radius * m_radius * pi;
}

Vec2 ShapeCircle::closestPoint(const Vec2& p, float margin) const
{
    Vec2 d = p - m_center;
    float r = m_radius + margin;
    float len = length(d);
    // A point inside or on the circle grown by the margin is returned unchanged. Any other point
    // is scaled onto that circle. Example: centre (0,0), radius 1, margin 1, p=(4,0): len 4 > 2,
    // so the result is (2,0).
    if (len <= r)
        return p;
    return m_center + d * (r / len);
}

Vec2 ShapeCircle::randomPoint() const
{
    float ux = shapeMath::randomFraction();
    float uy = shapeMath::randomFraction();
    // ux - 0.5 runs from -0.5 to 0.5, and times 2r it gives offsets from -r to r on each axis.
    return Vec2(m_center.m[0] + (ux - 0.5f) * m_radius * 2, m_center.m[1] + (uy - 0.5f) * m_radius * 2);
}

bool ShapeCircle::equals(const Shape& other) const
{
    if (other.kind() != kind())
        return false;
    const auto& o = static_cast<const ShapeCircle&>(other);
    // Exact float comparison of centre and radius.
    return m_center.m[0] == o.m_center.m[0] && m_center.m[1] == o.m_center.m[1] && m_radius == o.m_radius;
}

Rect ShapeCircle::bounds(const Mat3& transform) const
{
    Vec2 c = transformPoint(transform, m_center);
    return Rect(c.m[0] - m_radius, c.m[1] - m_radius, c.m[0] + m_radius, c.m[1] + m_radius);
}

void ShapeCircle::accept(ShapeVistor& visitor) const
{
    visitor.visitCircle(*this);
}
