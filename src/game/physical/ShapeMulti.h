#pragma once
#include "physical/Shape.h"

#include <vector>

// A list of shapes, in order; every child is a complete shape of its own.
class ShapeMulti : public Shape {
public:
    StrongPtr<Shape> clone() const override;
    // The sum of the children's stored areas; the children are not recalculated.
    void recalc() override;
    int kind() const override { return kMulti; }
    // The nearest of the children's points; an earlier child wins a tie.
    Vec2 closestPoint(const Vec2& p, float margin) const override;
    // A child chosen by area (length for lines), then a point of it.
    Vec2 randomPoint() const override;
    bool equals(const Shape& other) const override;
    Rect bounds(const Mat3& transform) const override;
    void accept(ShapeVistor& visitor) const override;

    std::vector<StrongPtr<Shape>> m_children;
};
