// Font faces and glyph atlases on the CPU: the cache key, atlas packing and compositing, and the
// glyph images FreeType renders from Debian's DejaVu Sans.
#include "fs/FsTestTree.h"
#include "render/FontFace.h"
#include "render/FontExercise.h"
#include "render/GlyphAtlas.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string readOsFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

FontKey key(int size, bool colored = false, Vec4 fill = Vec4(1, 1, 1, 1), Vec4 outline = Vec4(1, 1, 1, 1),
            float outlineSize = 0, bool antialiased = true)
{
    FontKey k;
    k.size = size;
    k.antialiased = antialiased;
    k.colored = colored;
    k.fillColor = fill;
    k.outlineColor = outline;
    k.outlineSize = outlineSize;
    return k;
}

bool equivalent(const FontKey& a, const FontKey& b)
{
    return !(a < b) && !(b < a);
}

TEST(FontKey, OrdersBySizeAntialiasingColouringThenColours)
{
    const Vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // Uncoloured keys ignore their colours.
    EXPECT_TRUE(equivalent(key(12, false, red, blue, 3), key(12, false, blue, red, 0)));
    EXPECT_FALSE(equivalent(key(12, true, red), key(12, true, blue)));
    EXPECT_TRUE(key(11, true) < key(12, false));
    EXPECT_TRUE(key(12, false, red, red, 0, false) < key(12, false));
    EXPECT_TRUE(key(12, false) < key(12, true));
    // Colours channel by channel (r first), fill before outline, then the outline size.
    EXPECT_TRUE(key(12, true, blue) < key(12, true, red));
    EXPECT_TRUE(key(12, true, red, blue) < key(12, true, red, red));
    EXPECT_TRUE(key(12, true, red, red, 1) < key(12, true, red, red, 2));
    // A NaN read from a template still gives a strict order.
    const float nan = std::nanf("");
    FontKey n = key(12, true, Vec4(nan, 0, 0, 1));
    EXPECT_TRUE(equivalent(n, n));
    EXPECT_TRUE(key(12, true, red) < n);
    EXPECT_FALSE(n < key(12, true, red));
}

TEST(GlyphAtlas, ShelfPacksIntoTheSmallestPowerOfTwo)
{
    auto glyphs = [](std::initializer_list<std::pair<float, float>> sizes) {
        std::vector<Glyph> out;
        for (auto [w, h] : sizes) {
            Glyph g;
            g.valid = true;
            g.width = w;
            g.height = h;
            out.push_back(g);
        }
        return out;
    };
    std::vector<Glyph> g = glyphs({{3, 2}, {3, 3}, {2, 1}});
    g.insert(g.begin() + 1, Glyph{}); // invalid glyphs take no room
    EXPECT_EQ(packGlyphAtlas(g), 8);
    EXPECT_EQ(std::pair(g[0].u, g[0].v), std::pair(0.0f, 0.0f));
    EXPECT_EQ(std::pair(g[2].u, g[2].v), std::pair(3.0f, 0.0f));
    EXPECT_EQ(std::pair(g[3].u, g[3].v), std::pair(6.0f, 0.0f));

    // A new row starts below the tallest image of the row before.
    g = glyphs({{3, 3}, {3, 1}, {3, 2}});
    EXPECT_EQ(packGlyphAtlas(g), 8);
    EXPECT_EQ(std::pair(g[2].u, g[2].v), std::pair(0.0f, 3.0f));

    g = glyphs({{0, 0}});
    EXPECT_EQ(packGlyphAtlas(g), 1);
    // Nothing grows past the largest side: what does not fit is left out.
    g = glyphs({{3, 3}, {5, 5}});
    EXPECT_EQ(packGlyphAtlas(g, 4), 4);
    EXPECT_TRUE(g[0].valid);
    EXPECT_FALSE(g[1].valid);
}

