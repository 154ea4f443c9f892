#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

class Font;

// Text layout on the CPU: where each glyph of a text goes, before the draw transform.

// One glyph's quad in text space (design units, y down), already clipped, with its atlas
// rectangle in texture coordinates (0..1) and its colour.
struct TextQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    // Bytes r, g, b, a in memory order.
    uint8_t color[4];
};

// The screen scale a layout runs at: window pixels per design unit and its inverse.
struct TextScale {
    float scale;
    float inverse;
};

// (width, height) in design units of the text measured as one line (line breaks are not special;
// code points without a glyph are ignored). Width is the largest image right edge, or the final
// pen position when that is further and includeAdvance is set; height is the font's line advance.
Vec2 measureText(const Font& font, const std::string& text, bool includeAdvance, float scaleInverse);

// Lays the text out into quads (out is cleared first):
// - lines break at a line feed and at a backslash followed by "n" (not when those are the last two
//   bytes), and wrap before a glyph whose advance reaches clip.x1, going back to the character after
//   the last space drawn on the line; a line with no such space breaks before the crossing glyph,
//   and a line's first glyph is drawn even when it crosses;
// - spaces at the start of a line are not drawn;
// - "{" + two free characters + RRGGBB + ")" starts a colour, "}" ends it; the markup is not drawn;
// - every line starts at the aligned x (x align 0 centre, 1 right, else left, by the width of the
//   whole text as one line); y align 0 centres one line, 1 puts the first baseline at 0, else top;
// - each quad is clamped into the clip rectangle, its atlas rectangle shortened to match.
// Code points without a glyph are logged under "font" and skipped.
void layoutText(const Font& font, const std::string& text, const Rect& clip, int xAlign, int yAlign,
                const Vec4& color, TextScale scale, std::vector<TextQuad>& out);
