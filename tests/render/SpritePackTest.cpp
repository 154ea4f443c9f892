#include "render/PackNode.h"
#include "render/PackSprite.h"
#include "render/SourceImage.h"
#include "render/SpriteFileWriter.h"
#include "render/SpritePackBuilder.h"
#include "render/SubSprite.h"

#include "DevTree.h"
#include "PngFiles.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Rect4 {
    float l, t, r, b;
    bool operator==(const Rect4&) const = default;
};

Rect4 rectOf(const SubSpriteMap& map, const std::string& name)
{
    SubSprite* s = map.find(name);
    return s ? Rect4{s->m_left, s->m_top, s->m_right, s->m_bottom} : Rect4{-1, -1, -1, -1};
}

std::ostream& operator<<(std::ostream& o, const Rect4& r)
{
    return o << "(" << r.l << ", " << r.t << ", " << r.r << ", " << r.b << ")";
}

class SpritePackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ilInit(); }
    void SetUp() override
    {
        tree.mount();
        resetSpritePackTable();
        builtSpritePacks().clear();
        spriteMaxTextureSize = 131072;
    }
    void TearDown() override { spriteMaxTextureSize = 131072; }

    StrongPtr<PackSprite> sprite(const std::string& name, int w, int h, uint32_t fill = rgba(255, 255, 255, 255))
    {
        writePng(tree.assets(name), w, h, fill);
        return StrongPtr<PackSprite>(new PackSprite("/" + name));
    }
    void csv(const std::string& text) { DevTree::write(tree.assets("spritePackWindows.csv"), text); }

    DevTree tree;
};

TEST_F(SpritePackTest, NodesSplitAlongTheLargerLeftoverAndPlaceAtTheFreeCorner)
{
    // 8 x 8 and 4 x 4 need 16 x 16 and 12 x 12: the first fills side 16, side 32 holds both.
    StrongPtr<PackSprite> big = sprite("big.png", 8, 8), small = sprite("small.png", 4, 4);
    StrongPtr<PackNode> root16(new PackNode(0, 0, 16, 16));
    EXPECT_TRUE(root16->insert(big.get()));
    EXPECT_FALSE(root16->insert(small.get()));
    StrongPtr<PackNode> root(new PackNode(0, 0, 32, 32));
    ASSERT_TRUE(root->insert(big.get()));
    ASSERT_TRUE(root->insert(small.get()));
    StrongPtr<SubSpriteMap> map(new SubSpriteMap());
    root->collectSubSprites(*map);
    EXPECT_EQ(rectOf(*map, "/big.png"), (Rect4{4, 4, 12, 12}));
    EXPECT_EQ(rectOf(*map, "/small.png"), (Rect4{20, 4, 24, 8}));

    // 24 x 10 needs 32 x 18: dw 0 is not larger than dh 14, so the split is along y at 18.
    StrongPtr<PackSprite> wide = sprite("wide.png", 24, 10);
    StrongPtr<PackNode> wideRoot(new PackNode(0, 0, 32, 32));
    ASSERT_TRUE(wideRoot->insert(wide.get()));
    ASSERT_TRUE(wideRoot->m_children[0]);
    EXPECT_EQ(wideRoot->m_children[0]->m_sprite, wide);
    EXPECT_EQ(wideRoot->m_children[0]->m_bottom, 18);
    EXPECT_EQ(wideRoot->m_children[1]->m_top, 18);
    EXPECT_FALSE(wideRoot->m_children[1]->m_sprite);

    // 20 x 30 needed in 40 x 40: along x at 20 first, then child 0 along y at 30.
    StrongPtr<PackSprite> tall = sprite("tall.png", 12, 22);
    StrongPtr<PackNode> node(new PackNode(0, 0, 40, 40));
    ASSERT_TRUE(node->insert(tall.get()));
    EXPECT_EQ(node->m_children[0]->m_right, 20);
    EXPECT_EQ(node->m_children[1]->m_left, 20);
    EXPECT_EQ(node->m_children[0]->m_children[0]->m_bottom, 30);
    EXPECT_EQ(node->m_children[0]->m_children[0]->m_sprite, tall);
}

