/*
 * Tests how sprites are built from their binary files. Sprite::find reads a name's file once and
 * caches the result, a miss included. It resolves images held in packs' sub-sprites and builds
 * animations with their ordered and reversed frames. It also rejects damaged, truncated or
 * self-referring files with a report. The fixture turns texture uploads off for the suite and
 * gives each test a temporary install tree plus SpriteTestData, whose pixel buffers the encoded
 * frames point into. readSpriteFile is also driven directly, over every prefix of one file and
 * over the fuzzer's seed files.
 */
#include "render/Sprite.h"

#include "fs/ByteBuffer.h"
#include "render/SpriteAnimMap.h"
#include "render/SpriteFile.h"
#include "render/Texture.h"
#include "render/SpriteExercise.h"

#include "SpriteTestData.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

const Rgba kRed{255, 0, 0, 255};

class SpriteTest : public ::testing::Test {
protected:
    // Runs once for the suite, before any test builds a sprite.
    static void SetUpTestSuite() { setTextureUploads(false); }

    RenderTestTree tree;
    SpriteTestData data;
};

TEST_F(SpriteTest, ImagesAnimationsAndPacksAreBuiltFromTheFile)
{
    // A pack of 128 x 128 with one sub-sprite, and a sprite whose images live in it.
    SpriteFileData pack;
    pack.hasSubSprites = true;
    // The pack is 128 x 128, and the icon's sub-sprite spans (20, 36) to (84, 100), 64 x 64.
    pack.subSprites = {{"/ui/icon.png", 20, 36, 84, 100}, {"/ui/other.png", 0, 0, 10, 10}};
    pack.image = data.frame(128, 128, kRed);
    // A pack named "read1" is looked up at /spritePack/read1/pack.png, the same pattern as the
    // missing-pack message further down.
    tree.putSprite("/spritePack/read1/pack.png", pack);

    SpriteFileData icon;
    // The icon's image is not its own pixels but key "/ui/icon.png" in pack "read1", 64 x 64 with
    // registration 32, 32.
    icon.image = SpriteTestData::packed("read1", "/ui/icon.png", 64, 64, 32, 32);
    SpriteFileAnim order = SpriteTestData::anim("order",
                                                {data.frame(4, 4, kRed), data.frame(5, 5, kRed), data.frame(6, 6, kRed)},
                                                {0.1f, 0.3f, 0.6f}, true);
    // The order picks file frames by index: 2 (6 x 6), 0 (4 x 4), 2 again. So m_frames[0] and
    // m_frames[2] are the same object with right edge 6, and m_frames[1] has right edge 4.
    order.order = {2, 0, 2};
    order.events = {{5, "step"}};
    order.eventTimes = {0.5f};
    order.loopDuration = 2;
    order.maintainLast = true;
    icon.anims.push_back(order);
    tree.putSprite("/ui/icon.png", icon);

    Sprite* s = Sprite::find("/ui/icon.png");
    ASSERT_NE(s, nullptr);
    // A second find returns the cached pointer.
    EXPECT_EQ(Sprite::find("/ui/icon.png"), s);
    EXPECT_EQ(s->m_name, "/ui/icon.png");
    Sprite* packSprite = Sprite::find("/spritePack/read1/pack.png");
    ASSERT_NE(packSprite, nullptr);
    ASSERT_TRUE(packSprite->m_subSprites);
    EXPECT_EQ(packSprite->m_subSprites->m_map.size(), 2u);
    // A packed sprite shares the pack's texture and takes its rectangle from the sub-sprite.
    EXPECT_EQ(s->m_texture, packSprite->m_texture);
    EXPECT_EQ((std::vector<float>{s->m_left, s->m_top, s->m_right, s->m_bottom}), (std::vector<float>{20, 36, 84, 100}));
    // Registration is offset by the sub-sprite's corner: 20 + 32 = 52 and 36 + 32 = 68.
    EXPECT_EQ(s->m_registrationX, 52);
    EXPECT_EQ(s->m_registrationY, 68);
    EXPECT_FALSE(s->m_subSprites);

    ASSERT_NE(s->m_animations, nullptr);
    EXPECT_EQ(s->m_animations->m_owner, s);
    SpriteAnim* a = s->m_animations->find("order");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_frames.size(), 3u);
    EXPECT_EQ(a->m_frames[0], a->m_frames[2]);
    EXPECT_EQ(a->m_frames[0]->m_right, 6);
    EXPECT_EQ(a->m_frames[1]->m_right, 4);
    EXPECT_EQ(a->m_frames[1]->m_animations, s->m_animations);
    // Reversing [f2, f0, f2] gives the same sequence.
    EXPECT_EQ(a->m_reversedFrames[0], a->m_frames[2]);
    EXPECT_EQ(a->m_reversedFrames[1], a->m_frames[1]);
    ASSERT_EQ(a->m_reversedEndTimes.size(), 3u);
    // End times 0.1, 0.3, 0.6 are durations 0.1, 0.2, 0.3. Reversed, they are 0.3, 0.2, 0.1,
    // giving cumulative ends 0.3, 0.5, 0.6.
    EXPECT_FLOAT_EQ(a->m_reversedEndTimes[0], 0.3f);
    EXPECT_FLOAT_EQ(a->m_reversedEndTimes[1], 0.5f);
    EXPECT_FLOAT_EQ(a->m_reversedEndTimes[2], 0.6f);
    EXPECT_TRUE(a->m_loop);
    EXPECT_EQ(a->m_loopDuration, 2);
    EXPECT_TRUE(a->m_maintainLast);
    ASSERT_EQ(a->m_events.size(), 1u);
    EXPECT_EQ(a->m_events[0]->m_name, "step");
    EXPECT_EQ(a->m_eventTimes, (std::vector<float>{0.5f}));
}

