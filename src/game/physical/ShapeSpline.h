#pragma once
#include "physical/Shape.h"
#include "physical/ShapeConvexPoly.h"

#include <vector>

// A chain of cubic Bezier segments given as (in-handle, anchor, out-handle) triples, open or
// closed. Recalculation flattens the curve and lays a band of convex pieces along it: inside a
// closed curve, on the right of an open one. The spline has no area of its own.
class ShapeSpline : public Shape {
public:
    // The copy has the control points only: no handle types, not cyclic.
    StrongPtr<Shape> clone() const override;
    // Appends the band pieces; m_area is left alone.
    void recalc() override;
    int kind() const override { return kSpline; }
    Vec2 closestPoint(const Vec2& p, float margin) const override;
    // Open: the band point nearest a point drawn in the control points' bounds. Closed: rejection
    // sampling.
    Vec2 randomPoint() const override;
    // Control points only: handle types and the cyclic flag are not compared.
    bool equals(const Shape& other) const override;
    // The bounds of the control points.
    Rect bounds(const Mat3& transform) const override;
    void accept(ShapeVistor& visitor) const override;

    void assignVertices(const std::vector<Vec2>& vertices) { m_vertices = vertices; }
    void assignHandleTypes(const std::vector<int>& types) { m_handleTypes = types; }
    void setCyclic(bool cyclic) { m_cyclic = cyclic; }

    // The curve as a polyline with the given flatness, oriented to positive winding; empty when
    // the control points make no segment.
    std::vector<Vec2> flatten(float tolerance) const;

    std::vector<Vec2> m_vertices;
    std::vector<StrongPtr<ShapeConvexPoly>> m_convexPieces;
    std::vector<int> m_handleTypes;
    bool m_cyclic = false;

    static constexpr float kFlatness = 1.0f;
    static constexpr float kThickness = 100.0f;
};
