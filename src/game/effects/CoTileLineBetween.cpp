/*
 * Draws one textured quad between two points whose ends may track game objects, and drops those
 * objects on kill. Each draw refreshes m_p0 and m_p1 from the followed objects and spreads the
 * segment sideways by the end widths. It then premultiplies the end colours and writes four
 * vertices, plus the indices of a quad, into the render manager's batch for the image's texture.
 */
#include "effects/CoTileLineBetween.h"

#include "core/CoPlacement.h"
#include "effects/EffectDraw.h"
#include "render/CoSpriteSource.h"
#include "render/RenderManager.h"

void CoTileLineBetween::onKill()
{
    m_go0 = nullptr;
    m_go1 = nullptr;
}

void CoTileLineBetween::start(int phase)
{
    fileRenderNode(m_renderable, m_owner, m_placement, [this] { draw(); });
}

void CoTileLineBetween::draw()
{
    Sprite* image = m_spriteSource ? m_spriteSource->currentImage() : nullptr;
    RenderManager* rm = renderManager();
    if (!image || !image->m_texture || !rm)
        return;
    const Texture& texture = *image->m_texture;
    // A texture without size has no texture coordinates.
    if (!(texture.m_width > 0) || !(texture.m_height > 0))
        return;
    Mat4 depth = Mat4::identity();
    depth(2, 3) = m_renderable.m_depth;
    // Unlike the shape fill, no placement transform is applied, since the end points are already
    // world coordinates.
    const Mat4 t = rm->m_projection * rm->topMatrix() * depth;
    DrawCommand& batch = rm->getBatch(texture.m_name, true, false, 4);
    if (m_go0)
        m_p0 = goPosition(m_go0.get());
    if (m_go1)
        m_p1 = goPosition(m_go1.get());
    // side is n turned a quarter turn: for n = (1, 0), side is (0, 1), so the quad spreads along
    // y.
    const Vec2 n = (m_p1 - m_p0).normalized();
    const Vec2 side(-n.m[1], n.m[0]);
    // With m_useSpriteWidth on a 64-pixel-wide texture and m_width0 = 0.5, half0 is side times 16,
    // so the tail end is 32 units across.
    const float k = m_useSpriteWidth ? texture.m_width : 1.0f;
    const Vec2 half0 = side * (k * m_width0 * 0.5f), half1 = side * (k * m_width1 * 0.5f);
    uint8_t c0[4], c1[4];
    // Each end colour is premultiplied by its alpha before conversion: (1, 0.5, 0, 0.5) becomes
    // (0.5, 0.25, 0, 0.5).
    colorBytes(Vec4(m_color0.m[0] * m_color0.m[3], m_color0.m[1] * m_color0.m[3], m_color0.m[2] * m_color0.m[3],
                    m_color0.m[3]),
               c0);
    colorBytes(Vec4(m_color1.m[0] * m_color1.m[3], m_color1.m[1] * m_color1.m[3], m_color1.m[2] * m_color1.m[3],
                    m_color1.m[3]),
               c1);
    int base = 0;
    MainVertex* out = rm->appendVertices(4, &base);
    if (!out)
        return;
    // Texture coordinates are the image's pixel rectangle divided by the texture size; u runs
    // along the line from p0 to p1 and v runs across it.
    const float u0 = image->m_left / texture.m_width, u1 = image->m_right / texture.m_width;
    const float v0 = image->m_top / texture.m_height, v1 = image->m_bottom / texture.m_height;
    // The corners go around the quad: p0's minus side, p1's minus side, p1's plus side, then p0's
    // plus side, each with its own end's colour.
    const struct {
        Vec2 pos;
        const uint8_t* color;
        float u, v;
    } corners[4] = {
        {m_p0 - half0, c0, u0, v0},
        {m_p1 - half1, c1, u1, v0},
        {m_p1 + half1, c1, u1, v1},
        {m_p0 + half0, c0, u0, v1},
    };
    for (int j = 0; j < 4; ++j) {
        writeVertex(out[j], t.transformPoint(Vec3(corners[j].pos.m[0], corners[j].pos.m[1], 0)), corners[j].color,
                    corners[j].u, corners[j].v);
    }
    // The quad's indices refer to the four vertices written from base on, so they are appended
    // only after those vertices.
    rm->appendQuadIndices(batch, base);
}

HV_DEFINE_COMPONENT(CoTileLineBetween)
{
    requireComponent("placement", &CoTileLineBetween::m_placement);
    requireComponent("spriteSource", &CoTileLineBetween::m_spriteSource);
    addProperty("p0", &CoTileLineBetween::m_p0);
    addProperty("p1", &CoTileLineBetween::m_p1);
    // go0 and go1 go through setters that only store the object; the end follows it from the next
    // draw.
    addProperty("go0", &CoTileLineBetween::setGo0);
    addProperty("go1", &CoTileLineBetween::setGo1);
    addProperty("color0", &CoTileLineBetween::m_color0);
    addProperty("color1", &CoTileLineBetween::m_color1);
    addProperty("width0", &CoTileLineBetween::m_width0);
    addProperty("width1", &CoTileLineBetween::m_width1);
    addProperty("useSpriteWidth", &CoTileLineBetween::m_useSpriteWidth);
    addProperty("baseScaleLen", &CoTileLineBetween::m_baseScaleLen);
}
