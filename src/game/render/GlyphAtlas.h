#pragma once
#include "render/Glyph.h"

#include <cstdint>
#include <vector>

// Packing glyph images into one square atlas and compositing a glyph's fill over its outline.

// The largest atlas side a font may have; glyphs that do not fit are dropped (made invalid).
constexpr int kMaxAtlasSide = 16384;

// Shelf packing of the valid glyphs in code-point order into the smallest power-of-two square
// that holds them (rows left to right, a new row below the tallest image of the last): sets u and
// v of each and returns the side.
int packGlyphAtlas(std::vector<Glyph>& glyphs, int maxSide = kMaxAtlasSide);

// A glyph rendering: RGBA pixels (rows from the top) or 8-bit coverage, as FreeType left them.
struct CoverageBitmap {
    const uint8_t* buffer = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    bool mono = false;
    // Coverage 0..255 of a pixel inside the bitmap (monochrome bits read as 0 or 255).
    int at(int x, int y) const
    {
        const uint8_t* row = buffer + y * pitch;
        if (mono)
            return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        return row[x];
    }
};

// The fill image: every pixel (fill r, g, b, coverage).
std::vector<uint8_t> fillImage(const CoverageBitmap& fill, const uint8_t fillRgb[3]);

// The final glyph image, the size of the outline bitmap: the fill image laid over the outline
// colour weighted by the outline's coverage, outline pixel (x, y) meeting fill pixel
// (x + ox, y + oy); alpha is the clamped sum of the two coverages.
std::vector<uint8_t> compositeGlyph(const CoverageBitmap& outline, const uint8_t outlineRgb[3],
                                    const std::vector<uint8_t>& fill, int fillWidth, int fillHeight, int ox, int oy);

// Copies an RGBA image into the atlas at (u, v).
void blitGlyph(std::vector<uint8_t>& atlas, int side, const std::vector<uint8_t>& image, int width, int height,
               int u, int v);