TEST_F(SpriteTest, AnImageOfItsOwnKeepsItsLogicalSizeAndMask)
{
    SpriteFileData d;
    // Transparent in the first row; 2 levels of 100 x 50 and 50 x 25.
    d.image = data.frame(100, 50, kRed, 50, 25, [](int, int y) { return y > 0; }, 2);
    tree.putSprite("/own/plain.png", d);
    Sprite* s = Sprite::find("/own/plain.png");
    ASSERT_NE(s, nullptr);
    // The rectangle and texture size are the logical 100 x 50 of level 0, not a smaller level's
    // size.
    EXPECT_EQ((std::vector<float>{s->m_left, s->m_top, s->m_right, s->m_bottom}), (std::vector<float>{0, 0, 100, 50}));
    EXPECT_EQ(s->m_texture->m_width, 100);
    EXPECT_EQ(s->m_texture->m_height, 50);
    EXPECT_EQ(s->m_registrationX, 50);
    EXPECT_TRUE(s->m_animations && s->m_animations->m_anims.empty());
    EXPECT_FALSE(s->m_subSprites);
    // Row 0 is transparent and every other row is opaque. Coordinates outside the image, past the
    // last row or negative, read as 0 rather than reading outside the mask.
    EXPECT_EQ(s->m_texture->maskAt(10, 0), 0);
    EXPECT_EQ(s->m_texture->maskAt(10, 1), 1);
    EXPECT_EQ(s->m_texture->maskAt(99, 49), 1);
    EXPECT_EQ(s->m_texture->maskAt(0, 50), 0); // past the mask
    EXPECT_EQ(s->m_texture->maskAt(-1, 0), 0);
}

// The bit index is y * width + x, and bit 0 of each byte is the first pixel. 10 x 3 pixels need 30
// bits, so 4 bytes.
TEST(Texture, MaskBitsRunLeastSignificantFirst)
{
    Texture t;
    t.m_width = 10;
    t.m_height = 3;
    t.m_mask.assign(4, 0);
    // For (3, 2) the index is 2 * 10 + 3 = 23, which is byte 23 / 8 = 2 and bit 23 % 8 = 7, hence
    // 0x80.
    t.m_mask[2] = 0x80; // pixel 23 = (3, 2)
    EXPECT_EQ(t.maskAt(3, 2), 1);
    EXPECT_EQ(t.maskAt(2, 2), 0);
    EXPECT_EQ(t.maskAt(4, 2), 0);
}

