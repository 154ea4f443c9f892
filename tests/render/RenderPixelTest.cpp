/*
 * Renders whole levels through the game's main loop into a test framebuffer and checks the colours
 * at points of the design area. SetUpTestSuite writes solid-colour sprites and level files into
 * the shared test tree once. Each test then loads a level, which replaces g_currentEnv, renders
 * frames and reads the framebuffer back. Points are given in design coordinates and converted by
 * atDesign, so the same expectations hold for any window size. TearDownTestSuite kills the last
 * environment's objects so that none outlive the suite.
 */
#include "core/Env.h"
#include "core/GameObject.h"
#include "app/MainLoop.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"

#include "GlTestSetup.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// kBg is the background sprite's colour, and kGrey is the colour the letterbox bars are expected
// to have.
const Rgba kBg{20, 20, 80, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kWhite{255, 255, 255, 255}, kGrey{77, 77, 77, 255};

// An object template: its sprite at a place, on a layer, with extra elements.
std::string go(const std::string& name, const std::string& sprite, float x, float y, float layer,
               const std::string& extra = "", const std::string& children = "", const std::string& attrs = "",
               const std::string& renderExtra = "")
{
    // attrs goes inside the go tag and so must start with a space; extra goes inside placement,
    // renderExtra inside spriteRender, and children (themselves go elements) after spriteRender.
    return "<go name=\"" + name + "\"" + attrs + "><placement><transform><translate>" + std::to_string(x) + ", " +
           std::to_string(y) + "</translate></transform>" + extra + "</placement><renderLayer><layer>" +
           std::to_string(layer) + "</layer></renderLayer><spriteSource><sprite>" + sprite +
           "</sprite></spriteSource><spriteRender>" + renderExtra + "</spriteRender>" + children + "</go>";
}

class RenderPixelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureGl();
        RenderTestTree& tree = glTestTree();
        SpriteTestData data;
        // Each sprite is centred on its position, its anchor being half its size; opaque, when
        // given, decides per pixel which pixels are opaque.
        auto put = [&](const char* name, int w, int h, Rgba c, SpriteTestData::Opaque opaque = nullptr) {
            SpriteFileData d;
            d.image = data.frame(w, h, c, float(w / 2), float(h / 2), opaque);
            tree.putSprite(name, d);
        };
        put("/pix/bg.png", 4, 4, kBg);
        put("/pix/red.png", 200, 200, kRed);
        put("/pix/green.png", 200, 200, kGreen);
        put("/pix/blue.png", 100, 100, kBlue);
        put("/pix/yellow.png", 64, 64, kYellow);
        put("/pix/white.png", 100, 100, kWhite);
        // Only the right half (x >= 32) is opaque.
        put("/pix/holed.png", 64, 64, kYellow, [](int x, int) { return x >= 32; });
        tree.putObjects("templs/game/game.xml", "<gos><go name=\"game\"><game /></go></gos>");

        std::string level = "<gos>";
        // The 4 × 4 background, scaled by (480, 270), becomes 1920 × 1080 at the centre of the
        // design area, behind everything at layer -100.
        level += "<go name=\"bg\"><placement><transform><translate>960, 540</translate></transform></placement>"
                 "<renderLayer><layer>-100</layer></renderLayer><spriteSource><sprite>/pix/bg.png</sprite>"
                 "</spriteSource><spriteRender><scaleV>480, 270</scaleV></spriteRender></go>";
        // Red covers 300..500 × 200..400, green covers 400..600 × 300..500, and blue covers
        // 270..370 × 170..270, so they overlap in pairs.
        level += go("red", "/pix/red.png", 400, 300, 0);
        level += go("green", "/pix/green.png", 500, 400, 1);
        level += go("blue", "/pix/blue.png", 320, 220, -1);
        // A panel whose children draw behind (negative layer) and in front of it.
        level += go("panel", "/pix/red.png", 1200, 300, 2, "",
                    go("behind", "/pix/green.png", 0, 0, -1, "<childOffset><translate>100, 100</translate></childOffset>") +
                        go("front", "/pix/yellow.png", 0, 0, 1,
                           "<childOffset><translate>-100, -100</translate></childOffset>"));
        level += go("under", "/pix/red.png", 700, 800, 0);
        // The 64-pixel holed sprite covers 668..732 over red; at x 680 its transparent left half
        // shows red, and at 720 it shows yellow.
        level += go("holed", "/pix/holed.png", 700, 800, 1);
        level += go("hidden", "/pix/green.png", 800, 150, 5, "", "", " isActive=\"false\"");
        // Half the green: 255 × 0.5 = 127.5, expected as 127.
        level += go("tinted", "/pix/green.png", 1600, 300, 0, "", "", "", "<colorScale>0.5, 0.5, 0.5, 1</colorScale>");
        level += go("beneathUi", "/pix/red.png", 1600, 800, 1000);
        // The ui-space sprite at layer -1000 must still cover the default-space red at layer 1000.
        // White covers 1550..1650 and red 1500..1700, so x 1680 shows red.
        level += go("ui", "/pix/white.png", 1600, 800, -1000, "<spaceName>ui</spaceName>");
        level += "</gos>";
        tree.putObjects("levels/pix/level.xml", level);

        // Batching: three quads of one texture, then textures A, B, A.
        tree.putObjects("levels/sameTexture/level.xml",
                        "<gos>" + go("a1", "/pix/red.png", 100, 100, 0) + go("a2", "/pix/red.png", 300, 100, 0) +
                            go("a3", "/pix/red.png", 500, 100, 0) + "</gos>");
        tree.putObjects("levels/aba/level.xml",
                        "<gos>" + go("a1", "/pix/red.png", 100, 100, 0) + go("b", "/pix/green.png", 300, 100, 1) +
                            go("a2", "/pix/red.png", 500, 100, 2) + "</gos>");
    }

    static void load(const std::string& level)
    {
        // Assigning the new environment drops the reference to the previous level's environment.
        g_currentEnv = buildLevelEnv(g_currentEnv.get(), "/levels/" + level, {});
    }
    // Two frames: the first may clear with the colour of whatever drew before.
    static void frames()
    {
        simulateAndRender(1.0f / 60);
        simulateAndRender(1.0f / 60);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    static void TearDownTestSuite()
    {
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
};

TEST_F(RenderPixelTest, SpritesShowTheirColoursWhereTheyBelongInLayerOrder)
{
    ErrorCapture errors;
    load("pix");
    // 1280 × 720 has the design area's 16:9 shape, so it has no bars.
    TestFramebuffer fb(1280, 720);
    frames();
    fb.read();
    const struct {
        const char* what;
        float x, y;
        Rgba expected;
    } cases[] = {
        {"background", 50, 50, kBg},
        {"red alone", 330, 240, kRed},
        {"green over red (layer 1 over 0)", 450, 350, kGreen},
        {"green alone", 580, 480, kGreen},
        {"red over blue (layer 0 over -1)", 350, 250, kRed},
        {"blue outside red", 285, 185, kBlue},
        {"panel over its child of layer -1", 1250, 350, kRed},
        {"the child where the panel is not", 1380, 480, kGreen},
        {"the child of layer 1 over the panel", 1120, 220, kYellow},
        {"through a transparent half", 680, 800, kRed},
        {"the opaque half", 720, 800, kYellow},
        {"an inactive object is not drawn", 800, 150, kBg},
        {"tinted by its colour scale", 1600, 300, Rgba{0, 127, 0, 255}},
        {"the ui world draws over the default one", 1600, 800, kWhite},
        {"default world around the ui sprite", 1680, 800, kRed},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(fb.atDesign(c.x, c.y), c.expected)) << c.what << ": " << fb.atDesign(c.x, c.y);
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(RenderPixelTest, TheDesignAreaIsLetterboxed)
{
    ErrorCapture errors;
    load("pix");
    const struct {
        int w, h;
        std::vector<std::pair<int, int>> bars, inside; // window pixels, y from the top
    } cases[] = {
        {1000, 1000, {{500, 10}, {500, 200}, {10, 990}, {500, 790}}, {{500, 240}, {10, 760}, {990, 500}}},
        {2000, 800, {{10, 400}, {200, 10}, {1990, 790}, {1800, 400}}, {{300, 10}, {1700, 790}, {1000, 400}}},
        {1280, 720, {}, {{0, 0}, {1279, 719}}},
    };
    for (const auto& c : cases) {
        TestFramebuffer fb(c.w, c.h);
        frames();
        fb.read();
        for (auto [x, y] : c.bars)
            EXPECT_TRUE(near(fb.at(x, y), kGrey)) << c.w << "x" << c.h << " bar at " << x << "," << y << ": " << fb.at(x, y);
        for (auto [x, y] : c.inside)
            EXPECT_TRUE(near(fb.at(x, y), kBg) || near(fb.at(x, y), kRed) || near(fb.at(x, y), kGreen))
                << c.w << "x" << c.h << " inside at " << x << "," << y << ": " << fb.at(x, y);
        // The same design point lands on the same sprite whatever the window.
        EXPECT_TRUE(near(fb.atDesign(450, 350), kGreen)) << c.w << "x" << c.h;
    }
}

TEST_F(RenderPixelTest, QuadsOfOneTextureMakeOneCommand)
{
    ErrorCapture errors;
    TestFramebuffer fb(640, 360);
    const std::pair<const char*, int> cases[] = {{"sameTexture", 1}, {"aba", 3}};
    for (const auto& [level, calls] : cases) {
        load(level);
        RenderManager* rm = renderManager();
        simulateAndRender(1.0f / 60);
        // The first frame is not counted, so that only the second frame's calls and polys are
        // checked.
        rm->m_numDynCalls = rm->m_numPolys = rm->m_numCalls = 0;
        simulateAndRender(1.0f / 60);
        EXPECT_EQ(rm->m_numDynCalls, calls) << level;
        EXPECT_EQ(rm->m_numPolys, 6) << level;
    }
}

TEST_F(RenderPixelTest, ALevelChangeLetsGoOfTheOldLevelsObjects)
{
    ErrorCapture errors;
    load("aba");
    // old keeps its own reference, so after the level change the count shows whether anything else
    // still holds the object.
    StrongPtr<GameObject> old(g_currentEnv->findGo("/activeLevel/b"));
    ASSERT_TRUE(old);
    TestFramebuffer fb(640, 360);
    simulateAndRender(1.0f / 60);
    load("sameTexture");
    EXPECT_EQ(old->refCount(), 1); // only this test holds it
}

} // namespace
