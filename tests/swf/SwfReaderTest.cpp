// The tag reader against bytes written by our writer (and a few assembled by hand).
#include "SwfFixtures.h"

#include "support/ErrorCapture.h"

using namespace swftest;

namespace {

SwfReader readerOver(const std::vector<uint8_t>& b) { return SwfReader(nullptr, b.data(), b.size()); }

} // namespace

TEST(SwfBits, SignedUnsignedAndEmptyFields)
{
    // SB[1] holding 1 is -1; a field of 0 bits is 0 and reads nothing.
    std::vector<uint8_t> b = {0x80, 0xA5};
    SwfReader r = readerOver(b);
    EXPECT_EQ(r.readBits(0), 0);
    EXPECT_EQ(r.readSignedBits(0), 0);
    EXPECT_EQ(r.offset(), 0u);
    // Bits are taken from the top of each byte down: 0x80 begins with a 1, and a one-bit signed
    // field made only of its sign bit is -1.
    EXPECT_EQ(r.readSignedBits(1), -1);
    EXPECT_EQ(r.readBits(7), 0);
    // 0xA5 is 10100101, read as three bits and then five; the signed five-bit read stays positive
    // because its top bit is 0.
    EXPECT_EQ(r.readBits(3), 5);        // 101
    EXPECT_EQ(r.readSignedBits(5), 5);  // 00101
    EXPECT_FALSE(r.damaged());
    // All 16 bits are used now, so this read runs past the end: it yields 0 and flags damage at
    // offset 2, the buffer's length.
    EXPECT_EQ(r.readBits(1), 0);
    EXPECT_TRUE(r.damaged());
    EXPECT_EQ(r.damageOffset(), 2u);

    // Fields across byte borders, as the writer packs them.
    struct Case {
        int64_t value;
        int bits;
        bool isSigned;
    } cases[] = {{-1, 1, true}, {0, 1, true}, {-5, 4, true}, {1000, 11, true}, {-65536, 17, true},
                 {0x7fffffff, 31, false}, {3, 2, false}, {-1073741824, 31, true}};
    swfw::Bytes w;
    w.ub(1, 3);  // a misaligned start
    for (const Case& c : cases)
        w.ub(uint32_t(c.value), c.bits);
    SwfReader r2 = readerOver(w.data());
    // Skips the three leading bits so each case is decoded from the bit position it was written
    // at; the starts 3, 4, 5, 9, 20, 37, 68 and 70 are none of them on a byte border.
    r2.readBits(3);
    for (const Case& c : cases) {
        // Every case fits an int: 0x7fffffff is the largest in 31 unsigned bits, and -65536 takes
        // 17 because its sign bit sits above 16 value bits.
        int v = c.isSigned ? r2.readSignedBits(c.bits) : r2.readBits(c.bits);
        EXPECT_EQ(v, c.value) << c.bits;
    }
}

TEST(SwfBits, LongTagHeaderIsSkippedByItsLength)
{
    // Code 777 (no handler), length field 63, UI32 length 10: the next tag starts 16 bytes on.
    std::vector<uint8_t> b = {uint8_t((777 << 6 | 63) & 0xff), uint8_t((777 << 6 | 63) >> 8), 10, 0, 0, 0};
    // The filler only gives the body its 10 bytes; where reading resumes depends on the length
    // field alone.
    b.resize(16, 0xee);
    b.push_back(0);
    b.push_back(0);  // End
    SwfReader r = readerOver(b);
    r.readTag();
    EXPECT_EQ(r.offset(), 16u);
    // The writer's long form of a short tag reads the same way.
    swfw::Tags t;
    swfw::Bytes body;
    body.u16(7);
    // The third argument asks for the long header form even though the 2-byte body would fit the
    // short one.
    t.tag(200, body, true);
    SwfReader r2 = readerOver(t.bytes().data());
    r2.readTag();
    // 2 header bytes, 4 of UI32 length and the 2-byte body make 8.
    EXPECT_EQ(r2.offset(), 8u);
    EXPECT_FALSE(r2.damaged());
}

TEST(SwfBits, MatrixFields)
{
    struct Case {
        swfw::Matrix m;
        Mat3 expected;
    };
    Mat3 moved = Mat3::identity();
    moved.m[6] = -20;
    moved.m[7] = 4000;
    // By the indices used, affine's arguments 2, 0.25, -1, 0.5, 7, -3 land at m[0], m[1], m[3],
    // m[4], m[6] and m[7]; the factors are binary fractions, so exact float equality holds after
    // the fixed-point round trip.
    Mat3 full = Mat3::identity();
    full.m[0] = 2.0f;
    full.m[4] = 0.5f;
    full.m[1] = 0.25f;
    full.m[3] = -1.0f;
    full.m[6] = 7;
    full.m[7] = -3;
    Case cases[] = {
        {swfw::Matrix(), Mat3::identity()},  // NTranslateBits 0, no scale: identity
        {swfw::Matrix::translate(-20, 4000), moved},
        {swfw::Matrix::affine(2.0, 0.25, -1.0, 0.5, 7, -3), full},
    };
    for (const Case& c : cases) {
        swfw::Bytes b;
        swfw::writeMatrix(b, c.m);
        SwfReader r = readerOver(b.data());
        EXPECT_EQ(r.readMatrix(), c.expected);
        // The read ends at the writer's byte count, its last partial byte included, so a field
        // that follows would start in the right place.
        EXPECT_EQ(r.offset(), b.size());
    }
}

