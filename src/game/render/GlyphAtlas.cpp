/*
 * Builds a font atlas in four steps that FontFace::renderAtlas calls in order. fillImage colours a
 * glyph's fill coverage, and compositeGlyph lays that over the outline coverage to make the final
 * glyph image. packGlyphAtlas then gives each valid glyph its u and v, and blitGlyph copies each
 * image to that place. Packing must come before blitting, because blitGlyph takes its target from
 * the u and v that packing set.
 */
#include "render/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

int packGlyphAtlas(std::vector<Glyph>& glyphs, int maxSide)
{
    // The side starts at 1 and doubles whenever a glyph fails to fit, and the whole pass then
    // restarts so every u and v is set again. A lone 10x10 glyph fails at sides 1, 2, 4 and 8 and
    // fits at 16.
    int side = 1;
    for (;;) {
        float x = 0, y = 0, rowBottom = 0;
        bool restart = false;
        for (Glyph& g : glyphs) {
            if (!g.valid)
                continue;
            bool fits = true;
            if (x + g.width > float(side)) {
                // A zero row bottom means nothing with height has been placed in this row, so
                // starting a new row cannot help: the glyph is wider than the side.
                if (rowBottom == 0) {
                    fits = false;
                } else {
                    x = 0;
                    // Rows and columns are truncated to whole pixels, so the images that blitGlyph
                    // copies start on integer atlas positions.
                    y = float(int(rowBottom));
                    rowBottom = 0;
                    // After the wrap the glyph starts at x 0, so it fails only if it is wider than
                    // the whole side.
                    fits = !(g.width > float(side));
                }
            }
            if (fits && y + g.height > float(side))
                fits = false;
            if (!fits) {
                if (side < maxSide) {
                    side *= 2;
                    restart = true;
                    break;
                }
                // Already as large as an atlas may be: this glyph is left out.
                g.valid = false;
                continue;
            }
            g.u = x;
            g.v = y;
            x = float(int(x + g.width));
            rowBottom = std::max(rowBottom, y + g.height);
        }
        if (!restart)
            return side;
    }
}

std::vector<uint8_t> fillImage(const CoverageBitmap& fill, const uint8_t fillRgb[3])
{
    std::vector<uint8_t> out(size_t(fill.width) * size_t(fill.rows) * 4);
    for (int y = 0; y < fill.rows; ++y)
        for (int x = 0; x < fill.width; ++x) {
            uint8_t* p = &out[(size_t(y) * size_t(fill.width) + size_t(x)) * 4];
            p[0] = fillRgb[0];
            p[1] = fillRgb[1];
            p[2] = fillRgb[2];
            p[3] = uint8_t(fill.at(x, y));
        }
    return out;
}

std::vector<uint8_t> compositeGlyph(const CoverageBitmap& outline, const uint8_t outlineRgb[3],
                                    const std::vector<uint8_t>& fill, int fillWidth, int fillHeight, int ox, int oy)
{
    std::vector<uint8_t> out(size_t(outline.width) * size_t(outline.rows) * 4);
    static const uint8_t kNone[4] = {0, 0, 0, 0};
    for (int y = 0; y < outline.rows; ++y)
        for (int x = 0; x < outline.width; ++x) {
            const int m = outline.at(x, y);
            const int fx = x + ox, fy = y + oy;
            // The outline is stroked outward and so is usually larger than the fill; outline
            // pixels that fall outside the fill image take the fill as fully transparent.
            const uint8_t* f = fx >= 0 && fx < fillWidth && fy >= 0 && fy < fillHeight
                                   ? &fill[(size_t(fy) * size_t(fillWidth) + size_t(fx)) * 4]
                                   : kNone;
            const int a = f[3];
            uint8_t* p = &out[(size_t(y) * size_t(outline.width) + size_t(x)) * 4];
            for (int k = 0; k < 3; ++k) {
                // The outline colour is weighted by its coverage m and then blended under the fill
                // by the fill alpha a. With a black outline (m 255), a white fill and a 128: the
                // colour is (127*0 + 128*255)/255 = 128, and the alpha is min(255, 383) = 255.
                const int o = m * outlineRgb[k] / 255;
                p[k] = uint8_t(std::min(255, ((255 - a) * o + a * f[k]) / 255));
            }
            p[3] = uint8_t(std::min(255, m + a));
        }
    return out;
}

void blitGlyph(std::vector<uint8_t>& atlas, int side, const std::vector<uint8_t>& image, int width, int height,
               int u, int v)
{
    // Whole rows are copied with no clipping, so u, v, width and height must lie inside the side,
    // as packGlyphAtlas guarantees for valid glyphs.
    for (int y = 0; y < height; ++y)
        std::memcpy(&atlas[(size_t(v + y) * size_t(side) + size_t(u)) * 4], &image[size_t(y) * size_t(width) * 4],
                    size_t(width) * 4);
}
