#pragma once
// Reading drawn text back from the window: where the layout puts each glyph, the window must show
// the glyph's atlas pixels.
#include "platform/Screen.h"
#include "render/Font.h"
#include "render/RenderManager.h"
#include "render/TextLayout.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The window's pixels, RGB by rows from the top.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    static WindowPixels read()
    {
        WindowPixels w;
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        w.width = viewport[0] + viewport[2];
        w.height = viewport[1] + viewport[3];
        w.rgba.resize(size_t(w.width) * size_t(w.height) * 4);
        glReadPixels(0, 0, w.width, w.height, GL_RGBA, GL_UNSIGNED_BYTE, w.rgba.data());
        return w;
    }
    std::array<int, 3> at(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

// The font's atlas as its texture holds it.
inline std::vector<uint8_t> atlasPixels(const Font& font)
{
    std::vector<uint8_t> pixels(size_t(font.m_atlasSize) * size_t(font.m_atlasSize) * 4);
    renderManager()->bindTexture(font.m_texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

struct GlyphPixelCheck {
    int checked = 0;
    int wrong = 0;
};

// Lays the text out as drawn at a position of the design area (no camera, letterbox at the window's
// origin) and compares every window pixel whose centre lies on a fully opaque atlas texel with that
// texel (white text: the texel's colour as it is). Pixel centres too close to a texel edge to tell
// are left out.
inline GlyphPixelCheck checkGlyphPixels(const WindowPixels& window, const Font& font, const std::string& text,
                                        const Vec2& position, int xAlign, int yAlign)
{
    std::vector<TextQuad> quads;
    layoutText(font, text, Rect::unbounded(), xAlign, yAlign, Vec4(1, 1, 1, 1),
               {screenScale.x(), screenScaleInv.x()}, quads);
    const std::vector<uint8_t> atlas = atlasPixels(font);
    const float k = screenScale.x();
    const float side = float(font.m_atlasSize);
    GlyphPixelCheck result;
    // Pixel centres lie half a pixel past whole numbers: near a texel edge when a quad starts
    // near a half pixel.
    auto unclear = [](float t) { return std::fabs(t - std::round(t)) < 0.02f; };
    for (size_t i = 0; i < quads.size(); ++i) {
        const TextQuad& q = quads[i];
        const float x0 = viewportRect.x + (position.x() + q.x0) * k, x1 = viewportRect.x + (position.x() + q.x1) * k;
        const float y0 = viewportRect.y + (position.y() + q.y0) * k, y1 = viewportRect.y + (position.y() + q.y1) * k;
        if (unclear(x0 + 0.5f) || unclear(y0 + 0.5f))
            continue;
        for (int py = int(std::floor(y0)); py < int(std::ceil(y1)); ++py)
            for (int px = int(std::floor(x0)); px < int(std::ceil(x1)); ++px) {
                const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
                if (cx < x0 || cx >= x1 || cy < y0 || cy >= y1)
                    continue;
                // Images of neighbouring glyphs may overlap (outlines reach past the advance): a
                // later glyph is drawn over an earlier one.
                bool covered = false;
                for (size_t j = i + 1; j < quads.size() && !covered; ++j) {
                    const TextQuad& o = quads[j];
                    covered = cx >= viewportRect.x + (position.x() + o.x0) * k &&
                              cx < viewportRect.x + (position.x() + o.x1) * k &&
                              cy >= viewportRect.y + (position.y() + o.y0) * k &&
                              cy < viewportRect.y + (position.y() + o.y1) * k;
                }
                if (covered)
                    continue;
                const int tx = int(std::lround(q.u0 * side)) + int(std::floor(cx - x0));
                const int ty = int(std::lround(q.v0 * side)) + int(std::floor(cy - y0));
                const uint8_t* texel = &atlas[(size_t(ty) * size_t(font.m_atlasSize) + size_t(tx)) * 4];
                if (texel[3] != 255)
                    continue;
                ++result.checked;
                if (window.at(px, py) != std::array<int, 3>{texel[0], texel[1], texel[2]})
                    ++result.wrong;
            }
    }
    return result;
}
