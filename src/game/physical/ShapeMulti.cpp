/*
 * A list shape that delegates every operation to its children. clone copies each child through its
 * own clone. The area is the sum of the stored child areas, and bounds are the union of the child
 * bounds. The closest point is the nearest child result, and a random point picks a child weighted
 * by stored area. accept forwards the visitor to each child, so visitors see the leaf shapes
 * rather than the list.
 */
#include "physical/ShapeMulti.h"

#include <cfloat>

StrongPtr<Shape> ShapeMulti::clone() const
{
    StrongPtr<ShapeMulti> copy(new ShapeMulti);
    for (const auto& child : m_children)
        copy->m_children.push_back(child->clone());
    copy->recalc();
    return copy;
}

void ShapeMulti::recalc()
{
    float total = 0;
    for (const auto& child : m_children)
        total += child->m_area;
    m_area = total;
}

Vec2 ShapeMulti::closestPoint(const Vec2& p, float margin) const
{
    Vec2 result = p;
    float best = FLT_MAX;
    // With no children the point itself comes back.
    for (const auto& child : m_children) {
        Vec2 c = child->closestPoint(p, margin);
        float dist = length(c - p);
        if (dist < best) {
            best = dist;
            result = c;
        }
    }
    return result;
}

Vec2 ShapeMulti::randomPoint() const
{
    if (m_children.empty())
        return Vec2(0, 0);
    // Example: children with areas 3 and 1 give m_area 4. A fraction of 0.5 makes s=2 <= 3, so the
    // first child is chosen. A fraction of 0.9 makes s=3.6, which leaves 0.6 <= 1 for the second
    // child.
    float s = shapeMath::randomFraction() * m_area;
    for (const auto& child : m_children) {
        if (s <= child->m_area)
            return child->randomPoint();
        s -= child->m_area;
    }
    // Reached only when s is still above the last child's area after the subtractions.
    return m_children.back()->randomPoint();
}

bool ShapeMulti::equals(const Shape& other) const
{
    if (other.kind() != kind())
        return false;
    const auto& o = static_cast<const ShapeMulti&>(other);
    if (m_children.size() != o.m_children.size())
        return false;
    // Children are compared in order, so the same shapes in a different order are not equal.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (!m_children[i]->equals(*o.m_children[i]))
            return false;
    return true;
}

Rect ShapeMulti::bounds(const Mat3& transform) const
{
    Rect r;
    for (const auto& child : m_children)
        r = r.merged(child->bounds(transform));
    return r;
}

void ShapeMulti::accept(ShapeVistor& visitor) const
{
    for (const auto& child : m_children)
        child->accept(visitor);
}
