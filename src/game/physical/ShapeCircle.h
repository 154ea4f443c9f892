#pragma once
#include "physical/Shape.h"

class ShapeCircle : public Shape {
public:
    StrongPtr<Shape> clone() const override;
    void recalc() override;
    int kind() const override { return kCircle; }
    Vec2 closestPoint(const Vec2& p, float margin) const override;
    // Uniform over the bounding square: corners outside the disc included.
    Vec2 randomPoint() const override;
    bool equals(const Shape& other) const override;
    // The centre is transformed, the radius is not scaled.
    Rect bounds(const Mat3& transform) const override;
    void accept(ShapeVistor& visitor) const override;

    void setCenter(const Vec2& center) { m_center = center; }
    void setRadius(float radius) { m_radius = radius; }

    Vec2 m_center;
    float m_radius = 0;
};