TEST_F(SpritePackTest, ThePackListIsReadAsWrittenWithoutTrimming)
{
    csv("/a.png\r\n/b.png,one\n/c.png,two,three\r\n\r\n/d.png, four \n/c.png,five");
    SpritePackTable& table = readSpritePackCsv();
    // A line without a comma joins the next line into its key; later lines replace earlier ones.
    EXPECT_EQ(table, (SpritePackTable{{"/a.png\r\n/b.png", "one"}, {"/c.png", "five"}, {"/d.png", " four "}}));
    EXPECT_EQ(&readSpritePackCsv(), &table);
    resetSpritePackTable();
    csv("/c.png,two,three");
    EXPECT_EQ(readSpritePackCsv(), (SpritePackTable{{"/c.png", "two,three"}}));
}

TEST_F(SpritePackTest, APackIsBuiltFromItsListedImagesOnlyWhenOutOfDate)
{
    writePng(tree.assets("ui/a.png"), 8, 8, rgba(255, 0, 0, 255));
    writePng(tree.assets("ui/b.png"), 4, 4, rgba(0, 255, 0, 128));
    writePng(tree.assets("ui/c.png"), 4, 4, rgba(0, 0, 255, 255));
    csv("/ui/a.png,ui\r\n/ui/b.png,ui\r\n/ui/gone.png,ui\r\n");
    gatherSpriteSources();
    EXPECT_EQ(readSpritePackCsv(), (SpritePackTable{{"/ui/a.png", "ui"}, {"/ui/b.png", "ui"}, {"/ui/c.png", ""}}));
    buildSpritePacks();

    ASSERT_EQ(builtSpritePacks().size(), 1u);
    const PackSaveInfo& info = *builtSpritePacks()[0];
    EXPECT_EQ(info.m_path, "/spritePack/ui/pack.png");
    EXPECT_EQ(info.m_subSprites->m_map.size(), 2u);
    EXPECT_EQ(rectOf(*info.m_subSprites, "/ui/a.png"), (Rect4{4, 4, 12, 12}));
    EXPECT_EQ(rectOf(*info.m_subSprites, "/ui/b.png"), (Rect4{20, 4, 24, 8}));

    // The decoded pack shows the layout the right way up: images inside their rectangles, a
    // transparent margin around them, free space magenta.
    int w = 0, h = 0;
    std::vector<uint32_t> px = readPng(tree.packs("ui/pack.png"), w, h);
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    auto at = [&](int x, int y) { return px[size_t(y) * 32 + size_t(x)]; };
    EXPECT_EQ(at(4, 4), rgba(255, 0, 0, 255));
    EXPECT_EQ(at(11, 11), rgba(255, 0, 0, 255));
    EXPECT_EQ(at(20, 4), rgba(0, 255, 0, 128));
    EXPECT_EQ(at(23, 7), rgba(0, 255, 0, 128));
    EXPECT_EQ(at(3, 3), 0u);
    EXPECT_EQ(at(12, 12), 0u);
    EXPECT_EQ(at(24, 8), 0u);
    EXPECT_EQ(at(30, 2), rgba(255, 0, 255, 255));
    EXPECT_EQ(at(5, 30), rgba(255, 0, 255, 255));

    // Older images and pack list, and the sprite file of the pack's layout written after it, as
    // the build writes it: nothing is rebuilt or queued.
    builtSpritePacks().clear();
    const std::filesystem::path layout = tree.data("assets/spritePack/ui/pack.png");
    DevTree::write(layout, "layout");
    for (const char* f : {"ui/a.png", "ui/b.png", "spritePackWindows.csv"})
        DevTree::shiftTime(tree.assets(f), -100);
    buildSpritePacks();
    EXPECT_TRUE(builtSpritePacks().empty());
    // Without that sprite file (a build killed before it wrote it, or the file deleted), or with
    // one older than the pack, the pack is made again.
    for (bool missing : {true, false}) {
        if (missing)
            std::filesystem::remove(layout);
        else
            DevTree::shiftTime(layout, -100);
        buildSpritePacks();
        EXPECT_EQ(builtSpritePacks().size(), 1u) << missing;
        builtSpritePacks().clear();
        DevTree::write(layout, "layout");
    }
    // One newer image rebuilds its pack.
    DevTree::shiftTime(tree.assets("ui/b.png"), 200);
    buildSpritePacks();
    EXPECT_EQ(builtSpritePacks().size(), 1u);
}

