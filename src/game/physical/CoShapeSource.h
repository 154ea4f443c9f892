#pragma once
#include "core/ComponentDecl.h"
#include "physical/Shape.h"

class CoPlacement;

// The object's outline in its own frame and the density its body's fixtures get. The shape is
// shared with the template it came from; give the component a clone to change it alone.
class CoShapeSource : public Component {
    HV_COMPONENT(CoShapeSource)
public:
    void setShape(const StrongPtr<Shape>& shape) { m_shape = shape; }
    void setDensity(float density) { m_density = density; }
    Shape* shape() const { return m_shape.get(); }
    float density() const { return m_density; }

    // The point of the shape nearest a world point, in world coordinates. Without a shape the
    // object is a point at its position.
    Vec2 closestPoint(const Vec2& worldPoint, float margin);
    // Whether the point comes back unchanged from closestPoint.
    bool containsPoint(const Vec2& worldPoint);
    // The shape's bounds under the placement; empty without a shape.
    Rect worldBounds();
    Vec2 worldBoundsMin() { Rect r = worldBounds(); return Vec2(r.x0, r.y0); }
    Vec2 worldBoundsMax() { Rect r = worldBounds(); return Vec2(r.x1, r.y1); }

    CoPlacement* m_placement = nullptr;
    StrongPtr<Shape> m_shape;
    float m_density = 1.0f;

private:
    Mat3 drawnTransform();
};
using CoTemplCoShapeSource = CoTemplOf<CoShapeSource>;