TEST(GlyphAtlas, LaysTheFillOverTheOutline)
{
    // A 2 x 1 outline (coverage 255, 100) under a 1 x 1 fill (coverage 128) at the outline's
    // second pixel.
    const uint8_t outlineCoverage[2] = {255, 100};
    CoverageBitmap outline{outlineCoverage, 2, 1, 2, false};
    const uint8_t fillCoverage[1] = {128};
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    std::vector<uint8_t> fill = fillImage(CoverageBitmap{fillCoverage, 1, 1, 1, false}, red);
    EXPECT_EQ(fill, (std::vector<uint8_t>{255, 0, 0, 128}));
    std::vector<uint8_t> out = compositeGlyph(outline, blue, fill, 1, 1, -1, 0);
    // Pixel 0: outline only. Pixel 1: o = 100 * 255 / 255 = 100 of blue; red 128 * 255 / 255.
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 255, 255, 128, 0, (127 * 100) / 255, 228}));

    // Monochrome coverage is one bit per pixel, the first pixel in the top bit.
    const uint8_t bits[1] = {0x40};
    CoverageBitmap mono{bits, 3, 1, 1, true};
    EXPECT_EQ(mono.at(0, 0), 0);
    EXPECT_EQ(mono.at(1, 0), 255);
}

// DejaVu Sans below "/assets/fonts" of a fresh install tree.
class FontFaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        tree.put("proj/bin/data/assets/fonts/DejaVuSans.ttf", readOsFile(kDejaVu));
        face = FontFace::find("/fonts/DejaVuSans.ttf");
        ASSERT_NE(face, nullptr);
    }
    FsTestTree tree;
    FontFace* face = nullptr;
};

TEST_F(FontFaceTest, RendersTheCharacterSetAtTheScreenScale)
{
    EXPECT_EQ(fontCharacterSet().size(), 258u);
    EXPECT_EQ(FontFace::find("/fonts/DejaVuSans.ttf"), face); // registered once

    struct Case {
        float scale;
        int pixelsPerEm;
    };
    // Size 12 is 12 x 64 at 96 dpi (16 pixels) at scale 1, 6 x 64 (8 pixels) at 0.5.
    for (const Case& c : {Case{1, 16}, Case{0.5f, 8}}) {
        FontFace::Atlas a = face->renderAtlas(key(12), c.scale);
        EXPECT_EQ(face->m_face->size->metrics.y_ppem, c.pixelsPerEm) << c.scale;
        ASSERT_EQ(a.glyphs.size(), 340u);
        EXPECT_TRUE(a.glyphs['A'].valid && a.glyphs[338].valid && a.glyphs[339].valid);
        EXPECT_FALSE(a.glyphs[256].valid || a.glyphs[337].valid);
        EXPECT_GT(a.glyphs['A'].width, 0);
        EXPECT_EQ(a.ascender, int(face->m_face->size->metrics.ascender / 64));
        EXPECT_GE(a.lineAdvance, float(c.pixelsPerEm));
    }
    // No scale yet (no window): rendered at one pixel, never at size 0.
    FontFace::Atlas tiny = face->renderAtlas(key(12), 0);
    EXPECT_EQ(face->m_face->size->metrics.y_ppem, 1);
    EXPECT_TRUE(tiny.glyphs['A'].valid);
}

