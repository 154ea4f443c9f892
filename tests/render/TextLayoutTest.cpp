// Text layout over a font of fixed metrics: every glyph 10 pixels of advance, its 8 x 12 image
// 1 pixel right of the pen and 2 below the line top; lines 20 pixels apart, ascender 15. Each
// glyph's atlas cell tells which character a quad shows.
#include "support/LogRecorder.h"
#include "render/Font.h"
#include "render/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr float kAtlas = 512;

StrongPtr<Font> fixedFont()
{
    StrongPtr<Font> font(new Font());
    font->m_glyphs.resize(340);
    for (unsigned c = 0; c < 340; ++c) {
        Glyph& g = font->m_glyphs[c];
        g.valid = c < 256 || c >= 338;
        g.u = float(c % 32) * 16;
        g.v = float(c / 32) * 16;
        g.width = 8;
        g.height = 12;
        g.xOffset = 1;
        g.yOffset = 2;
        g.advance = 10;
    }
    // Like a real face, the space has no image.
    font->m_glyphs[' '].width = font->m_glyphs[' '].height = 0;
    font->m_atlasSize = int(kAtlas);
    font->m_lineAdvance = 20;
    font->m_ascender = 15;
    return font;
}

unsigned charOf(const TextQuad& q)
{
    return unsigned(std::lround(q.u0 * kAtlas / 16)) + 32 * unsigned(std::lround(q.v0 * kAtlas / 16));
}

// The quads drawn as text: each line of the layout on its own line, every glyph in the column
// of its pen position (gaps shown as "_"), at scale 1 and x0 = 0.
std::string picture(const std::vector<TextQuad>& quads)
{
    std::map<int, std::map<int, char>> grid;
    for (const TextQuad& q : quads)
        grid[int(std::lround((q.y0 - 2) / 20))][int(std::lround((q.x0 - 1) / 10))] = char(charOf(q));
    std::string out;
    int expectLine = 0;
    for (const auto& [line, cols] : grid) {
        for (; expectLine < line; ++expectLine)
            out += "|";
        int col = 0;
        for (const auto& [c, ch] : cols) {
            for (; col < c; ++col)
                out += "_";
            out += ch;
            ++col;
        }
    }
    return out;
}

std::vector<TextQuad> layout(const std::string& text, const Rect& clip = Rect::unbounded(), int xAlign = -1,
                             int yAlign = -1, TextScale scale = {1, 1})
{
    static StrongPtr<Font> font = fixedFont();
    std::vector<TextQuad> quads;
    layoutText(*font, text, clip, xAlign, yAlign, Vec4(1, 1, 1, 1), scale, quads);
    return quads;
}

struct LayoutCase {
    const char* what;
    std::string text;
    float clipRight;
    const char* picture;
};

TEST(TextLayout, BreaksWrapsAndSkipsLeadingSpaces)
{
    const float none = 3.4e38f;
    const LayoutCase cases[] = {
        {"one line", "abc", none, "abc"},
        {"line feed", "ab\ncd", none, "ab|cd"},
        {"backslash n", "ab\\ncd", none, "ab|cd"},
        {"backslash n as the last two bytes is drawn", "ab\\n", none, "ab\\n"},
        {"a lone backslash", "a\\b", none, "a\\b"},
        {"two breaks make an empty line", "a\n\nb", none, "a||b"},
        {"leading spaces of the text and of every line", "  ab\n   cd", none, "ab|cd"},
        {"inner and trailing spaces are drawn", "a  b ", none, "a  b "},
        {"empty text", "", none, ""},
        // The space after the second word reaches the edge and is still drawn.
        {"wraps after the last space", "abcd efgh ijkl", 100, "abcd efgh |ijkl"},
        {"a glyph ending exactly at the edge wraps", "abc d", 40, "abc |d"},
        {"spaces never wrap, only the glyph after them", "ab  cd", 40, "ab  |cd"},
        {"a word longer than the line breaks inside", "abcdef", 40, "abc|def"},
        {"a line's first glyph is drawn past a narrow edge", "abc", 5, "a|b|c"},
        {"a wrap after a forced break stays on its line", "xx yy\\nabcdef", 40, "xx |yy|abc|def"},
        {"a backslash crossing the edge moves the last word down", "a bc\\nd", 45, "a |bc|d"},
        {"a forced break crossing the edge with no space just breaks", "abc\\nd", 40, "abc|d"},
        {"a line feed crossing the edge with no space just breaks", "abc\nd", 40, "abc|d"},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(picture(layout(c.text, Rect(-3.4e38f, -3.4e38f, c.clipRight, 3.4e38f))), c.picture) << c.what;
}

TEST(TextLayout, AnyTextEndsWithAtMostOneQuadPerByte)
{
    // Spaces, breaks, braces, backslashes and stray UTF-8 in every mix, at edges from narrower
    // than a glyph to wide: the layout always ends (ASan watches the reads).
    const char alphabet[] = {'a', ' ', ' ', '\\', 'n', '\n', '{', '}', ')', 'f', '\xC3', '\xA9', '\xF0', '\0'};
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (unsigned n = next() % 40; n > 0; --n)
            text += alphabet[next() % sizeof alphabet];
        const float edge = float(next() % 120);
        std::vector<TextQuad> q = layout(text, Rect(-3.4e38f, -3.4e38f, edge, 3.4e38f), int(next() % 3) - 1);
        EXPECT_LE(q.size(), text.size());
    }
}

