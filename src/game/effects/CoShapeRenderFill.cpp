/*
 * Draws a shape's convex polygon pieces as flat-coloured triangles. appendShapeTriangles walks the
 * shape tree twice: first with no buffer, to count vertices, then writing them into space the
 * render manager has appended. draw builds one transform from the projection, the top of the
 * matrix stack, the depth and the parallaxed placement, then indexes the written vertices one to
 * one in a batch that uses the white texture.
 */
#include "effects/CoShapeRenderFill.h"

#include "core/CoPlacement.h"
#include "effects/EffectDraw.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "physical/ShapePoly.h"
#include "render/RenderManager.h"

void appendShapeTriangles(const Mat4& transform, const Shape* shape, const uint8_t color[4], int* counter,
                          MainVertex* out)
{
    if (!shape)
        return;
    switch (shape->kind()) {
    case Shape::kConvexPoly: {
        const std::vector<Vec2>& v = static_cast<const ShapeConvexPoly*>(shape)->m_vertices;
        if (v.size() < 3)
            return;
        // A polygon of n vertices fans into n - 2 triangles of 3 vertices each, so a pentagon adds
        // 9 to the counter.
        if (!out) {
            *counter += 3 * int(v.size() - 2);
            return;
        }
        // Fans out from vertex 0: a quad gives the triangles (0, 1, 2) and (0, 2, 3).
        for (size_t i = 1; i + 1 < v.size(); ++i)
            for (size_t corner : {size_t(0), i, i + 1}) {
                writeVertex(out[(*counter)++], transform.transformPoint(Vec3(v[corner].m[0], v[corner].m[1], 0)),
                            color, 0, 0);
            }
        return;
    }
    // Concave polygons and multi-shapes recurse into their pieces in order, so the counting pass
    // and the writing pass visit the same vertices in the same order.
    case Shape::kPoly:
        for (const auto& piece : static_cast<const ShapePoly*>(shape)->m_convexPieces)
            appendShapeTriangles(transform, piece.get(), color, counter, out);
        return;
    case Shape::kMulti:
        for (const auto& child : static_cast<const ShapeMulti*>(shape)->m_children)
            appendShapeTriangles(transform, child.get(), color, counter, out);
        return;
    // Other shape kinds add nothing in either pass.
    default:
        return;
    }
}

void CoShapeRenderFill::start(int phase)
{
    fileRenderNode(m_renderable, m_owner, m_placement, [this] { draw(); });
}

void CoShapeRenderFill::draw()
{
    const Shape* shape = m_shapeSource ? m_shapeSource->shape() : nullptr;
    RenderManager* rm = renderManager();
    if (!shape || !m_placement || !rm)
        return;
    // The renderable's depth goes into the z translation, so every vertex takes that z.
    Mat4 depth = Mat4::identity();
    depth(2, 3) = m_renderable.m_depth;
    const Mat4 m = rm->m_projection * rm->topMatrix() * depth * Mat4::fromAffine2D(m_placement->parallaxedTransform());
    uint8_t color[4];
    colorBytes(m_color, color);

    int needed = 0;
    appendShapeTriangles(m, shape, color, &needed, nullptr);
    // 16-bit indices reach one batch's vertices only; a fill that needs more is not drawn.
    if (needed > RenderManager::kMaxBatchVertices)
        return;
    DrawCommand& batch = rm->getBatch(rm->m_whiteTexture, true, false, needed);
    int base = 0;
    // If no vertices could be appended or the batch has no index list, nothing is drawn, even
    // though the batch was already requested.
    MainVertex* out = rm->appendVertices(needed, &base);
    if (!out || !batch.m_indices)
        return;
    int written = 0;
    // The buffer's vertices from base on are the ones just appended.
    appendShapeTriangles(m, shape, color, &written, out);
    // Each vertex gets its own index, base plus its position in the write, so triangles share no
    // vertices.
    std::vector<uint16_t>& indices = batch.m_indices->m_indices;
    for (int i = 0; i < written; ++i)
        indices.push_back(uint16_t(base + i));
    batch.m_count += written;
}

HV_DEFINE_COMPONENT(CoShapeRenderFill)
{
    requireComponent("placement", &CoShapeRenderFill::m_placement);
    requireComponent("shapeSource", &CoShapeRenderFill::m_shapeSource);
    addProperty("color", &CoShapeRenderFill::m_color);
}
