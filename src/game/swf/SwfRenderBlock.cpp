/*
 * Turns a block's vertex arrays into one static vertex buffer, built on the first draw, and issues
 * draw commands over it in runs of fixed size. Colours are premultiplied by alpha before upload,
 * and draw premultiplies the colour scale in the same way.
 */
#include "swf/SwfRenderBlock.h"

#include "render/RenderManager.h"
#include "render/Shader.h"

#include <algorithm>
#include <cstring>

SwfRenderBlock::~SwfRenderBlock() = default;

Vec4U8 premultiply(Vec4U8 c)
{
    // Integer division rounds down: (200, 100, 50) at alpha 128 becomes (100, 50, 25).
    return Vec4U8{uint8_t(c.r * c.a / 255), uint8_t(c.g * c.a / 255), uint8_t(c.b * c.a / 255), c.a};
}

void SwfRenderBlock::upload()
{
    m_premultiplied.resize(m_colors.size());
    std::transform(m_colors.begin(), m_colors.end(), m_premultiplied.begin(), premultiply);
    m_vbo = new MainShaderVbo;
    m_vbo->acquireData();
    int n = int(m_positions.size());
    m_vbo->resize(n);
    // With no data storage nothing is written or uploaded. m_vbo is already set, so draw does not
    // call upload again.
    if (!m_vbo->m_data)
        return;
    auto* v = reinterpret_cast<MainVertex*>(m_vbo->m_data->m_bytes);
    for (int i = 0; i < n; ++i) {
        MainVertex& o = v[i];
        o.x = m_positions[size_t(i)].m[0];
        o.y = m_positions[size_t(i)].m[1];
        o.z = m_positions[size_t(i)].m[2];
        const Vec4U8& c = m_premultiplied[size_t(i)];
        o.colorScale[0] = c.r;
        o.colorScale[1] = c.g;
        o.colorScale[2] = c.b;
        o.colorScale[3] = c.a;
        // The per-vertex additive colour is zero; additive colour comes only from the command's
        // colorAdd.
        std::memset(o.colorAdd, 0, 4);
        o.u = m_texCoords[size_t(i)].m[0];
        o.v = m_texCoords[size_t(i)].m[1];
    }
    m_vbo->upload(false);
}

void SwfRenderBlock::draw(const Mat4& m, const Vec4& s, const Vec4& a)
{
    int n = int(m_positions.size());
    if (n == 0)
        return;
    if (!m_vbo)
        upload();
    // Example: 70000 vertices give runs at 0, 30000 and 60000 with counts 30000, 30000 and 10000.
    // maxRun is a multiple of 3, so no triangle is split across two runs.
    for (int first = 0; first < n; first += maxRun) {
        DrawCommand& c = renderManager()->newCommand();
        c.m_vbo = m_vbo.get();
        c.m_matrix = m;
        c.m_multisample = 1;
        c.m_additive = 0;
        c.m_texture = m_texture;
        // The scale's RGB is multiplied by its alpha to match the premultiplied vertex colours.
        c.m_colorScale = Vec4(s.m[0] * s.m[3], s.m[1] * s.m[3], s.m[2] * s.m[3], s.m[3]);
        c.m_colorAdd = a;
        c.m_firstVertex = first;
        c.m_indices = nullptr;
        c.m_firstIndex = 0;
        c.m_count = std::min(maxRun, n - first);
    }
}