TEST(TextLayout, QuadsSitAtThePenAndMapTheirAtlasPixels)
{
    // Scale 2: a glyph pixel is half a design unit, and the atlas rectangle is the glyph's.
    std::vector<TextQuad> q = layout("ab", Rect::unbounded(), -1, -1, {2, 0.5f});
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[1].x0, 5 + 0.5f);
    EXPECT_FLOAT_EQ(q[1].y0, 1);
    EXPECT_FLOAT_EQ(q[1].x1, 5 + 0.5f + 4);
    EXPECT_FLOAT_EQ(q[1].y1, 1 + 6);
    EXPECT_FLOAT_EQ(q[1].u0, float('b' % 32) * 16 / kAtlas);
    EXPECT_FLOAT_EQ(q[1].u1, (float('b' % 32) * 16 + 8) / kAtlas);
    EXPECT_FLOAT_EQ(q[1].v1, (float('b' / 32) * 16 + 12) / kAtlas);
}

TEST(TextLayout, AlignsByTheWholeTextAsOneLine)
{
    // "abc" measures 29 (the last image's right edge), one line 20 high.
    struct Case {
        int xAlign, yAlign;
        float x0, y0;
    };
    for (const Case& c : {Case{-1, -1, 0, 0}, Case{0, -1, -14, 0}, Case{1, -1, -29, 0}, Case{7, 0, 0, -10},
                          Case{-1, 1, 0, -15}}) {
        std::vector<TextQuad> q = layout("abc", Rect::unbounded(), c.xAlign, c.yAlign);
        ASSERT_EQ(q.size(), 3u);
        EXPECT_FLOAT_EQ(q[0].x0, c.x0 + 1) << c.xAlign << " " << c.yAlign;
        EXPECT_FLOAT_EQ(q[0].y0, c.y0 + 2) << c.xAlign << " " << c.yAlign;
    }
    // Every line of a block starts at the same x.
    std::vector<TextQuad> q = layout("abc\nd", Rect::unbounded(), 1, -1);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FLOAT_EQ(q[3].x0, -49 + 1);
    EXPECT_FLOAT_EQ(q[3].y0, 20 + 2);
}

TEST(TextLayout, ClipsQuadsAndShortensTheirAtlasRectangles)
{
    // Centred in a wrap box: what lies left of the reference point is clamped to x = 0, and the
    // kept part keeps the atlas rectangle's top-left corner. "abc" starts at -14.
    std::vector<TextQuad> q = layout("abc", Rect(0, -3.4e38f, 100, 3.4e38f), 0, -1);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].x0, 0);
    EXPECT_FLOAT_EQ(q[0].x1, 0);
    EXPECT_FLOAT_EQ(q[1].x0, 0);
    EXPECT_FLOAT_EQ(q[1].x1, 5);
    EXPECT_FLOAT_EQ(q[1].u0, float('b' % 32) * 16 / kAtlas);
    EXPECT_FLOAT_EQ(q[1].u1, (float('b' % 32) * 16 + 5) / kAtlas);
    EXPECT_FLOAT_EQ(q[2].x0, 7);
    EXPECT_FLOAT_EQ(q[2].x1, 15);

    // Clipped from below, the atlas rectangle loses its bottom rows.
    q = layout("a", Rect(0, 0, 100, 10));
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].y0, 2);
    EXPECT_FLOAT_EQ(q[0].y1, 10);
    EXPECT_FLOAT_EQ(q[0].v0, float('a' / 32) * 16 / kAtlas);
    EXPECT_FLOAT_EQ(q[0].v1, (float('a' / 32) * 16 + 8) / kAtlas);
}

