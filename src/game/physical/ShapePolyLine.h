#pragma once
#include "physical/Shape.h"

#include <vector>

// An open chain of segments (no segment from the last vertex back to the first); its "area" is
// its length.
class ShapePolyLine : public Shape {
public:
    StrongPtr<Shape> clone() const override;
    void recalc() override;
    int kind() const override { return kPolyLine; }
    // The margin is not used; an earlier segment wins a tie.
    Vec2 closestPoint(const Vec2& p, float margin) const override;
    // Uniform along the length.
    Vec2 randomPoint() const override;
    bool equals(const Shape& other) const override;
    Rect bounds(const Mat3& transform) const override;
    void accept(ShapeVistor& visitor) const override;

    void assignVertices(const std::vector<Vec2>& vertices) { m_vertices = vertices; }

    std::vector<Vec2> m_vertices;
};
