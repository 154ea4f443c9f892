/*
 * Tests the source side of sprites: how a file name splits into sprite, animation, frame and
 * extension, how a folder's files group into sprites and animations, and how settings files chain
 * so each value comes from the nearest file that sets it. The fixture mounts a DevTree and clears
 * the folder-listing cache before each test, because listings are kept for the run. Its xml helper
 * writes a settings file under the assets folder and returns the mounted "/assetsSrc/" path that
 * SpriteConfig::load takes. Saving is checked for element order and number format, and damaged
 * settings files for being marked and reported once.
 */
#include "render/SpriteAnim.h"
#include "render/SpriteConfig.h"
#include "render/SpriteSources.h"

#include "DevTree.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

// The cases show the parser's rules. Empty segments from repeated underscores and dots are
// skipped, so "x__run___12..png" gives x, run, 12, png. A segment after the frame number is
// dropped, as in "_x_run_1_extra.png". A name without a number has frame -1, and only the last
// extension counts, so "x.png.xml" is an xml.
TEST(SpriteFileName, SplitsSpriteAnimationFrameAndExtension)
{
    const struct {
        const char* name;
        const char* sprite;
        const char* anim;
        int frame;
        const char* extension;
    } cases[] = {
        {"hero_run_3.png", "hero", "run", 3, "png"},
        {"x.png.xml", "x", "", -1, "xml"},
        {"x_run.xml", "x", "run", -1, "xml"},
        {"x__run___12..png", "x", "run", 12, "png"},
        {"_x_run_1_extra.png", "x", "run", 1, "png"},
        {"all.xml", "all", "", -1, "xml"},
        {"noext", "noext", "", -1, ""},
    };
    for (const auto& c : cases) {
        SpriteFileName f = parseSpriteFileName(c.name);
        EXPECT_EQ(f.m_sprite, c.sprite) << c.name;
        EXPECT_EQ(f.m_anim, c.anim) << c.name;
        EXPECT_EQ(f.m_frame, c.frame) << c.name;
        EXPECT_EQ(f.m_extension, c.extension) << c.name;
    }
}

class SpriteSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.mount();
        // The listing cache outlives a test, so without this reset a folder listed by an earlier
        // test's tree would be returned here.
        resetSpriteDirCache();
    }
    std::string xml(const std::string& rel, const std::string& body)
    {
        // The body is wrapped in the <settings> root element, and the returned path is the mounted
        // name, not the disk path.
        DevTree::write(tree.assets(rel), "<settings>" + body + "</settings>");
        return "/assetsSrc/" + rel;
    }
    DevTree tree;
};

TEST_F(SpriteSourcesTest, AFolderListsItsSpritesAnimationsAndSettingsFiles)
{
    for (const char* f : {"x.png", "x.png.xml", "x_run_0.png", "x_run_2.png", "x_run.xml", "x_run_2.xml",
                          "y.png", "z_idle.png", "notes.txt"})
        DevTree::write(tree.assets(std::string("s/") + f), "");
    DevTree::write(tree.assets("s/sub/w.png"), "");

    DirSpriteFiles* dir = spriteDirFiles("/assetsSrc/s/");
    // A second lookup returns the same pointer, so listings are cached by folder path.
    EXPECT_EQ(spriteDirFiles("/assetsSrc/s/"), dir);
    ASSERT_EQ(dir->m_sprites.size(), 3u); // x, y and z; nothing from the subfolder or the text file
    const SpriteFiles& x = *dir->m_sprites.at("x");
    EXPECT_EQ(x.m_image, "x.png");
    EXPECT_EQ(x.m_settings, "x.png.xml");
    ASSERT_EQ(x.m_anims.size(), 1u);
    const AnimFiles& run = *x.m_anims.at("run");
    // Frame numbers index the vector: frames 0 and 2 give a size of 3, with an empty string for
    // the absent frame 1. Frame settings use the same indices, and only frame 2 has its own xml.
    EXPECT_EQ(run.m_frameImages, (std::vector<std::string>{"x_run_0.png", "", "x_run_2.png"}));
    EXPECT_EQ(run.m_frameSettings, (std::vector<std::string>{"", "", "x_run_2.xml"}));
    EXPECT_EQ(run.m_settings, "x_run.xml");
    // Without a settings file the name it would have.
    EXPECT_EQ(dir->m_sprites.at("y")->m_settings, "y.png.xml");
    // A ".png" naming an animation without a frame number is no frame.
    EXPECT_TRUE(dir->m_sprites.at("z")->m_anims.at("idle")->m_frameImages.empty());
    // Without a frame the settings name is sprite_anim.xml, as for "run", rather than the image
    // name plus ".xml".
    EXPECT_EQ(dir->m_sprites.at("z")->m_anims.at("idle")->m_settings, "z_idle.xml");

    // The listing is kept for the run: later files are not seen.
    DevTree::write(tree.assets("s/v.png"), "");
    EXPECT_EQ(spriteDirFiles("/assetsSrc/s/")->m_sprites.count("v"), 0u);
}

