/*
 * Font methods forward to the static measure and draw of FontFace, passing the font itself. drawAt
 * is draw under a pure translation to the given position.
 */
#include "render/Font.h"

#include "render/FontFace.h"

Vec2 Font::measure(const std::string& text, bool includeAdvance) const
{
    return FontFace::measure(*this, text, includeAdvance);
}

int Font::draw(float depth, const Mat3& transform, const Vec4& color, const std::string& text, const Rect& clip,
               int xAlign, int yAlign) const
{
    return FontFace::draw(depth, *this, transform, color, text, clip, xAlign, yAlign);
}

int Font::drawAt(float depth, const Vec2& position, const Vec4& color, const std::string& text, const Rect& clip,
                 int xAlign, int yAlign) const
{
    return draw(depth, makeTranslation(position), color, text, clip, xAlign, yAlign);
}