TEST(SwfBits, ColorTransformKeepsOrClearsTerms)
{
    struct Case {
        bool mult, add;
        int expMult, expAdd;
    } cases[] = {{false, true, 256, -10}, {true, false, 128, 0}, {true, true, 128, -10}, {false, false, 256, 0}};
    for (const Case& c : cases) {
        swfw::CxForm x;
        x.hasMult = c.mult;
        x.hasAdd = c.add;
        for (int i = 0; i < 4; ++i) {
            x.mult[i] = 128;
            x.add[i] = -10;
        }
        swfw::Bytes b;
        swfw::writeCxForm(b, x);
        SwfReader r = readerOver(b.data());
        SwfColorTransform t;
        for (int& a : t.m_add)
            a = 77;  // HasAddTerms 0 clears what was there
        r.readColorTransform(t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t.m_mult[i], c.expMult);
            EXPECT_EQ(t.m_add[i], c.expAdd);
        }
    }
}

class SwfReaderTest : public SwfTest {};

TEST_F(SwfReaderTest, FillStyleCountsAndSolidAlpha)
{
    struct Case {
        int code;
        int styles;
        bool forceLong;
        int expectedCount;
        int expectedAlpha;
    } cases[] = {
        {2, 255, false, 255, 255},   // DefineShape: 255 is a plain count
        {22, 300, false, 300, 255},  // DefineShape2: 255 escapes a UI16 count; RGB colours
        {22, 3, true, 3, 255},
        {32, 2, false, 2, 40},       // DefineShape3: RGBA
    };
    for (const Case& c : cases) {
        swfw::Shape s = rectShape(0, 0, 100, 100, rgba(1, 2, 3, 40));
        s.fills.assign(size_t(c.styles), swfw::FillStyle::solid(rgba(1, 2, 3, 40)));
        // With the long form forced, even a count of 3 goes out behind the 255 escape, and the
        // reader must still find 3.
        s.forceLongCount = c.forceLong;
        swfw::Tags t;
        t.defineShape(c.code, 1, s);
        ErrorCapture errors;
        StrongPtr<Swf> swf = loadBytes(fileOf(t));
        ASSERT_EQ(errors.count(), 1u);  // a shape alone: nothing exported
        EXPECT_TRUE(errors.contains("exports no sprite"));
        SwfShape* shape = shapeAt(swf.get(), 1);
        ASSERT_NE(shape, nullptr) << c.code;
        ASSERT_EQ(int(shape->m_fillStyles.size()), c.expectedCount);
        EXPECT_EQ(shape->m_fillStyles.back().m_index, c.expectedCount - 1);
        // Every fill was written with alpha 40; only code 32 carries alpha, so the other codes
        // read it as 255.
        EXPECT_EQ(shape->m_fillStyles[0].m_color, (Vec4U8{1, 2, 3, uint8_t(c.expectedAlpha)}));
        ASSERT_EQ(shape->m_paths.size(), 1u);
        // The path points into m_fillStyles itself, so that vector must not be resized once paths
        // refer to it.
        EXPECT_EQ(shape->m_paths[0].m_fill1, &shape->m_fillStyles[0]);
        EXPECT_EQ(shape->m_bounds, Rect(0, 0, 100, 100));
    }
}

