#pragma once

class ShapeCircle;
class ShapeConvexPoly;
class ShapeLine;
class ShapePoly;
class ShapePolyLine;
class ShapeSpline;

// Walks the kinds of a shape. The polygon and spline visits go to their convex pieces by
// default, so a visitor that handles convex polygons and circles sees every solid part.
class ShapeVistor {
public:
    virtual void visitSpline(const ShapeSpline& spline);
    virtual void visitPolyLine(const ShapePolyLine& polyLine) {}
    virtual void visitLine(const ShapeLine& line) {}
    virtual void visitCircle(const ShapeCircle& circle) {}
    virtual void visitConvexPoly(const ShapeConvexPoly& poly) {}
    virtual void visitPoly(const ShapePoly& poly);

protected:
    // Not deleted through this base.
    ~ShapeVistor() = default;
};
