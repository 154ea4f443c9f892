/*
 * Exercises the sprite data build from source to runtime: each test writes PNG sources and
 * settings XML into a fresh DevTree, runs buildSpriteData or the whole runDataBuild, then checks
 * both the written sprite files, read back through readSpriteFile, and the Sprite table the build
 * fills. One suite-wide DevTree and one hidden GL context serve every test, while SetUp gives each
 * test its own mounted tree, resets the two texture settings and empties the sprite table so no
 * test sees another's sprites or configuration. readData keeps every loaded buffer in the fixture
 * because the parsed levels point into those bytes. Timestamps are moved with DevTree::shiftTime
 * to make sources older or newer than their outputs.
 */
#include "fs/ByteBuffer.h"
#include "platform/Config.h"
#include "app/DataBuild.h"
#include "support/LogRecorder.h"
#include "platform/Window.h"
#include "render/Sprite.h"
#include "render/SpriteAnimMap.h"
#include "render/SpriteFile.h"
#include "render/SpriteFileWriter.h"

#include "DevTree.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The data build needs a GL context (texture levels) and the image library; one hidden window
// serves every test.
class SpriteFileWriterTest : public ::testing::Test {
protected:
    // The suite tree is mounted before GL starts; startGl is asked for no renderer, only the
    // context the texture levels need.
    static void SetUpTestSuite()
    {
        s_home = new DevTree();
        s_home->mount();
        startGl({.renderer = false});
    }
    static void TearDownTestSuite()
    {
        g_config = nullptr;
        delete s_home;
    }
    void SetUp() override
    {
        // Restored before every test because SquareAndMaximumTextureSizesShapeTheStoredLevels
        // changes both values per case; clearing spriteTable keeps Sprite::find from returning
        // sprites registered by an earlier test.
        tree.mount();
        g_config->setBool("squareTextures", false);
        g_config->setInt("maxTextureSize", 131072);
        spriteTable().clear();
    }

    // The sprite file as the reader's parser sees it (its levels point into the file's bytes,
    // which the test keeps).
    SpriteFileData readData(const std::string& name)
    {
        // The buffer is heap-allocated and owned by m_files, so the returned levels, whose pixels
        // point into it, stay valid until the fixture is destroyed, even when the vector
        // reallocates.
        ByteBuffer& b = *m_files.emplace_back(new ByteBuffer());
        SpriteFileData data;
        std::string error;
        EXPECT_TRUE(b.loadFile("/assets" + name)) << name;
        EXPECT_TRUE(readSpriteFile(b, data, 1 << 20, &error)) << name << ": " << error;
        // Nothing may be left unread: trailing bytes would mean the writer and the parser disagree
        // on the format.
        EXPECT_EQ(b.remaining(), 0) << name;
        return data;
    }

    static DevTree* s_home;
    DevTree tree;
    std::vector<StrongPtr<ByteBuffer>> m_files;
};
DevTree* SpriteFileWriterTest::s_home = nullptr;