TEST_F(SpriteTest, AMissingFileIsNullAndLookedForOnce)
{
    ErrorCapture errors;
    EXPECT_EQ(Sprite::find("/nothing/here.png"), nullptr);
    // The file appearing later is not read: the name is known to be missing.
    SpriteFileData d;
    d.image = data.frame(4, 4, kRed);
    tree.putSprite("/nothing/here.png", d);
    EXPECT_EQ(Sprite::find("/nothing/here.png"), nullptr);
    // A missing file gives null without any report.
    EXPECT_EQ(errors.count(), 0u);
    // The miss is kept in the table under the name, which is why the file written afterwards is
    // never read.
    EXPECT_EQ(spriteTable().count("/nothing/here.png"), 1u);
}

// Damaged files, each rejected with one report; the sprite is treated as missing.
TEST_F(SpriteTest, DamagedFilesAreRejectedAndReported)
{
    // The good file is an 8 x 8 image with registration 4, 4 and a two-frame animation. Each case
    // below changes one thing in a fresh copy.
    auto good = [this] {
        SpriteFileData d;
        d.image = data.frame(8, 8, kRed, 4, 4);
        d.anims.push_back(SpriteTestData::anim("run", {data.frame(8, 8, kRed), data.frame(8, 8, kRed)}, {0.1f, 0.2f}));
        return d;
    };
    const struct {
        const char* name;
        std::function<void(SpriteFileData&)> damage;
    } cases[] = {
        {"image too wide", [](SpriteFileData& d) { d.image.width = 1 << 20; }},
        {"image without pixels", [](SpriteFileData& d) { d.image.height = 0; }},
        {"negative size", [](SpriteFileData& d) { d.image.width = -8; }},
        {"level too large", [](SpriteFileData& d) { d.image.levels[0].width = 1 << 20; }},
        {"no levels", [](SpriteFileData& d) { d.image.levels.clear(); }},
        {"too many levels", [](SpriteFileData& d) { d.image.levels.resize(40, d.image.levels[0]); }},
        {"mask too small", [](SpriteFileData& d) { d.image.mask.resize(7); }},
        {"registration not finite", [](SpriteFileData& d) { d.image.registrationX = NAN; }},
        {"compressed", [](SpriteFileData& d) { d.image.compression = 3; }},
        {"long key", [](SpriteFileData& d) { d.image.key.assign(1000, 'k'); }},
        {"order outside the frames", [](SpriteFileData& d) { d.anims[0].order = {0, 2}; }},
        {"order negative", [](SpriteFileData& d) { d.anims[0].order = {-1, 0}; }},
        {"animation without frames", [](SpriteFileData& d) {
             // End times are cleared too, so their count still matches and the empty animation is
             // the only fault.
             d.anims[0].frames.clear();
             d.anims[0].endTimes.clear();
         }},
        {"end times missing", [](SpriteFileData& d) { d.anims[0].endTimes = {0.1f}; }},
        {"end time not finite", [](SpriteFileData& d) { d.anims[0].endTimes[1] = INFINITY; }},
        {"event times missing", [](SpriteFileData& d) { d.anims[0].events = {{1, "e"}}; }},
        {"sub-sprite outside", [](SpriteFileData& d) {
             d.hasSubSprites = true;
             // The sub-sprite is 9 wide on an 8-wide image.
             d.subSprites = {{"x", 0, 0, 9, 8}};
         }},
        {"sub-sprite inverted", [](SpriteFileData& d) {
             d.hasSubSprites = true;
             // Left 4 is past right 2.
             d.subSprites = {{"x", 4, 0, 2, 8}};
         }},
    };
    // Each case gets a name of its own, so no earlier case's cached lookup is returned.
    int serial = 0;
    for (const auto& c : cases) {
        SpriteFileData d = good();
        c.damage(d);
        std::string name = "/damaged/" + std::to_string(serial++) + ".png";
        tree.putSprite(name, d);
        ErrorCapture errors;
        EXPECT_EQ(Sprite::find(name), nullptr) << c.name;
        ASSERT_EQ(errors.count(), 1u) << c.name;
        // The report names the file by its own path, says it is damaged and what the game does.
        const std::string& m = errors.messages()[0];
        // The report names the disk path, install + "data/assets" + sprite name.
        EXPECT_EQ(m.rfind("The sprite file " + tree.install() + "data/assets" + name + " is damaged (", 0), 0u) << m;
        EXPECT_TRUE(m.ends_with("). The game goes on without this image.")) << m;
    }
    // Counts the file cannot hold.
    const std::pair<const char*, std::string> raw[] = {
        {"huge sub-sprite count", std::string("\x01\0\0\0\xff\xff\xff\x7f", 8)},
        {"negative sub-sprite count", std::string("\x01\0\0\0\xff\xff\xff\xff", 8)},
        {"empty", std::string()},
    };
    // These bytes are written as the file directly rather than encoded from data; each must still
    // fail with exactly one report.
    for (const auto& [what, bytes] : raw) {
        std::string name = "/damaged/" + std::to_string(serial++) + ".png";
        tree.putSprite(name, bytes);
        ErrorCapture errors;
        EXPECT_EQ(Sprite::find(name), nullptr) << what;
        EXPECT_EQ(errors.count(), 1u) << what;
    }
    // The good file itself reads.
    tree.putSprite("/damaged/good.png", good());
    // The undamaged file reads, so the failures above come from the damage alone.
    EXPECT_NE(Sprite::find("/damaged/good.png"), nullptr);
}

