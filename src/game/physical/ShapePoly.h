#pragma once
#include "physical/Shape.h"
#include "physical/ShapeBudget.h"
#include "physical/ShapeConvexPoly.h"

#include <vector>

// A concave polygon: outline rings (positive winding) and hole rings (zero or negative winding),
// in file order. Recalculation cuts it into convex pieces of at most 8 vertices; the pieces are
// what bodies, closest points and visitors use.
class ShapePoly : public Shape {
public:
    using Ring = std::vector<Vec2>;

    StrongPtr<Shape> clone() const override;
    // The area of the first ring alone, and the convex pieces of every outline with its holes.
    void recalc() override;
    // As recalc, with the work and the pieces counted against a budget for the whole shape (none:
    // no bound). Once the budget is spent the polygon is left without pieces.
    void recalcWithin(ShapeBudget* budget);
    int kind() const override { return kPoly; }
    Vec2 closestPoint(const Vec2& p, float margin) const override;
    bool equals(const Shape& other) const override;
    Rect bounds(const Mat3& transform) const override;
    void accept(ShapeVistor& visitor) const override;

    void assignRings(const std::vector<Ring>& rings) { m_rings = rings; }
    // Outlines wind positively and holes negatively, by nesting depth; does not recalculate.
    void normalizeRings();

    std::vector<Ring> m_rings;
    std::vector<StrongPtr<ShapeConvexPoly>> m_convexPieces;

    // The most vertices a piece gets: the engine polygon's limit.
    static constexpr size_t kMaxPieceVertices = 8;
    // Joints that turn by no more than this (radians) are not merged: the piece would have a
    // straight or reflex corner.
    static constexpr double kMinMergeTurn = 0.01;
};