TEST_F(SpriteFileWriterTest, ABaseImageAloneIsWrittenWithItsCentreAsRegistrationPoint)
{
    // A 5 x 3 image: opaque white, half-transparent red and fully transparent blue pixels.
    std::vector<uint32_t> px(15, rgba(255, 255, 255, 255));
    px[1] = rgba(255, 0, 0, 0);
    px[7] = rgba(0, 0, 255, 0);
    px[14] = rgba(255, 255, 255, 0);
    writePng(tree.assets("ui/x.png"), 5, 3, px);
    buildSpriteData();

    // With no settings of its own, the build writes one holding the integer centre: 5 / 2 = 2 and
    // 3 / 2 = 1.
    EXPECT_EQ(DevTree::read(tree.assets("ui/x.png.xml")),
              "<settings>\n    <registrationPoint>2.000000, 1.000000</registrationPoint>\n</settings>\n");
    SpriteFileData data = readData("/ui/x.png");
    EXPECT_FALSE(data.hasSubSprites);
    EXPECT_TRUE(data.anims.empty());
    const SpriteFileFrame& f = data.image;
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(f.key, "/ui/x.png");
    EXPECT_EQ(f.pack, "");
    EXPECT_FLOAT_EQ(f.scale, 1);
    // Bits 1, 7 and 14 clear: bytes 0b01111101 and 0b00111111.
    EXPECT_EQ(f.mask, (std::vector<uint8_t>{0x7d, 0x3f}));
    // Each level halves the one before, rounding down, until 1 x 1: widths 5, 2, 1 and heights 3,
    // 1, 1.
    ASSERT_EQ(f.levels.size(), 3u);
    EXPECT_EQ(f.levels[0].width, 5);
    EXPECT_EQ(f.levels[1].width, 2);
    EXPECT_EQ(f.levels[2].width, 1);
    EXPECT_EQ(f.levels[2].height, 1);
    // Premultiplied: white stays white, any colour with alpha 0 becomes 0.
    auto level0 = [&](int i) {
        const uint8_t* p = f.levels[0].pixels + i * 4;
        return rgba(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(level0(0), rgba(255, 255, 255, 255));
    EXPECT_EQ(level0(1), 0u);
    EXPECT_EQ(level0(7), 0u);

    // The build also registers the sprite, so the runtime view must agree with the file: 0 to 5
    // across, 3 down, and the mask bit of pixel 1 cleared.
    Sprite* sprite = Sprite::find("/ui/x.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_left, 0);
    EXPECT_EQ(sprite->m_right, 5);
    EXPECT_EQ(sprite->m_bottom, 3);
    EXPECT_EQ(sprite->m_registrationX, 2);
    EXPECT_EQ(sprite->m_registrationY, 1);
    EXPECT_EQ(sprite->m_texture->maskAt(1, 0), 0);
    EXPECT_EQ(sprite->m_texture->maskAt(2, 0), 1);
}

TEST_F(SpriteFileWriterTest, AnimationsCarryTheirFrameTimesOrderAndEvents)
{
    // Frames are named base_anim_index: run, walk and idle each get frames 0 to 2, 4, 5 and 6
    // pixels wide.
    writePng(tree.assets("x.png"), 6, 4, rgba(9, 9, 9, 255));
    for (const char* anim : {"run", "walk", "idle"})
        for (int i = 0; i < 3; ++i)
            writePng(tree.assets(std::string("x_") + anim + "_" + std::to_string(i) + ".png"), 4 + i, 2,
                     rgba(0, 0, 0, 255));
    // all.xml applies to every animation (loop true) unless an animation's own settings override
    // it, as walk's loop false does.
    DevTree::write(tree.assets("all.xml"), "<settings><loop>true</loop></settings>");
    DevTree::write(tree.assets("x_run.xml"),
                   "<settings><frameRate>10</frameRate><maintainLast>false</maintainLast>"
                   "<loopDuration>2</loopDuration><events><entry><frame>5</frame><name>step</name></entry>"
                   "</events></settings>");
    DevTree::write(tree.assets("x_run_1.xml"), "<settings><registrationPoint>1, 2</registrationPoint></settings>");
    DevTree::write(tree.assets("x_walk.xml"),
                   "<settings><frameRate>10</frameRate><loop>false</loop><frames><entry>0</entry><entry>1</entry>"
                   "<entry>2</entry><entry>1</entry></frames></settings>");
    // An animation with settings but no frame image is left out.
    DevTree::write(tree.assets("x_empty.xml"), "<settings/>");
    buildSpriteData();

    // The file lists the animations sorted by name (idle, run, walk), not in the order their
    // images were written; x_empty has settings but no frames and is dropped.
    SpriteFileData data = readData("/x.png");
    ASSERT_EQ(data.anims.size(), 3u);
    EXPECT_EQ(data.anims[0].name, "idle");
    EXPECT_EQ(data.anims[1].name, "run");
    EXPECT_EQ(data.anims[2].order, (std::vector<int>{0, 1, 2, 1}));
    // A frame that no settings place sits at its centre; frame settings override the animation's.
    EXPECT_EQ(data.anims[1].frames[0].registrationX, 2);
    EXPECT_EQ(data.anims[1].frames[1].registrationX, 1);
    EXPECT_EQ(data.anims[1].frames[1].registrationY, 2);
    EXPECT_EQ(data.anims[1].events[0].name, "step");

    Sprite* sprite = Sprite::find("/x.png");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->m_animations, nullptr);
    SpriteAnim* run = sprite->m_animations->find("run");
    SpriteAnim* walk = sprite->m_animations->find("walk");
    SpriteAnim* idle = sprite->m_animations->find("idle");
    ASSERT_TRUE(run && walk && idle);
    // At frameRate 10 each frame lasts 0.1 s, so end times accumulate; walk's order 0, 1, 2, 1
    // gives four entries. idle has no frameRate and steps by 0.04 s.
    const std::vector<float> runTimes{0.1f, 0.2f, 0.3f};
    const std::vector<float> walkTimes{0.1f, 0.2f, 0.3f, 0.4f};
    const std::vector<float> idleTimes{0.04f, 0.08f, 0.12f};
    for (auto [anim, times] : {std::pair{run, runTimes}, {walk, walkTimes}, {idle, idleTimes}}) {
        ASSERT_EQ(anim->m_endTimes.size(), times.size()) << anim->m_name;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(anim->m_endTimes[i], times[i], 1e-6) << anim->m_name << " " << i;
    }
    EXPECT_EQ(run->m_frames.size(), 3u);
    // The third run frame is 6 pixels wide, so its right edge is 6.
    EXPECT_EQ(run->m_frames[2]->m_right, 6);
    EXPECT_EQ(walk->m_frames.size(), 4u);
    // A frame index repeated in the order shares one frame object rather than getting a copy.
    EXPECT_EQ(walk->m_frames[3], walk->m_frames[1]);
    EXPECT_TRUE(run->m_loop);
    EXPECT_FALSE(walk->m_loop);
    EXPECT_FALSE(run->m_maintainLast);
    EXPECT_TRUE(idle->m_maintainLast);
    EXPECT_FLOAT_EQ(run->m_loopDuration, 2);
    EXPECT_FLOAT_EQ(walk->m_loopDuration, 0);
    ASSERT_EQ(run->m_eventTimes.size(), 1u);
    // The event at frame 5 at 10 frames a second falls at 5 / 10 = 0.5 s.
    EXPECT_FLOAT_EQ(run->m_eventTimes[0], 0.5f);
    // Frames of animations are only frames: they get no sprite file of their own.
    EXPECT_FALSE(std::filesystem::exists(tree.data("assets/x_run_0.png")));
}

TEST_F(SpriteFileWriterTest, SquareAndMaximumTextureSizesShapeTheStoredLevels)
{
    // The stored image keeps the source size; only the levels are reshaped. Case two: width 300 is
    // cut to the maximum 256 and height 100 kept, then both halve with rounding down (3 to 1, 1
    // stays 1) to 1 x 1. Case three: the 64 maximum bounds both sides, giving 64 x 64.
    const struct {
        bool square;
        int max, width, height;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {true, 131072, 100, 60, {{128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}},
        {false, 256, 300, 100, {{256, 100}, {128, 50}, {64, 25}, {32, 12}, {16, 6}, {8, 3}, {4, 1}, {2, 1}, {1, 1}}},
        {true, 64, 100, 60, {{64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "/s" + std::to_string(n++) + ".png";
        SCOPED_TRACE(name);
        // Changed per case; SetUp puts both values back for the next test.
        g_config->setBool("squareTextures", c.square);
        g_config->setInt("maxTextureSize", c.max);
        writePng(tree.assets(name.substr(1)), c.width, c.height, rgba(200, 100, 50, 255));
        buildSpriteData();
        SpriteFileData data = readData(name);
        EXPECT_EQ(data.image.width, c.width);
        EXPECT_EQ(data.image.height, c.height);
        std::vector<std::pair<int, int>> levels;
        for (const SpriteFileLevel& l : data.image.levels)
            levels.emplace_back(l.width, l.height);
        EXPECT_EQ(levels, c.levels);
        // The rescaled opaque colour stays the colour.
        const uint8_t* p = data.image.levels[0].pixels;
        EXPECT_EQ(rgba(p[0], p[1], p[2], p[3]), rgba(200, 100, 50, 255));
    }
}

TEST_F(SpriteFileWriterTest, PackedImagesAreDrawnFromTheirPacksTexture)
{
    std::vector<uint32_t> big(64, rgba(255, 0, 0, 255));
    writePng(tree.assets("ui/a.png"), 8, 8, big);
    writePng(tree.assets("ui/b.png"), 4, 4, rgba(0, 255, 0, 255));
    writePng(tree.assets("ui/b_spin_0.png"), 4, 4, rgba(0, 0, 255, 255));
    // Lines end in CRLF; the three images share the pack named ui, which the build writes under
    // /spritePack/ui.
    DevTree::write(tree.assets("spritePackWindows.csv"), "/ui/a.png,ui\r\n/ui/b.png,ui\r\n/ui/b_spin_0.png,ui\r\n");
    buildSpriteData();

    SpriteFileData pack = readData("/spritePack/ui/pack.png");
    EXPECT_TRUE(pack.hasSubSprites);
    EXPECT_EQ(pack.subSprites.size(), 3u);
    EXPECT_EQ(pack.image.width, 32);
    EXPECT_FALSE(pack.image.levels.empty());
    SpriteFileData a = readData("/ui/a.png");
    EXPECT_EQ(a.image.pack, "ui");
    // A packed image stores no levels or mask; its pixels live in the pack's texture.
    EXPECT_TRUE(a.image.levels.empty());
    EXPECT_TRUE(a.image.mask.empty());

    Sprite* packSprite = Sprite::find("/spritePack/ui/pack.png");
    Sprite* sa = Sprite::find("/ui/a.png");
    Sprite* sb = Sprite::find("/ui/b.png");
    ASSERT_TRUE(packSprite && sa && sb);
    ASSERT_TRUE(packSprite->m_subSprites);
    for (Sprite* s : {sa, sb}) {
        SubSprite* sub = packSprite->m_subSprites->find(s == sa ? "/ui/a.png" : "/ui/b.png");
        ASSERT_NE(sub, nullptr);
        // Each packed sprite shares the pack's texture and takes its drawing rectangle from the
        // matching sub-sprite.
        EXPECT_EQ(s->m_texture, packSprite->m_texture);
        EXPECT_EQ(s->m_left, sub->m_left);
        EXPECT_EQ(s->m_top, sub->m_top);
        EXPECT_EQ(s->m_right, sub->m_right);
        EXPECT_EQ(s->m_bottom, sub->m_bottom);
        // The centre of the image, in pack pixels.
        EXPECT_EQ(s->m_registrationX, sub->m_left + (sub->m_right - sub->m_left) / 2);
    }
    EXPECT_EQ(sa->m_right - sa->m_left, 8);
    // A packed animation frame draws from the pack as well.
    SpriteAnim* spin = sb->m_animations->find("spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->m_frames[0]->m_texture, packSprite->m_texture);
    // Pixel (x, y) of the pack texture is layout pixel (x, y): red inside a's rectangle.
    const SpriteFileLevel& level = pack.image.levels[0];
    // Byte offset of a's top-left corner: row m_top times the pack width 32, plus column m_left,
    // times 4 bytes per pixel.
    const uint8_t* p = level.pixels + (size_t(sa->m_top) * 32 + size_t(sa->m_left)) * 4;
    EXPECT_EQ(rgba(p[0], p[1], p[2], p[3]), rgba(255, 0, 0, 255));
}

TEST_F(SpriteFileWriterTest, OnlySpritesWithNewerSourcesAreRewritten)
{
    writePng(tree.assets("x.png"), 4, 4, rgba(1, 2, 3, 255));
    writePng(tree.assets("p.png"), 4, 4, rgba(1, 2, 3, 255));
    DevTree::write(tree.assets("spritePackWindows.csv"), "/p.png,q\n");
    buildSpriteData();
    for (const char* f : {"x.png", "x.png.xml", "p.png", "p.png.xml", "spritePackWindows.csv"})
        DevTree::shiftTime(tree.assets(f), -100);
    const auto packTime = std::filesystem::last_write_time(tree.packs("q/pack.png"));
    // Hand-written contents show whether the next build rewrites these files; an untouched pack
    // image keeps its old write time.
    DevTree::write(tree.data("assets/x.png"), "by hand");
    DevTree::write(tree.data("assets/spritePack/q/pack.png"), "by hand");

    buildSpriteData();
    EXPECT_EQ(DevTree::read(tree.data("assets/x.png")), "by hand");
    EXPECT_EQ(DevTree::read(tree.data("assets/spritePack/q/pack.png")), "by hand");
    EXPECT_EQ(std::filesystem::last_write_time(tree.packs("q/pack.png")), packTime);

    // A newer image, or newer settings of its own, rewrite the sprite; "all.xml" does not.
    DevTree::write(tree.assets("all.xml"), "<settings><scale>3</scale></settings>");
    DevTree::shiftTime(tree.assets("all.xml"), 100);
    buildSpriteData();
    EXPECT_EQ(DevTree::read(tree.data("assets/x.png")), "by hand");
    DevTree::shiftTime(tree.assets("x.png.xml"), 200);
    buildSpriteData();
    EXPECT_FLOAT_EQ(readData("/x.png").image.scale, 3);
}

TEST_F(SpriteFileWriterTest, BadSourcesAreReportedAndUnreadableSettingsKept)
{
    // Frames 0 and 2 without 1 leave a gap in run; x.png.xml is cut off mid-tag; y.png and the
    // empty packed.png cannot be decoded.
    writePng(tree.assets("x.png"), 4, 4, rgba(1, 2, 3, 255));
    writePng(tree.assets("x_run_0.png"), 4, 4, rgba(1, 2, 3, 255));
    writePng(tree.assets("x_run_2.png"), 4, 4, rgba(1, 2, 3, 255));
    DevTree::write(tree.assets("x.png.xml"), "<settings><scale>2</scal");
    DevTree::write(tree.assets("y.png"), "not an image");
    DevTree::write(tree.assets("packed.png"), "");
    DevTree::write(tree.assets("spritePackWindows.csv"), "/packed.png,q\n");
    // Created before the build so every error it reports is captured.
    ErrorCapture errors;
    buildSpriteData();
    // Each image that cannot be decoded is told once, though the build reads it more than once.
    for (const char* image : {"y.png cannot be decoded", "packed.png cannot be decoded: the file is empty"})
        EXPECT_EQ(std::count_if(errors.messages().begin(), errors.messages().end(),
                                [&](const std::string& m) { return m.find(image) != std::string::npos; }),
                  1)
            << image;
    // The missing frame 1 names the folder itself.
    EXPECT_TRUE(errors.contains("Can't find TextureFile /assetsSrc/")) << errors.count();
    EXPECT_TRUE(errors.contains("y.png cannot be decoded: it is not a PNG image."));
    // A settings file with a mistake in it is not replaced; the sprite still gets its centre.
    EXPECT_EQ(DevTree::read(tree.assets("x.png.xml")), "<settings><scale>2</scal");
    // The unreadable settings do not stop the sprite: 4 / 2 gives its default centre 2.
    EXPECT_EQ(readData("/x.png").image.registrationX, 2);
}

TEST_F(SpriteFileWriterTest, TheDataBuildKeepsWhatItWroteAndDeletesTheRest)
{
    writePng(tree.assets("ui/x.png"), 4, 4, rgba(1, 2, 3, 255));
    writePng(tree.assets("ui/p.png"), 4, 4, rgba(1, 2, 3, 255));
    DevTree::write(tree.assets("spritePackWindows.csv"), "/ui/p.png,q\n");
    // Outputs the build makes are expected to survive; old.png, gone.xml and old/pack.png match no
    // source and should be deleted, while cache.pyc should be left alone.
    DevTree::write(tree.assets("text/enStrings.txt"), "title = Halvoreen");
    DevTree::write(tree.root / "objects/templs/a.xml", "<gos><go name=\"a\"/></gos>");
    DevTree::write(tree.data("assets/old.png"), "stale");
    DevTree::write(tree.data("assets/cache.pyc"), "kept");
    DevTree::write(tree.data("objects/gone.xml"), "<gos/>");
    DevTree::write(tree.packs("old/pack.png"), "stale");

    ErrorCapture errors;
    std::vector<std::string> lines;
    {
        // The recorder is scoped so it only holds lines logged during this build.
        LogRecorder rec;
        runDataBuild();
        lines = rec.lines();
    }

    for (const char* kept : {"assets/ui/x.png", "assets/ui/p.png", "assets/spritePack/q/pack.png",
                             "assets/text/enStrings.txt", "assets/cache.pyc", "objects/templs/a.xml"})
        EXPECT_TRUE(std::filesystem::exists(tree.data(kept))) << kept;
    EXPECT_TRUE(std::filesystem::exists(tree.packs("q/pack.png")));
    for (const std::filesystem::path& gone :
         {tree.data("assets/old.png"), tree.data("objects/gone.xml"), tree.packs("old/pack.png")})
        EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    auto logged = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Each deletion is logged with its path as seen under the data root, packs under /spritePack.
    EXPECT_TRUE(logged("dataBuild: deleting /assets/old.png"));
    EXPECT_TRUE(logged("dataBuild: deleting /objects/gone.xml"));
    EXPECT_TRUE(logged("dataBuild: deleting /spritePack/old/pack.png"));
    EXPECT_FALSE(logged("dataBuild: deleting /assets/cache.pyc"));
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
    // The unpacked image gains a settings file beside its source.
    EXPECT_TRUE(std::filesystem::exists(tree.assets("ui/x.png.xml")));

    // The next start finds everything current: nothing is written or deleted, the packed sprite
    // still draws from its pack.
    for (const char* f : {"ui/x.png", "ui/x.png.xml", "ui/p.png", "ui/p.png.xml", "spritePackWindows.csv"})
        DevTree::shiftTime(tree.assets(f), -100);
    const auto packFileTime = std::filesystem::last_write_time(tree.data("assets/spritePack/q/pack.png"));
    {
        LogRecorder rec;
        runDataBuild();
        lines = rec.lines();
    }
    // With every source older than its output, the second build writes and deletes nothing, so it
    // logs no line with the dataBuild prefix.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("dataBuild: ", 0) == 0; }),
              0);
    ASSERT_TRUE(std::filesystem::exists(tree.data("assets/spritePack/q/pack.png")));
    EXPECT_EQ(std::filesystem::last_write_time(tree.data("assets/spritePack/q/pack.png")), packFileTime);
    // The packed sprite is registered again even though nothing was rebuilt.
    ASSERT_NE(Sprite::find("/ui/p.png"), nullptr);
}

} // namespace
