#pragma once
#include "physical/Shape.h"

// A segment; it has length but no area, and makes no fixture.
class ShapeLine : public Shape {
public:
    StrongPtr<Shape> clone() const override;
    void recalc() override;
    int kind() const override { return kLine; }
    // The margin is not used.
    Vec2 closestPoint(const Vec2& p, float margin) const override;
    Vec2 randomPoint() const override;
    bool equals(const Shape& other) const override;
    Rect bounds(const Mat3& transform) const override;
    void accept(ShapeVistor& visitor) const override;

    void setV0(const Vec2& v) { m_v0 = v; }
    void setV1(const Vec2& v) { m_v1 = v; }

    Vec2 m_v0;
    Vec2 m_v1;
};