TEST_F(FontFaceTest, AtlasHoldsEveryGlyphImageInsideItsSide)
{
    FontFace::Atlas a = face->renderAtlas(key(24, true, Vec4(1, 0, 0, 1), Vec4(0, 0, 1, 1), 2), 1);
    EXPECT_EQ(a.side & (a.side - 1), 0);
    EXPECT_EQ(a.pixels.size(), size_t(a.side) * size_t(a.side) * 4);
    std::vector<Rect> placed;
    for (unsigned c : fontCharacterSet()) {
        const Glyph& g = a.glyphs[c];
        ASSERT_TRUE(g.valid) << c;
        EXPECT_LE(g.u + g.width, float(a.side)) << c;
        EXPECT_LE(g.v + g.height, float(a.side)) << c;
        Rect r(g.u, g.v, g.u + g.width, g.v + g.height);
        if (g.width > 0 && g.height > 0) {
            for (const Rect& o : placed)
                ASSERT_FALSE(r.x0 < o.x1 && o.x0 < r.x1 && r.y0 < o.y1 && o.y0 < r.y1) << "glyph " << c << " overlaps";
            placed.push_back(r);
        }
    }
    // "I" is a bar: its middle is the opaque red fill, its border edge the blue outline.
    const Glyph& bar = a.glyphs['I'];
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &a.pixels[(size_t(int(bar.v) + y) * size_t(a.side) + size_t(int(bar.u) + x)) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const int midX = int(bar.width) / 2, midY = int(bar.height) / 2;
    EXPECT_EQ(pixel(midX, midY), (std::vector<int>{255, 0, 0, 255}));
    std::vector<int> edge = pixel(0, midY);
    EXPECT_EQ(edge[0], 0);
    EXPECT_GT(edge[2], 0);
    // The outline widens the image and the advance by the radius.
    FontFace::Atlas plain = face->renderAtlas(key(24), 1);
    EXPECT_GT(bar.width, plain.glyphs['I'].width + 2);
    EXPECT_EQ(bar.advance, plain.glyphs['I'].advance + 2);
    EXPECT_LT(bar.xOffset, plain.glyphs['I'].xOffset);
}

TEST_F(FontFaceTest, WithoutOutlineTheImageIsTheFillAndTheAdvanceThePlainOne)
{
    FontFace::Atlas a = face->renderAtlas(key(24, true, Vec4(0, 1, 0, 1)), 1);
    FT_Set_Char_Size(face->m_face, 24 * 64, 24 * 64, 96, 96);
    FT_Load_Glyph(face->m_face, FT_Get_Char_Index(face->m_face, 'H'), FT_LOAD_NO_BITMAP);
    const Glyph& h = a.glyphs['H'];
    EXPECT_EQ(h.advance, float(face->m_face->glyph->metrics.horiAdvance / 64));
    EXPECT_GT(h.width, 0);
    EXPECT_GT(h.height, 0);
    // The top of "H" lies below the line top by the ascender less the cap height.
    EXPECT_NEAR(h.yOffset, float((face->m_face->size->metrics.ascender - face->m_face->glyph->metrics.horiBearingY) / 64), 1);
    // Glyphs of different heights share the baseline.
    const Glyph& x = a.glyphs['x'];
    EXPECT_EQ(x.yOffset + x.height, h.yOffset + h.height);
    EXPECT_GT(x.yOffset, h.yOffset + 3);
    // The middle of the bar of "H" is opaque green.
    const uint8_t* mid = &a.pixels[(size_t(h.v + h.height / 2) * size_t(a.side) + size_t(h.u + 1)) * 4];
    EXPECT_EQ(mid[1], 255);
    EXPECT_EQ(mid[3], 255);
    EXPECT_EQ(mid[0], 0);
}

TEST_F(FontFaceTest, MonochromeGlyphsAreFullyOnOrOff)
{
    FontFace::Atlas a = face->renderAtlas(key(16, false, Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), 0, false), 1);
    const Glyph& g = a.glyphs['S'];
    int on = 0;
    for (int y = 0; y < int(g.height); ++y)
        for (int x = 0; x < int(g.width); ++x) {
            uint8_t alpha = a.pixels[(size_t(g.v + float(y)) * size_t(a.side) + size_t(g.u + float(x))) * 4 + 3];
            ASSERT_TRUE(alpha == 0 || alpha == 255) << int(alpha);
            on += alpha == 255;
        }
    EXPECT_GT(on, 10);
}