TEST_F(SpritePackTest, ImagesThatDoNotFitTheLargestSideAreReportedAndLeftOut)
{
    const struct {
        int maxTextureSize;
        std::vector<std::string> packed, leftOut;
        int side;
    } cases[] = {
        // 40 x 40 needs 48: never fits in 32; the others still pack.
        {32, {"/a.png", "/b.png"}, {"/huge.png"}, 32},
        // At side 16 only the 8 x 8 fits; the 4 x 4 is left over.
        {16, {"/a.png"}, {"/b.png", "/huge.png"}, 16},
        // A side that is no multiple of 16 is rounded down.
        {47, {"/a.png", "/b.png"}, {"/huge.png"}, 32},
    };
    writePng(tree.assets("a.png"), 8, 8, rgba(255, 0, 0, 255));
    writePng(tree.assets("b.png"), 4, 4, rgba(0, 255, 0, 255));
    writePng(tree.assets("huge.png"), 40, 40, rgba(0, 0, 255, 255));
    csv("/a.png,p\n/b.png,p\n/huge.png,p\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxTextureSize);
        std::filesystem::remove_all(tree.root / "code");
        resetSpritePackTable();
        builtSpritePacks().clear();
        spriteMaxTextureSize = c.maxTextureSize;
        ErrorCapture errors;
        gatherSpriteSources();
        buildSpritePacks();
        ASSERT_EQ(builtSpritePacks().size(), 1u);
        const SubSpriteMap& map = *builtSpritePacks()[0]->m_subSprites;
        for (const std::string& key : c.packed)
            EXPECT_TRUE(map.find(key)) << key;
        for (const std::string& key : c.leftOut) {
            EXPECT_FALSE(map.find(key)) << key;
            EXPECT_TRUE(errors.contains("Sprite " + key + " does not fit in sprite pack p")) << key;
            // It keeps a texture of its own.
            EXPECT_EQ(readSpritePackCsv().at(key), "") << key;
        }
        EXPECT_EQ(errors.count(), c.leftOut.size());
        int w = 0, h = 0;
        readPng(tree.packs("p/pack.png"), w, h);
        EXPECT_EQ(w, c.side);
    }
}

TEST_F(SpritePackTest, AnUndecodableImageIsReportedAndPackingGoesOn)
{
    DevTree::write(tree.assets("bad.png"), "not a png");
    writePng(tree.assets("good.png"), 4, 4, rgba(1, 2, 3, 255));
    csv("/bad.png,p\n/good.png,p\n");
    ErrorCapture errors;
    gatherSpriteSources();
    buildSpritePacks();
    EXPECT_TRUE(errors.contains("bad.png cannot be decoded: it is not a PNG image."));
    ASSERT_EQ(builtSpritePacks().size(), 1u);
    EXPECT_TRUE(builtSpritePacks()[0]->m_subSprites->find("/good.png"));
}

