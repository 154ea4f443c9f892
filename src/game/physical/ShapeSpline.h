#pragma once
#include "physical/Shape.h"
#include "physical/ShapeBudget.h"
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
    // As recalc, with the curve's pieces counted against a budget for the whole shape (none: no
    // bound but the spline's own). A curve that would pass the budget spends it and gets no pieces.
    void recalcWithin(ShapeBudget* budget);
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
    // the control points make no segment, when one of them is not a finite number or lies farther
    // than kMaxCoordinate from the origin on either axis, or when there are more segments than
    // maxPoints allows (recalc reports those). A segment gets at most kMaxSegmentPoints points
    // inside it and the whole polyline at most maxPoints (never more than kMaxPoints): past that
    // the curve is cut into fewer, longer chords, and *limited (when given) is set.
    std::vector<Vec2> flatten(float tolerance, bool* limited = nullptr, long maxPoints = kMaxPoints) const;

    // Every control point finite and within kMaxCoordinate on both axes.
    bool coordinatesInRange() const;
    // The curve's cubic segments; 0 when the control points make none.
    long segmentCount() const;

    std::vector<Vec2> m_vertices;
    std::vector<StrongPtr<ShapeConvexPoly>> m_convexPieces;
    std::vector<int> m_handleTypes;
    bool m_cyclic = false;

    static constexpr float kFlatness = 1.0f;
    static constexpr float kThickness = 100.0f;

    // The bounds of a spline's work and memory, one convex piece per polyline point. A segment's
    // points grow with the square root of its size over the flatness (an arch a screen wide takes
    // about 60, ten screens wide about 130) and halve-and-double steps make them 2^k - 1; the
    // largest well-formed segment inside the coordinate bound, a half-ellipse spanning it, takes
    // 2,047. A point past the coordinate bound (520 screens from the origin) is no level's: there
    // a float keeps only a sixteenth of a unit.
    static constexpr float kMaxCoordinate = 1.0e6f;
    static constexpr int kMaxSegmentPoints = 4096;
    static constexpr int kMaxPoints = 65536;
};
