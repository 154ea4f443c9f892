#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "render/Renderable.h"

#include <cstdint>

class CoPlacement;
class CoShapeSource;
class Shape;
struct MainVertex;

// Fills the polygon pieces of the object's shape with one flat colour (untextured triangles in
// the shared batches), moved with the placement. Circles, lines and splines give no fill.
class CoShapeRenderFill : public Component {
    HV_COMPONENT(CoShapeRenderFill)
public:
    // Files the render node (no bounds: never culled).
    void start(int phase) override;
    void draw();

    CoPlacement* m_placement = nullptr;
    CoShapeSource* m_shapeSource = nullptr;
    // Not premultiplied.
    Vec4 m_color{0, 0, 0, 0};
    Renderable m_renderable;
};
using CoTemplCoShapeRenderFill = CoTemplOf<CoShapeRenderFill>;

// The triangle list of a shape's polygon pieces: fans of the convex polygons (of a concave
// polygon's pieces and of a multi-shape's children, in order). Without a buffer only counts:
// *counter grows by the vertices the shape needs. With one, writes them from out[*counter] on
// (positions through the transform, the colour bytes, texture coordinate (0, 0)) and advances
// the counter.
void appendShapeTriangles(const Mat4& transform, const Shape* shape, const uint8_t color[4], int* counter,
                          MainVertex* out);