// An image file that exists but cannot be decoded is told so, with the reason, and gives what a
// missing file gives; one larger than the bound is refused from its header, before decoding.
TEST_F(SpritePackTest, AnImageThatCannotBeDecodedSaysWhy)
{
    writePng(tree.assets("good.png"), 3, 2, rgba(1, 2, 3, 255));
    const std::string good = DevTree::read(tree.assets("good.png"));
    auto withIhdrSize = [&](uint32_t w, uint32_t h) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) {
            b[size_t(16 + i)] = char(w >> (24 - 8 * i));
            b[size_t(20 + i)] = char(h >> (24 - 8 * i));
        }
        const uint32_t crc = pngCrc(reinterpret_cast<const uint8_t*>(b.data()) + 12, 17);
        for (int i = 0; i < 4; ++i)
            b[size_t(29 + i)] = char(crc >> (24 - 8 * i));
        return b;
    };
    std::string badCrc = good;
    const size_t idat = good.find("IDAT") + 6;  // inside the image data
    badCrc[idat] = char(badCrc[idat] ^ 0x55);
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    // Files broken in one way each, written chunk by chunk: a 4 x 4 RGBA image, 68 bytes of rows.
    using namespace pngfile;
    const std::string rows = rgbaRows(4, 4);
    const std::string data = chunk("IDAT", zlibStored(rows));
    std::string badFilter = rows;
    badFilter[2 * 17] = 7; // the third row's filter byte
    const Case broken[] = {
        {"depth7.png", file({header(4, 4, 7, 6), data}), "its bit depth 7 is not one PNG allows"},
        {"depth16palette.png", file({header(4, 4, 16, 3), data}),
         "its bit depth 16 is not one PNG allows for palette colour"},
        {"colour5.png", file({header(4, 4, 8, 5), data}), "its colour type 5 is not one PNG has"},
        {"nopalette.png", file({header(4, 4, 8, 3), chunk("IDAT", zlibStored(std::string(20, '\0')))}),
         "it is a palette image without its palette"},
        {"filter.png", file({header(4, 4, 8, 6), chunk("IDAT", zlibStored(badFilter))}),
         "its image data is damaged (row 3 has the filter type 7, which PNG does not have)"},
        {"inflate.png", file({header(4, 4, 8, 6), chunk("IDAT", std::string("\x78\x01\x07\0\0", 5))}),
         "its image data is damaged (it cannot be decompressed)"},
        {"zlib.png", file({header(4, 4, 8, 6), chunk("IDAT", "\x78\x02" + zlibStored(rows).substr(2))}),
         "its image data is damaged (its compressed stream does not begin as one)"},
        {"twoHeaders.png", file({header(4, 4, 8, 6), header(4, 4, 8, 6), data}), "it is damaged (it has two header chunks)"},
        {"short.png", file({header(4, 4, 8, 6), chunk("IDAT", zlibStored(rows.substr(0, 30)))}),
         "its image data is cut short (it holds 30 of the 68 bytes its rows need)"},
        {"cutStream.png", file({header(4, 4, 8, 6), chunk("IDAT", zlibStored(rows).substr(0, 40))}),
         "its image data is cut short (it holds 33 of the 68 bytes its rows need)"},
        {"noData.png", file({header(4, 4, 8, 6)}), "it has no image data"},
        {"critical.png", file({header(4, 4, 8, 6), chunk("ABCD", ""), data}),
         "it has the chunk ABCD, which PNG does not define and no decoder can do without"},
        {"rgba16.png", file({header(4096, 4096, 16, 6), data}),
         "it is 4096 x 4096 pixels of 16-bit colour with alpha, 128 MB decoded, larger than the game takes (at "
         "most 64 MB decoded)"},
    };
    const SourceImage missing("/assetsSrc/none.png");
    std::vector<Case> cases = {
        {"jpeg.png", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), "it is a JPEG image, not a PNG"},
        {"icon.png", std::string("\x00\x00\x01\x00\x01\x00\x10\x10", 8), "it is an icon (ICO), not a PNG"},
        {"empty.png", "", "the file is empty"},
        {"cut.png", good.substr(0, good.size() / 2), "it is cut short"},
        {"crc.png", badCrc, "it is damaged (the checksum of its IDAT chunk does not match)"},
        {"huge.png", withIhdrSize(16384, 16384), "it is 16384 x 16384 pixels, larger than the game takes"},
        {"wide.png", withIhdrSize(9000, 1), "it is 9000 x 1 pixels"},
    };
    cases.insert(cases.end(), std::begin(broken), std::end(broken));
    for (const Case& c : cases) {
        DevTree::write(tree.assets(c.file), c.bytes);
        const SourceImage image(std::string("/assetsSrc/") + c.file);
        EXPECT_FALSE(image.m_decoded) << c.file;
        EXPECT_EQ(image.m_width, missing.m_width) << c.file;
        EXPECT_EQ(image.m_height, missing.m_height) << c.file;
        ErrorCapture errors;
        image.report();
        ASSERT_EQ(errors.count(), 1u) << c.file;
        EXPECT_TRUE(errors.contains(std::string(c.file) + " cannot be decoded: " + c.reason)) << errors.messages()[0];
    }
    // Within the bounds, an image decodes without a word; so does the one the broken ones were
    // made from, and an 8-bit RGBA image of the largest size.
    ErrorCapture errors;
    const SourceImage image("/assetsSrc/good.png");
    EXPECT_TRUE(image.m_decoded);
    EXPECT_EQ(image.m_width, 3);
    DevTree::write(tree.assets("chunks.png"), file({header(4, 4, 8, 6), data}));
    const SourceImage chunks("/assetsSrc/chunks.png");
    EXPECT_TRUE(chunks.m_decoded);
    EXPECT_EQ(chunks.m_pixels[0], 0x10);
    EXPECT_EQ(pngProblem(file({header(4096, 4096, 8, 6), data})), "");
    EXPECT_EQ(pngProblem(file({header(2896, 2896, 16, 6), data})), "");
    image.report();
    missing.report();
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.messages()[0], "Can't find TextureFile /assetsSrc/none.png");
}

} // namespace