TEST_F(FontFaceTest, AMissingOrBrokenFileIsToldOnceAndItsTextUsesTheGamesFont)
{
    // Missing: told once, by the file's path, however many texts ask; its text is drawn in the
    // game's own face.
    ErrorCapture errors;
    FontFace* missing = FontFace::find("/fonts/missing.ttf");
    EXPECT_EQ(missing, face);
    Font* font = findFont("/fonts/missing.ttf", 12, true, false, Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontFace::find("/fonts/missing.ttf"), face);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.messages()[0], "The font file " + tree.install() +
                                        "data/assets/fonts/missing.ttf cannot be used: it is missing or cannot be "
                                        "opened. Its text is drawn in the game's own font instead.");
    EXPECT_EQ(errors.texts()[0].rfind("FontFace::find /fonts/missing.ttf\n", 0), 0u) << errors.texts()[0];
}

namespace {

uint32_t be32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

void putBe16(std::string& b, size_t at, unsigned v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

// DejaVu with its character map replaced, in place, by one that maps only U+0416 (a Cyrillic
// letter): a sound, sizable face without a single Latin letter.
std::string withoutLatin(std::string font)
{
    const unsigned tables = unsigned(uint8_t(font[4])) << 8 | uint8_t(font[5]);
    for (unsigned i = 0; i < tables; ++i) {
        const size_t entry = 12 + 16 * i;
        if (font.compare(entry, 4, "cmap") != 0)
            continue;
        const size_t at = be32(font, entry + 8);
        // version 0, one table (platform 3, encoding 1) at 12; then a format 4 table of 32 bytes:
        // two segments (U+0416, and the closing 0xffff), ends, pad, starts, deltas (U+0416 to
        // glyph 3), range offsets.
        const unsigned header[] = {0, 1, 3, 1, 0, 12};
        const unsigned format4[] = {4, 32, 0, 4, 4, 1, 0, 0x416, 0xffff, 0, 0x416, 0xffff,
                                    (0x10000u + 3 - 0x416) & 0xffff, 1, 0, 0};
        for (size_t k = 0; k < std::size(header); ++k)
            putBe16(font, at + 2 * k, header[k]);
        for (size_t k = 0; k < std::size(format4); ++k)
            putBe16(font, at + 12 + 2 * k, format4[k]);
        font[entry + 12] = font[entry + 13] = font[entry + 14] = 0;
        font[entry + 15] = char(12 + 32);
    }
    return font;
}

// DejaVu with another count of font units to the em: 256 in place of 2048 draws every glyph eight
// times as large, its letters some six ems high.
std::string withUnitsPerEm(std::string font, unsigned units)
{
    const unsigned tables = unsigned(uint8_t(font[4])) << 8 | uint8_t(font[5]);
    for (unsigned i = 0; i < tables; ++i) {
        const size_t entry = 12 + 16 * i;
        if (font.compare(entry, 4, "head") == 0)
            putBe16(font, be32(font, entry + 8) + 18, units);
    }
    return font;
}

// A bitmap font of one 8-pixel strike: it opens, but has no outlines to size.
const char* const kBitmapOnly = "STARTFONT 2.1\nFONT -hv-fixture-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                                "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\nFONT_ASCENT 8\n"
                                "FONT_DESCENT 0\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                                "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\n"
                                "BBX 8 8 0 0\nBITMAP\n18\n24\n42\n7E\n42\n42\n42\n00\nENDCHAR\nENDFONT\n";

} // namespace

// Each font file the game cannot use is told once, by its path and why, and its text is drawn in
// the game's own face instead of vanishing.
TEST_F(FontFaceTest, EachUnusableFaceIsToldOnceWithItsReason)
{
    const std::string dejaVu = readOsFile(kDejaVu);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
    const struct {
        const char* file;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty.ttf", "", "the file is empty"},
        {"cut.ttf", dejaVu.substr(0, 4000), "it is damaged or cut short"},
        {"text.ttf", "not a font at all", "it is not a font file"},
        {"image.ttf", png, "it is a PNG image, not a font"},
        {"bitmaps.bdf", kBitmapOnly, "it holds only bitmaps of fixed sizes, so it cannot be sized"},
        {"cyrillic.ttf", withoutLatin(dejaVu), "it lacks the glyphs of 72 of the letters, digits and marks"},
        {"huge.ttf", withUnitsPerEm(dejaVu, 256), "it is damaged: the glyphs of"},
    };
    for (const auto& c : cases) {
        tree.put(std::string("proj/bin/data/assets/fonts/") + c.file, c.bytes);
        const std::string name = std::string("/fonts/") + c.file;
        ErrorCapture errors;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FontFace::find(name), face) << c.file;
        for (int size : {12, 31})
            EXPECT_TRUE(FontFace::find(name)->renderAtlas(key(size, true), 1).glyphs['A'].valid) << c.file;
        ASSERT_EQ(errors.count(), 1u) << c.file;
        EXPECT_TRUE(errors.contains(tree.install() + "data/assets/fonts/" + c.file + " cannot be used: " + c.reason))
            << errors.messages()[0];
        EXPECT_TRUE(errors.contains("Its text is drawn in the game's own font instead.")) << c.file;
    }
    // The game's own face passes the same checks.
    EXPECT_EQ(face->unusableReason(), "");
    ErrorCapture errors;
    tree.put("proj/bin/data/assets/fonts/huge2.ttf", withUnitsPerEm(dejaVu, 256));
    FontFace::find("/fonts/huge2.ttf");
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("more than 4 times as large as the font's size")) << errors.messages()[0];
}

