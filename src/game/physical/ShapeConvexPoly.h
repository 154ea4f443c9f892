#pragma once
#include "physical/Shape.h"

#include <vector>

// A convex polygon whose edge normals (d.y, -d.x) point outwards (positive winding). The two
// flag lists travel to the engine polygon: an ignored edge is never a circle's contact face, and
// at a face-normal vertex a circle is pushed along the face normal.
class ShapeConvexPoly : public Shape {
public:
    StrongPtr<Shape> clone() const override;
    void recalc() override;
    int kind() const override { return kConvexPoly; }
    Vec2 closestPoint(const Vec2& p, float margin) const override;
    bool equals(const Shape& other) const override;
    Rect bounds(const Mat3& transform) const override;
    void accept(ShapeVistor& visitor) const override;

    void assignVertices(const std::vector<Vec2>& vertices) { m_vertices = vertices; }
    // Appends this polygon or, when it is long and thin, smaller convex polygons covering it.
    // The polygon must be held by a StrongPtr, since the list may take a reference to it.
    void subdivide(std::vector<StrongPtr<ShapeConvexPoly>>& out) const;

    std::vector<Vec2> m_vertices;
    std::vector<bool> m_ignoredEdges;
    std::vector<bool> m_faceNormalVertices;
};