std::string colors(const std::vector<TextQuad>& quads)
{
    std::string out;
    for (const TextQuad& q : quads) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%c%02x%02x%02x%02x ", char(charOf(q)), q.color[0], q.color[1], q.color[2],
                      q.color[3]);
        out += buf;
    }
    return out;
}

TEST(TextLayout, ColourMarkup)
{
    const struct {
        const char* what;
        std::string text;
        const char* drawn;
    } cases[] = {
        {"a coloured run", "x{c:ff0000)abc}y", "xffffffff aff0000ff bff0000ff cff0000ff yffffffff "},
        {"either case of hex digits, other bytes as 0", "{..A0bZ9f)a}", "aa0b09fff "},
        {"a text that ends inside a markup draws nothing of it", "ab{c:ff00", "affffffff bffffffff "},
        {"a run without its closing brace keeps its colour", "{c:00ff00)ab", "a00ff00ff b00ff00ff "},
        {"digits past the end read as 0", "{c:f)", ""},
        {"an early closing parenthesis reads the bytes after it", "{)12}a", "120a000ff 220a000ff affffffff "},
    };
    for (const auto& c : cases) {
        std::vector<TextQuad> q;
        static StrongPtr<Font> font = fixedFont();
        layoutText(*font, c.text, Rect::unbounded(), -1, -1, Vec4(1, 1, 1, 1), {1, 1}, q);
        EXPECT_EQ(colors(q), c.drawn) << c.what;
    }
    // The text colour: channels times 255 truncated, the low eight bits kept.
    std::vector<TextQuad> q;
    static StrongPtr<Font> font = fixedFont();
    layoutText(*font, "a", Rect::unbounded(), -1, -1, Vec4(0.5f, 2, 0, 1), {1, 1}, q);
    EXPECT_EQ(colors(q), "a7ffe00ff ");
}

TEST(TextLayout, AWrapGoesBackIntoTheColourItLeft)
{
    // The wrap returns into the red run: "cd" stays red and its closing brace is not drawn.
    std::vector<TextQuad> q;
    static StrongPtr<Font> font = fixedFont();
    layoutText(*font, "{c:ff0000)ab cd}ef", Rect(-3.4e38f, -3.4e38f, 60, 3.4e38f), -1, -1, Vec4(1, 1, 1, 1),
               {1, 1}, q);
    EXPECT_EQ(picture(q), "ab |cdef");
    EXPECT_EQ(colors(q), "aff0000ff bff0000ff  ff0000ff cff0000ff dff0000ff effffffff fffffffff ");
}

TEST(TextLayout, MissingGlyphsAreLoggedAndTakeNoRoom)
{
    LogRecorder rec;
    // U+012C has no glyph; a sequence cut short by the end decodes as U+FFFD.
    std::vector<TextQuad> q = layout("a\xC4\xAC" "b\xC3");
    EXPECT_EQ(picture(q), "ab");
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"font: missing glyph 12c 154", "font: missing glyph fffd 154"}));
}

TEST(TextLayout, AZeroByteInsideTheTextIsACharacterNotTheEnd)
{
    std::vector<TextQuad> q = layout(std::string("a\0b", 3));
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(charOf(q[1]), 0u);
    EXPECT_EQ(charOf(q[2]), unsigned('b'));
    StrongPtr<Font> font = fixedFont();
    EXPECT_EQ(measureText(*font, std::string("a\0b", 3), true, 1), Vec2(30, 20));
}

TEST(TextLayout, MeasuresOneLineWithOrWithoutTheAdvance)
{
    StrongPtr<Font> font = fixedFont();
    EXPECT_EQ(measureText(*font, "ab", false, 1), Vec2(19, 20));
    EXPECT_EQ(measureText(*font, "ab  ", true, 1), Vec2(40, 20));
    // Line breaks are not special, glyphs it lacks are ignored, and the scale converts to design units.
    EXPECT_EQ(measureText(*font, "a\nb\xC4\xAC", true, 0.5f), Vec2(15, 10));
    EXPECT_EQ(measureText(*font, "", true, 1), Vec2(0, 20));
    // An image reaching past its advance decides the width.
    font->m_glyphs['w'].width = 30;
    EXPECT_EQ(measureText(*font, "aw", true, 1), Vec2(41, 20));
}

} // namespace
