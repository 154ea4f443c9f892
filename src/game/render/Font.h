#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "render/Glyph.h"

#include <string>
#include <vector>

class FontFace;

// A face rendered at one size and colouring into one square RGBA glyph atlas. Its face keeps it
// in its cache for the rest of the run and builds it again when the screen scale changes; holders
// keep using the same object.
class Font : public RefCounted {
public:
    // The glyph of a code point, or null when the font has none.
    const Glyph* glyph(unsigned codePoint) const
    {
        return codePoint < m_glyphs.size() && m_glyphs[codePoint].valid ? &m_glyphs[codePoint] : nullptr;
    }

    // (width, height) in design units of the text as one line; width is the largest image right
    // edge, or the pen position when that is further and includeAdvance is set.
    Vec2 measure(const std::string& text, bool includeAdvance) const;
    // Lays the text out and appends its quads to the render manager's batch of this font's atlas.
    // The transform maps text space (design units, y down, origin at the aligned reference point)
    // to the render world. Returns the number of indices appended.
    int draw(float depth, const Mat3& transform, const Vec4& color, const std::string& text, const Rect& clip,
             int xAlign, int yAlign) const;
    // draw with a translation only: the text is neither rotated, scaled nor mirrored.
    int drawAt(float depth, const Vec2& position, const Vec4& color, const std::string& text, const Rect& clip,
               int xAlign, int yAlign) const;

    FontFace* m_face = nullptr;
    // Indexed by code point.
    std::vector<Glyph> m_glyphs;
    // The side of the square atlas texture, a power of two.
    int m_atlasSize = 0;
    unsigned m_texture = 0;
    // Pixels from one line to the next; also the height of one line.
    float m_lineAdvance = 0;
    // The face's ascender at the rendered size, in pixels.
    int m_ascender = 0;
};
