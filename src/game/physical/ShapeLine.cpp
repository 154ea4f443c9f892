/*
 * A segment shape whose stored area is its length. Its closest point is a projection onto the
 * segment, its random point is uniform along it, and it dispatches visitors to visitLine.
 */
#include "physical/ShapeLine.h"

#include "physical/ShapeVistor.h"

StrongPtr<Shape> ShapeLine::clone() const
{
    StrongPtr<ShapeLine> copy(new ShapeLine);
    copy->m_v0 = m_v0;
    copy->m_v1 = m_v1;
    copy->recalc();
    return copy;
}

void ShapeLine::recalc()
{
    m_area = length(m_v1 - m_v0);
}

Vec2 ShapeLine::closestPoint(const Vec2& p, float margin) const
{
    // Every result lies on the segment, so a point off the line never comes back as itself.
    return shapeMath::closestOnSegment(m_v0, m_v1, p);
}

Vec2 ShapeLine::randomPoint() const
{
    float u = shapeMath::randomFraction();
    // u covers 0 to 1 inclusive, so either endpoint can be drawn.
    return m_v0 + (m_v1 - m_v0) * u;
}

bool ShapeLine::equals(const Shape& other) const
{
    if (other.kind() != kind())
        return false;
    const auto& o = static_cast<const ShapeLine&>(other);
    return m_v0 == o.m_v0 && m_v1 == o.m_v1;
}

Rect ShapeLine::bounds(const Mat3& transform) const
{
    return Rect().merged(transformPoint(transform, m_v0)).merged(transformPoint(transform, m_v1));
}

void ShapeLine::accept(ShapeVistor& visitor) const
{
    visitor.visitLine(*this);
}