TEST_F(SwfReaderTest, EdgesGivePenPoints)
{
    swfw::Shape s;
    s.fills.push_back(swfw::FillStyle::solid(rgba(0, 0, 255)));
    s.records = {swfw::ShapeRecord::styles(0, 1), swfw::ShapeRecord::move(0, 0), swfw::ShapeRecord::line(100, 0),
                 swfw::ShapeRecord::move(0, 0), swfw::ShapeRecord::curve(10, 0, -10, 10),
                 // two moves without an edge between them: one path, starting at the second
                 swfw::ShapeRecord::move(50, 50), swfw::ShapeRecord::move(60, 70), swfw::ShapeRecord::line(0, 5)};
    swfw::Tags t;
    t.defineShape(32, 3, s);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    SwfShape* shape = shapeAt(swf.get(), 3);
    ASSERT_NE(shape, nullptr);
    // Each move followed by edges starts a path; the first of two back-to-back moves makes none,
    // giving 3 in all.
    ASSERT_EQ(shape->m_paths.size(), 3u);
    // Each edge adds a control point and an anchor, and a straight edge repeats its anchor as
    // control: line(100, 0) from (0, 0) gives (100, 0) twice.
    EXPECT_EQ(shape->m_paths[0].m_points, (std::vector<SwfPoint>{{0, 0}, {100, 0}, {100, 0}}));
    // Curve deltas chain: control (0, 0) + (10, 0) = (10, 0), then anchor (10, 0) + (-10, 10) =
    // (0, 10).
    EXPECT_EQ(shape->m_paths[1].m_points, (std::vector<SwfPoint>{{0, 0}, {10, 0}, {0, 10}}));
    // Moves are absolute, so the path starts at (60, 70), and the line's 5 in y ends it at (60,
    // 75).
    EXPECT_EQ(shape->m_paths[2].m_points, (std::vector<SwfPoint>{{60, 70}, {60, 75}, {60, 75}}));
    // The fill set by the first style record carries on through later moves that set no style.
    for (const SwfPath& p : shape->m_paths)
        EXPECT_EQ(p.m_fill1Index, 1);
}

TEST_F(SwfReaderTest, NewStylesOffsetTheIndices)
{
    swfw::Shape s;
    for (int i = 0; i < 3; ++i)
        s.fills.push_back(swfw::FillStyle::solid(rgba(i, 0, 0)));
    s.records.push_back(swfw::ShapeRecord::styles(0, 2));
    s.records.push_back(swfw::ShapeRecord::move(0, 0));
    s.records.push_back(swfw::ShapeRecord::line(10, 0));
    swfw::ShapeRecord ns;
    ns.newStyles = true;
    ns.fills = {swfw::FillStyle::solid(rgba(9, 0, 0)), swfw::FillStyle::solid(rgba(8, 0, 0))};
    s.records.push_back(ns);
    swfw::ShapeRecord pick;
    pick.setFill0 = true;
    pick.fill0 = 1;
    pick.moveTo = true;
    s.records.push_back(pick);
    s.records.push_back(swfw::ShapeRecord::line(0, 10));
    swfw::Tags t;
    t.defineShape(22, 1, s);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    SwfShape* shape = shapeAt(swf.get(), 1);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->m_fillStyles.size(), 5u);
    ASSERT_EQ(shape->m_paths.size(), 2u);
    EXPECT_EQ(shape->m_paths[0].m_fill1Index, 2);
    EXPECT_TRUE(shape->m_paths[1].m_newStyles);
    // Indices after new styles count within the new group and are offset by the 3 earlier fills:
    // fill0 1 becomes 4, the fill with red 9.
    EXPECT_EQ(shape->m_paths[1].m_fill0Index, 4);
    EXPECT_EQ(shape->m_paths[1].m_fill1Index, 2);  // taken when the group began
    EXPECT_EQ(shape->m_paths[1].m_fill0->m_color.r, 9);
}

TEST_F(SwfReaderTest, SpriteFramesPlacementsAndExports)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 100, 100));
    swfw::Tags inner;
    swfw::Place named = placeAt(1, 1, 10, 20);
    named.name = "lid";
    named.hasCxForm = true;
    named.cxform.hasMult = true;
    named.cxform.mult[3] = 100;
    inner.placeObject2(named);
    inner.showFrame();
    inner.placeObject2(placeChar(2, 1));
    inner.removeObject2(1);
    inner.tag(4, [] {  // PlaceObject (code 4) adds nothing
        swfw::Bytes b;
        b.u16(1);
        b.u16(3);
        return b;
    }());
    inner.showFrame();
    inner.placeObject2(placeChar(3, 1));  // past the declared frames: dropped
    inner.end();
    t.defineSprite(2, 2, inner);
    t.placeObject2(placeChar(1, 1));  // at the top level: ignored
    t.removeObject2(1);
    t.exportAssets({{1, "box"}, {2, "box"}, {2, "sprite"}});
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    SwfSprite* s = spriteAt(swf.get(), 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount(), 2);
    ASSERT_EQ(s->frame(0).size(), 1u);
    // The PlaceObject tag adds nothing, so frame 1 holds the placement at depth 2 and the removal
    // of depth 1.
    ASSERT_EQ(s->frame(1).size(), 2u);
    EXPECT_EQ(s->frame(2).size(), 0u);
    const SwfPlace& p = s->frame(0)[0];
    EXPECT_EQ(p.m_name, "lid");
    EXPECT_EQ(p.m_depth, 1);
    EXPECT_TRUE(p.m_hasMatrix);
    EXPECT_EQ(p.m_matrix.m[6], 10.0f);
    EXPECT_TRUE(p.m_hasColorTransform);
    EXPECT_EQ(p.m_colorTransform.m_mult[3], 100);
    EXPECT_EQ(s->frame(1)[0].m_depth, 2);
    EXPECT_TRUE(s->frame(1)[1].m_remove);
    // The union of the square at the origin and the one moved by (10, 20).
    EXPECT_EQ(s->m_bounds, Rect(0, 0, 110, 120));
    EXPECT_EQ(swf->m_exports.at("box"), 2);  // the second id of a name is kept
    // Sprite 2 was exported twice; its name is the later one with a slash in front, and the
    // earlier name still finds it.
    EXPECT_EQ(s->m_name, "/sprite");
    EXPECT_EQ(findSwfSprite("/box"), s);
}