TEST_F(SpriteSourcesTest, ValuesComeFromTheNearestSettingsOfTheChain)
{
    // Settings files form a chain: the folder-wide all.xml, then the animation's file, then the
    // frame's file, each loaded with its parent.
    StrongPtr<SpriteConfig> all =
        SpriteConfig::load(xml("all.xml", "<frameRate>12</frameRate><loop>true</loop><scale>2</scale>"), nullptr);
    StrongPtr<SpriteConfig> anim = SpriteConfig::load(
        xml("x_run.xml", "<maintainLast>false</maintainLast><compress>dxt</compress>"
                         "<events><entry><frame>5</frame><name>step</name></entry></events>"),
        all.get());
    StrongPtr<SpriteConfig> frame =
        SpriteConfig::load(xml("x_run_1.xml", "<frameRate>30</frameRate><loop>True</loop>"), anim.get());

    // The animation sets no frame rate, so 12 comes from all.xml; the frame's own 30 wins over it.
    EXPECT_FLOAT_EQ(anim->frameRate(), 12);
    EXPECT_FLOAT_EQ(frame->frameRate(), 30);
    EXPECT_TRUE(anim->loop());
    // The frame sets loop to "True", which reads as false and overrides the animation's inherited
    // true.
    EXPECT_FALSE(frame->loop()); // only the exact "true" is true
    EXPECT_FALSE(frame->maintainLast());
    // "compress" sets nothing else: the scale still comes from the folder.
    EXPECT_FLOAT_EQ(frame->scale(), 2);
    // The animation's compress value "dxt" reads back as 0 through the chain.
    EXPECT_EQ(frame->compress(), 0);
    ASSERT_EQ(frame->events().size(), 1u);
    EXPECT_EQ(frame->events()[0]->m_name, "step");
    // The event comes from the animation's file, since the frame sets none.
    EXPECT_FLOAT_EQ(frame->events()[0]->m_frame, 5);
    EXPECT_FALSE(frame->hasRegistrationPoint());

    // Nothing set anywhere: the defaults.
    StrongPtr<SpriteConfig> none = SpriteConfig::load("/assetsSrc/missing.xml", nullptr);
    EXPECT_FLOAT_EQ(none->frameRate(), 25);
    EXPECT_FALSE(none->loop());
    EXPECT_TRUE(none->maintainLast());
    EXPECT_FLOAT_EQ(none->scale(), 1);
    EXPECT_FALSE(none->m_unreadable);
}

TEST_F(SpriteSourcesTest, SavingWritesTheOwnValuesInTheirOrder)
{
    const std::string path = xml("x.png.xml",
                                 "<frames><entry>2</entry><entry>0</entry></frames><loopDuration>1.5</loopDuration>"
                                 "<compress>x</compress><scale>0.5</scale><maintainLast>false</maintainLast>"
                                 "<events><entry><frame>3</frame><name>hit</name></entry></events>"
                                 "<registrationPoint>4, 7</registrationPoint><loop>true</loop>"
                                 "<frameRate>10</frameRate><unknown>1</unknown>");
    StrongPtr<SpriteConfig> c = SpriteConfig::load(path, nullptr);
    // The input lists elements in reverse and adds an unknown one. Saving writes a fixed order,
    // floats with six decimals and compress "x" as "none", and drops the unknown element.
    c->save();
    EXPECT_EQ(DevTree::read(tree.assets("x.png.xml")),
              "<settings>\n"
              "    <frameRate>10.000000</frameRate>\n"
              "    <loop>true</loop>\n"
              "    <registrationPoint>4.000000, 7.000000</registrationPoint>\n"
              "    <events>\n"
              "        <entry>\n"
              "            <frame>3.000000</frame>\n"
              "            <name>hit</name>\n"
              "        </entry>\n"
              "    </events>\n"
              "    <maintainLast>false</maintainLast>\n"
              "    <scale>0.500000</scale>\n"
              "    <compress>none</compress>\n"
              "    <loopDuration>1.500000</loopDuration>\n"
              "    <frames>\n"
              "        <entry>2</entry>\n"
              "        <entry>0</entry>\n"
              "    </frames>\n"
              "</settings>\n");
    // Reloading the saved file gives the same values back.
    StrongPtr<SpriteConfig> again = SpriteConfig::load(path, nullptr);
    EXPECT_EQ(again->m_frames, (std::vector<int>{2, 0}));
    EXPECT_EQ(again->registrationPoint(), Vec2(4, 7));
    EXPECT_FLOAT_EQ(again->m_loopDuration, 1.5f);
    ASSERT_EQ(again->events().size(), 1u);
    EXPECT_EQ(again->events()[0]->m_name, "hit");

    // A file that is there but gives no settings is marked, so that nothing writes over it, and told
    // once by its path: cut short, or well formed with no element the parser can reach.
    for (const char* bytes : {"<settings><scale>2</scal", "<!DOCTYPE settings [<!ELEMENT settings ANY>]><settings/>"}) {
        SCOPED_TRACE(bytes);
        DevTree::write(tree.assets("broken.xml"), bytes);
        // bytes[1] is 's' only for the first case, so the two rewrites of the same path get
        // modification times 5 s and 10 s ahead.
        std::filesystem::last_write_time(tree.assets("broken.xml"), std::filesystem::file_time_type::clock::now() +
                                                                        std::chrono::seconds(bytes[1] == 's' ? 5 : 10));
        ErrorCapture errors;
        EXPECT_TRUE(SpriteConfig::load("/assetsSrc/broken.xml", nullptr)->m_unreadable);
        // Two loads of the same file must produce only one report between them.
        EXPECT_TRUE(SpriteConfig::load("/assetsSrc/broken.xml", nullptr)->m_unreadable);
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_EQ(errors.messages()[0].rfind("The sprite settings file " + tree.assets("broken.xml").string() + " is damaged: ", 0), 0u)
            << errors.messages()[0];
    }
}

} // namespace
