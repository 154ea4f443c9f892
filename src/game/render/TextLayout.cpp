#include "render/TextLayout.h"

#include "base/Log.h"
#include "platform/Utf8.h"
#include "render/Font.h"
#include "render/RenderManager.h"

#include <algorithm>

namespace {

// The code point at the position; the position moves past it. An embedded zero byte is a
// character of its own: the decoder stops at it without moving, which would never end a loop.
unsigned decodeAt(const std::string& text, int& position)
{
    int start = position;
    unsigned c = utf8Decode(text.c_str(), position);
    if (position == start)
        ++position;
    return c;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// A digit position past the last byte reads as 0.
int hexByte(const std::string& text, size_t at)
{
    int hi = at < text.size() ? hexDigit(text[at]) : 0;
    int lo = at + 1 < text.size() ? hexDigit(text[at + 1]) : 0;
    return hi * 16 + lo;
}

int truncOrZero(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return int(v);
}

// Where the colour markup stands.
struct Markup {
    bool inside = false;
    bool colorActive = false;
    int start = 0;
    uint8_t color[4] = {0, 0, 0, 255};
};

} // namespace

Vec2 measureText(const Font& font, const std::string& text, bool includeAdvance, float scaleInverse)
{
    float pen = 0, right = 0;
    int position = 0;
    const int length = int(text.size());
    while (position < length) {
        const Glyph* g = font.glyph(decodeAt(text, position));
        if (!g)
            continue;
        right = std::max(right, pen + g->xOffset + g->width);
        pen += g->advance;
    }
    float width = includeAdvance ? std::max(pen, right) : right;
    return Vec2(width * scaleInverse, font.m_lineAdvance * scaleInverse);
}

void layoutText(const Font& font, const std::string& text, const Rect& clip, int xAlign, int yAlign,
                const Vec4& color, TextScale scale, std::vector<TextQuad>& out)
{
    out.clear();
    const float s = scale.inverse;
    const Vec2 size = measureText(font, text, false, s);
    float x0 = 0, y0 = 0;
    if (xAlign == 0)
        x0 = float(-(truncOrZero(size.x()) / 2));
    else if (xAlign == 1)
        x0 = float(-truncOrZero(size.x()));
    if (yAlign == 0)
        y0 = float(-(truncOrZero(size.y()) / 2));
    else if (yAlign == 1)
        y0 = -(float(font.m_ascender) * s);

    uint8_t textColor[4];
    colorBytes(color, textColor);
    const float atlas = float(std::max(font.m_atlasSize, 1));
    const float lineStep = font.m_lineAdvance * s;

    float x = x0, y = y0;
    bool atLineStart = true;
    // Whether a glyph has been drawn on the current line.
    bool drawnOnLine = false;
    Markup markup;
    // A wrap goes back to the character after the last space drawn on the current line, with the
    // markup as it stood there, and keeps the quads up to and including that space. Each line
    // break forgets it, so a wrap never goes back past the start of its line.
    int restart = -1;
    Markup restartMarkup;
    size_t wrapMark = 0;

    auto newLine = [&] {
        x = x0;
        y += lineStep;
        atLineStart = true;
        drawnOnLine = false;
        restart = -1;
    };

    const int length = int(text.size());
    int position = 0;
    while (position < length) {
        const int start = position;
        const unsigned c = decodeAt(text, position);
        const Glyph* g = font.glyph(c);
        if (!g) {
            logFormat("font", "missing glyph %x %x", c, unsigned(font.m_glyphs.size()));
            continue;
        }
        const char next = position < length - 1 ? text[size_t(position)] : 0;

        if (!markup.inside && c == '{') {
            markup.inside = true;
            markup.colorActive = false;
            markup.start = position;
            continue;
        }
        if (markup.inside && !markup.colorActive) {
            if (c == ')') {
                size_t digits = size_t(markup.start) + 2;
                markup.color[0] = uint8_t(hexByte(text, digits));
                markup.color[1] = uint8_t(hexByte(text, digits + 2));
                markup.color[2] = uint8_t(hexByte(text, digits + 4));
                markup.color[3] = 255;
                markup.colorActive = true;
            }
            continue;
        }
        if (markup.inside && c == '}') {
            markup.inside = false;
            markup.colorActive = false;
            continue;
        }

        if (c == ' ' && atLineStart)
            continue;
        atLineStart = false;

        bool forcedBreak = false;
        if (c == '\\' && next == 'n') {
            ++position;
            forcedBreak = true;
        } else if (c == '\n') {
            forcedBreak = true;
        }

        if (c != ' ' && x + g->advance * s >= clip.x1) {
            if (restart >= 0) {
                out.resize(wrapMark);
                position = restart;
                markup = restartMarkup;
                newLine();
                continue;
            }
            if (!forcedBreak && drawnOnLine) {
                // No space to go back to: the word breaks before this glyph.
                position = start;
                newLine();
                continue;
            }
            // A forced break breaks anyway; a line's first glyph is drawn even when it crosses.
        }
        if (forcedBreak) {
            newLine();
            continue;
        }

        if (c == ' ') {
            restart = position;
            restartMarkup = markup;
            wrapMark = out.size() + 1;
        }

        const float px0 = x + g->xOffset * s, py0 = y + g->yOffset * s;
        const float px1 = px0 + g->width * s, py1 = py0 + g->height * s;
        TextQuad q;
        q.x0 = std::min(std::max(px0, clip.x0), clip.x1);
        q.y0 = std::min(std::max(py0, clip.y0), clip.y1);
        q.x1 = std::min(std::max(px1, clip.x0), clip.x1);
        q.y1 = std::min(std::max(py1, clip.y0), clip.y1);
        q.u0 = g->u / atlas;
        q.v0 = g->v / atlas;
        q.u1 = ((q.x1 - q.x0) * scale.scale + g->u) / atlas;
        q.v1 = ((q.y1 - q.y0) * scale.scale + g->v) / atlas;
        const uint8_t* col = markup.colorActive ? markup.color : textColor;
        std::copy(col, col + 4, q.color);
        out.push_back(q);
        drawnOnLine = true;

        x += g->advance * s;
    }
}