TEST_F(SwfReaderTest, RedefinitionsAndDefineShape4)
{
    swfw::Tags t;
    swfw::Tags inner;
    inner.placeObject2(placeChar(1, 5));
    inner.placeObject2(placeChar(2, 4));
    inner.showFrame();
    inner.end();
    t.defineShape(32, 4, rectShape(0, 0, 10, 10));
    // DefineShape4 at id 5: nothing is defined, so the placement of 5 goes
    swfw::Bytes shape4;
    shape4.u16(5);
    // The tag body is only the id and one rectangle, with no styles or records after it.
    swfw::writeRect(shape4, {0, 10, 0, 10});
    t.tag(83, shape4);
    t.defineSprite(6, 1, inner);
    t.defineSprite(7, 1, inner);
    t.defineShape(32, 7, rectShape(0, 0, 30, 30));  // a shape replaces the sprite at 7
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    EXPECT_EQ(swf->charAt(5), nullptr);
    SwfSprite* s = spriteAt(swf.get(), 6);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->frame(0).size(), 1u);
    EXPECT_EQ(s->frame(0)[0].m_charId, 4);
    ASSERT_NE(shapeAt(swf.get(), 7), nullptr);
    EXPECT_EQ(shapeAt(swf.get(), 7)->m_bounds, Rect(0, 0, 30, 30));
}

TEST_F(SwfReaderTest, SpriteWithoutEndEndsWithTheImage)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    // Exporting the sprite spares the "exports no sprite" error, so the zero count below speaks
    // only to how the missing End tags are handled.
    t.exportAssets({{2, "s"}});
    swfw::Tags inner;
    for (int i = 0; i < 5; ++i)
        inner.showFrame();
    t.defineSprite(2, 3, inner);
    ErrorCapture errors;
    StrongPtr<Swf> swf = loadBytes(fileOf(t, false));
    EXPECT_EQ(errors.count(), 0u);
    ASSERT_NE(spriteAt(swf.get(), 2), nullptr);
    // Five ShowFrames against three declared frames: the count stays at the declared 3.
    EXPECT_EQ(spriteAt(swf.get(), 2)->frameCount(), 3);
    EXPECT_NE(shapeAt(swf.get(), 1), nullptr);
}

TEST_F(SwfReaderTest, SceneDataAndBackgroundAreReadAndSkipped)
{
    swfw::Tags t;
    swfw::Bytes bg;
    bg.u8(1);
    bg.u8(2);
    bg.u8(3);
    t.tag(9, bg);
    swfw::Bytes scene;
    scene.encodedU32(1);
    scene.encodedU32(300);
    scene.str("Scene 1");
    scene.encodedU32(1);
    // 0x12345678 needs 29 bits, so at 7 bits per byte its encoding takes 5 bytes, where the 300
    // above takes 2.
    scene.encodedU32(0x12345678);
    scene.str("label");
    t.tag(86, scene);
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    ErrorCapture errors;
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    ASSERT_EQ(errors.count(), 1u);  // a shape alone: nothing exported
    EXPECT_TRUE(errors.contains("exports no sprite"));
    EXPECT_NE(shapeAt(swf.get(), 1), nullptr);
}

// The art descriptions are written by scripts: one that gives two characters the same ID would
// lose one drawing in the reader without a word, so the front end refuses it, by its line.
TEST(SwfDescription, ACharacterDefinedTwiceIsRefusedByItsLine)
{
    const std::string shape = "shape 7\n  fill solid 1 2 3\n  use 0 1\n  rect 0 0 20 20\nend\n";
    EXPECT_NO_THROW(swfw::swfFromDescription(shape + "sprite 8 frames 1\n  place 1 7\n  show\nend\n"));
    for (const std::string& again : {shape, std::string("sprite 7 frames 1\n  show\nend\n")}) {
        try {
            swfw::swfFromDescription(shape + again);
            ADD_FAILURE() << "accepted:\n" << again;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "line 6: character 7 is defined twice");
        }
    }
}
