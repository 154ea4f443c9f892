/*
 * Keeps the one texture of SWF colours: it is made white on first request, hands out gradient rows
 * in order, and builds and uploads a row's 1024 premultiplied texels. After resetSwfColorTexture,
 * the next request makes a new texture and rows count from 1 again.
 */
#include "swf/SwfColorTexture.h"

#include "render/RenderManager.h"
#include "swf/SwfRenderBlock.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

uint32_t g_texture = 0;
int g_nextRow = 1;
constexpr int size = 1024;

} // namespace

uint32_t swfColorTexture()
{
    if (g_texture == 0) {
        std::vector<uint8_t> white(size_t(size) * size * 4, 255);
        GLuint name = 0;
        glGenTextures(1, &name);
        g_texture = name;
        renderManager()->bindTexture(g_texture);
        // Nearest filtering and edge clamping keep each sample within its own row, so neighbouring
        // gradients do not bleed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    }
    return g_texture;
}

void resetSwfColorTexture()
{
    g_texture = 0;
    g_nextRow = 1;
}

int takeSwfGradientRow()
{
    // Row 0 is never handed out; it stays white for solid fills.
    int row = std::min(g_nextRow, size - 1);
    if (g_nextRow < size)
        ++g_nextRow;
    return row;
}

std::vector<uint8_t> swfGradientTexels(const std::vector<SwfGradientRecord>& r)
{
    std::vector<uint8_t> texels(size_t(size) * 4, 0);
    int n = int(r.size());
    if (n == 0)
        return texels;
    // pos maps ratio 0..255 onto -16384..16384 and texel maps that onto texels at 32 units each,
    // clamped to 1023: ratio 128 gives 64.25, so texel 514; ratio 255 gives 1024, clamped to 1023.
    auto pos = [&](int i) { return float(r[size_t(i)].m_ratio) * 128.50197f - 16384.0f; };
    auto texel = [](float p) { return std::clamp(int((float(int(p)) + 16384.0f) * 0.03125f), 0, size - 1); };
    // Segment -1 runs from the left edge to the first ratio in the first colour, and the last one
    // runs from the last ratio to the right edge in the last colour; segments between them blend
    // one record into the next.
    for (int w = -1; w < n; ++w) {
        const Vec4U8& c0 = r[size_t(std::max(w, 0))].m_color;
        const Vec4U8& c1 = r[size_t(std::min(w + 1, n - 1))].m_color;
        float left = w == -1 ? -16384.0f : pos(w);
        float right = w < n - 1 ? pos(w + 1) : 16384.0f;
        int j = texel(left), e = texel(right);
        // A zero-width segment writes nothing, such as the leading one when the first ratio is 0.
        if (e <= j)
            continue;
        for (int k = j; k <= e; ++k) {
            float t = float(k - j) / float(e - j);
            // c0 (1 - t) + c1 t, written so that equal colours stay exact.
            auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(float(a) + (float(b) - float(a)) * t); };
            Vec4U8 c{mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), mix(c0.a, c1.a)};
            c = premultiply(c);
            uint8_t* p = &texels[size_t(k) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return texels;
}

void uploadSwfGradientRow(int row, const std::vector<uint8_t>& texels)
{
    renderManager()->bindTexture(swfColorTexture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, size, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
}