TEST_F(SpriteTest, EveryTruncationOfAFileIsRejected)
{
    SpriteFileData d;
    d.hasSubSprites = true;
    d.subSprites = {{"s", 0, 0, 4, 4}};
    d.image = data.frame(6, 5, kRed, 1, 2, nullptr, 3);
    SpriteFileAnim a = SpriteTestData::anim("a", {data.frame(3, 3, kRed), data.frame(2, 2, kRed)}, {0.1f, 0.2f, 0.3f});
    a.order = {1, 0, 1};
    a.events = {{1, "hit"}};
    a.eventTimes = {0.04f};
    // The second animation holds a packed frame, so the pack string is among the fields cut short
    // and read back.
    d.anims = {a, SpriteTestData::anim("b", {SpriteTestData::packed("p", "k", 3, 3)}, {1})};
    std::string bytes = SpriteTestData::encode(d);
    // Every prefix from 0 bytes to one short of the whole must fail and set an error message.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ByteBuffer b;
        b.assign(bytes.data(), int(n));
        SpriteFileData out;
        std::string error;
        EXPECT_FALSE(readSpriteFile(b, out, 4096, &error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
    ByteBuffer whole;
    whole.assign(bytes.data(), int(bytes.size()));
    SpriteFileData out;
    std::string error;
    ASSERT_TRUE(readSpriteFile(whole, out, 4096, &error)) << error;
    EXPECT_EQ(out.anims[0].order, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(out.anims[1].frames[0].pack, "p");
    EXPECT_EQ(out.image.levels.size(), 3u);
    // The whole file reads, with no bytes left over.
    EXPECT_EQ(whole.remaining(), 0);
}

TEST_F(SpriteTest, PacksThatAreMissingIncompleteOrSelfReferringAreReported)
{
    // A pack whose own image sits in itself.
    SpriteFileData self;
    self.hasSubSprites = true;
    self.subSprites = {{"k", 0, 0, 4, 4}};
    self.image = SpriteTestData::packed("loop", "k", 4, 4);
    // Pack "loop" has its own image packed in "loop" itself.
    tree.putSprite("/spritePack/loop/pack.png", self);
    // Two packs that refer to each other.
    SpriteFileData a = self, b = self;
    a.image = SpriteTestData::packed("cycleB", "k", 4, 4);
    b.image = SpriteTestData::packed("cycleA", "k", 4, 4);
    // cycleA's image is in cycleB and cycleB's is in cycleA, so reading either comes back to a
    // pack still being read.
    tree.putSprite("/spritePack/cycleA/pack.png", a);
    tree.putSprite("/spritePack/cycleB/pack.png", b);
    SpriteFileData fine;
    fine.hasSubSprites = true;
    fine.subSprites = {{"k", 0, 0, 4, 4}};
    fine.image = data.frame(4, 4, kRed);
    tree.putSprite("/spritePack/fine/pack.png", fine);

    const struct {
        const char* what;
        SpriteFileFrame image;
        const char* message;
    } cases[] = {
        {"pack names itself", SpriteTestData::packed("loop", "k", 4, 4), "which is being read"},
        {"packs in a circle", SpriteTestData::packed("cycleA", "k", 4, 4), "which is being read"},
        {"missing pack", SpriteTestData::packed("absent", "k", 4, 4), "missing sprite pack /spritePack/absent/pack.png"},
        {"missing sub-sprite", SpriteTestData::packed("fine", "nope", 4, 4), "sub-sprite nope"},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SpriteFileData d;
        d.image = c.image;
        std::string name = "/packs/" + std::to_string(serial++) + ".png";
        tree.putSprite(name, d);
        ErrorCapture errors;
        EXPECT_EQ(Sprite::find(name), nullptr) << c.what;
        EXPECT_GE(errors.count(), 1u) << c.what;
        // At least one report is required, and the expected text must appear among them.
        EXPECT_TRUE(errors.contains(c.message)) << c.what;
    }
    // A frame of an animation with a missing sub-sprite takes the whole sprite down.
    SpriteFileData d;
    d.image = data.frame(4, 4, kRed);
    // The animation's only frame names key "gone" in the good pack "fine". It is missing, so the
    // whole sprite fails with one report.
    d.anims.push_back(SpriteTestData::anim("x", {SpriteTestData::packed("fine", "gone", 4, 4)}, {1}));
    tree.putSprite("/packs/frame.png", d);
    ErrorCapture errors;
    EXPECT_EQ(Sprite::find("/packs/frame.png"), nullptr);
    EXPECT_EQ(errors.count(), 1u);
}

// The fuzzer's seeds, written by a script of ours from the documented format, read whole.
TEST_F(SpriteTest, TheSeedsOfTheFuzzerRead)
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(HV_SOURCE_DIR "/fuzz/render/seeds/sprite"))
        files.push_back(e.path());
    // Requiring at least four seeds makes an empty or moved folder fail rather than pass with
    // nothing read.
    ASSERT_GE(files.size(), 4u);
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ByteBuffer b;
        b.assign(bytes.data(), int(bytes.size()));
        SpriteFileData d;
        std::string error;
        EXPECT_TRUE(readSpriteFile(b, d, 4096, &error)) << path << ": " << error;
        // Each seed is read to its last byte.
        EXPECT_EQ(b.remaining(), 0) << path;
    }
}

// The fuzzer's seeds and the inputs that once troubled it, replayed through its exercise.
TEST_F(SpriteTest, FuzzRegressions)
{
    // The fuzzer's sprite pack is written into the test install before the replay, so packed
    // inputs can be looked up.
    fuzz::putSpritePack(tree.install());
    replayFuzzInputs({HV_SOURCE_DIR "/fuzz/render/seeds/sprite", HV_RENDER_TEST_DATA "/sprite"}, [](const FuzzInput& input) {
        // Reports from damaged inputs are collected here and not checked; each input only has to
        // run through the exercise.
        ErrorCapture quiet;
        fuzz::exerciseSpriteFile(input.data(), input.bytes.size());
    });
}

} // namespace
