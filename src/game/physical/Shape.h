#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"
#include "base/RefCounted.h"

#include <cstdint>
#include <vector>

class ShapeVistor;

// The outline of a game object in its own frame, in design units. A shape is filled by its
// maker, recalculated once (area, convex pieces) and then shared read-only.
class Shape : public RefCounted {
public:
    enum Kind { kBase = 0, kPoly = 1, kConvexPoly = 2, kCircle = 3, kLine = 4, kPolyLine = 5, kMulti = 6, kSpline = 7 };

    Shape() = default;
    ~Shape() override = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // A new independent copy, already recalculated.
    virtual StrongPtr<Shape> clone() const { return nullptr; }
    // Recomputes the derived data after the last change of a field.
    virtual void recalc() { m_area = 0; }
    virtual int kind() const { return kBase; }
    // A point of the shape near p; a point inside the shape (grown by the margin where the kind
    // uses it) comes back as itself.
    virtual Vec2 closestPoint(const Vec2& p, float margin) const { return p; }
    // Rejection sampling in the bounds, so uniform over the shape's area.
    virtual Vec2 randomPoint() const;
    // Exact equality of kind and defining values.
    virtual bool equals(const Shape& other) const { return kind() == other.kind(); }
    // The axis-aligned bounds after the transform.
    virtual Rect bounds(const Mat3& transform) const = 0;
    virtual void accept(ShapeVistor& visitor) const {}

    // Area, or length for lines and polylines; written only by recalc.
    float m_area = 0;

    // Draws that rejection sampling makes before it settles for a point on the outline: a shape
    // without interior would otherwise never yield a point.
    static constexpr int kMaxRandomDraws = 1000;
};

namespace shapeMath {
// os::rand() scaled to 0..1 inclusive.
float randomFraction();
// The closest point of the segment from a to b; a for a segment of zero length.
Vec2 closestOnSegment(const Vec2& a, const Vec2& b, const Vec2& p);
// Sum of x_i * y_(i+1) - x_(i+1) * y_i over a closed ring, in float: positive for the winding
// every convex piece and engine polygon has.
float signedAreaSum(const std::vector<Vec2>& ring);
// The ring point test on integer-truncated coordinates.
bool pointInRing(const Vec2& p, const std::vector<Vec2>& ring);
// Whether some point of inner lies in outer by pointInRing.
bool ringInside(const std::vector<Vec2>& inner, const std::vector<Vec2>& outer);
// A ring's bounds with its points truncated as pointInRing truncates them: a point outside them
// is outside the ring, so pointInRing need not walk the ring for it.
struct TruncatedBounds {
    int64_t x0, y0, x1, y1;
    bool mayHold(const Vec2& p) const;
};
TruncatedBounds truncatedBounds(const std::vector<Vec2>& ring);
// Uniform candidates in the bounds until one is its own closest point, at most
// Shape::kMaxRandomDraws; then the outline point nearest the last candidate. (0, 0) for a shape
// without bounds.
Vec2 rejectionSample(const Shape& shape, const Rect& bounds);
} // namespace shapeMath
