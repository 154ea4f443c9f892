// Font faces and glyph atlases on the CPU: the cache key, atlas packing and compositing, and the
// glyph images FreeType renders from Debian's DejaVu Sans.
#include "fs/FsTestTree.h"
#include "render/FontFace.h"
#include "render/GlyphAtlas.h"
#include "support/ErrorCapture.h"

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

TEST_F(FontFaceTest, AMissingOrBrokenFileGivesNoFontAndGoesOn)
{
    // Missing: told once, by the file's path, however many texts ask; its fonts draw nothing.
    ErrorCapture errors;
    FontFace* missing = FontFace::find("/fonts/missing.ttf");
    ASSERT_NE(missing, nullptr);
    Font* font = findFont("/fonts/missing.ttf", 12, true, false, Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontFace::find("/fonts/missing.ttf"), missing);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.messages()[0], "The font file " + tree.install() +
                                        "data/assets/fonts/missing.ttf is missing or cannot be read: the game goes on "
                                        "without the text drawn in this font.");
    EXPECT_EQ(errors.texts()[0].rfind("FontFace::find /fonts/missing.ttf\n", 0), 0u) << errors.texts()[0];
    FontFace::Atlas none = missing->renderAtlas(key(12), 1);
    EXPECT_TRUE(std::none_of(none.glyphs.begin(), none.glyphs.end(), [](const Glyph& g) { return g.valid; }));

    // Not a font: FreeType's refusal is reported, and the face renders no glyph.
    errors.clear();
    tree.put("proj/bin/data/assets/fonts/broken.ttf", "not a font at all");
    FontFace* broken = FontFace::find("/fonts/broken.ttf");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(errors.contains("!error"));
    FontFace::Atlas a = broken->renderAtlas(key(12), 1);
    EXPECT_EQ(a.glyphs.size(), 340u);
    EXPECT_TRUE(std::none_of(a.glyphs.begin(), a.glyphs.end(), [](const Glyph& g) { return g.valid; }));
    EXPECT_EQ(a.side, 1);
}

} // namespace