// A glyph far larger than the font's size, across, high or both, is told and left out of the atlas
// rather than rendered: its images would cost the square of its size (the atlas of a face whose
// glyphs are hundreds of ems could take a gigabyte). Eight times as large, the letters are some
// six ems, "." about one. The library's transform stretches a face's glyphs one way only.
TEST_F(FontFaceTest, GlyphsFarLargerThanTheSizeAreLeftOutOfTheAtlas)
{
    const std::string dejaVu = readOsFile(kDejaVu);
    const FT_Fixed one = 1 << 16;
    const struct {
        const char* what;
        std::string bytes;
        FT_Matrix stretch;
    } cases[] = {
        {"wide and tall", withUnitsPerEm(dejaVu, 256), {one, 0, 0, one}},
        {"wide", dejaVu, {8 * one, 0, 0, one}},
        {"tall", dejaVu, {one, 0, 0, 8 * one}},
    };
    for (const auto& c : cases) {
        tree.put(std::string("proj/bin/data/assets/fonts/") + c.what + ".ttf", c.bytes);
        fs::OpenOpts opts(std::string("/assets/fonts/") + c.what + ".ttf");
        StrongPtr<FontFace> large = FontFace::load(opts.open());
        ASSERT_TRUE(large->m_face) << c.what;
        FT_Matrix stretch = c.stretch;
        FT_Set_Transform(large->m_face, &stretch, nullptr);
        const std::string why = large->unusableReason();
        EXPECT_NE(why.find("more than 4 times as large as the font's size"), std::string::npos)
            << c.what << ": " << why;
        const FontFace::Atlas atlas = large->renderAtlas(key(12), 1);
        EXPECT_FALSE(atlas.glyphs['A'].valid) << c.what;
        EXPECT_FALSE(atlas.glyphs['W'].valid) << c.what;
        EXPECT_TRUE(atlas.glyphs['.'].valid) << c.what;
        EXPECT_LE(atlas.side, 512) << c.what;
    }
    const FontFace::Atlas normal = face->renderAtlas(key(12), 1);
    EXPECT_TRUE(normal.glyphs['A'].valid);
    EXPECT_TRUE(normal.glyphs['W'].valid);
}

} // namespace

// The font fuzzer's seeds and every input that once failed it, through its own exercise.
TEST(FontFaceFuzz, InputsReplay)
{
    FsTestTree tree;
    replayFuzzInputs({HV_SOURCE_DIR "/fuzz/render/seeds/font", HV_RENDER_TEST_DATA "/font"},
                     [&](const FuzzInput& input) {
                         ErrorCapture quiet;
                         fuzz::exerciseFontFile(input.data(), input.bytes.size(), tree.install());
                     });
}
