// SWF art drawn through "swfSource" and "swfRender" in a hidden window (Xvfb and Mesa in the test
// runs), read back; the render data it is drawn from; hit tests.
#include "core/Env.h"
#include "core/GameObject.h"
#include "app/MainLoop.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"
#include "GlTestSetup.h"
#include "SwfFixtures.h"
#include "support/ErrorCapture.h"
#include "swf/CoSwfRender.h"
#include "swf/SwfColorTexture.h"
#include "swf/SwfRenderBlockChain.h"

using namespace swftest;

namespace {

const Rgba kBg{20, 20, 80, 255};

std::string swfGo(const std::string& name, const std::string& sprite, float x, float y)
{
    return "<go name=\"" + name + "\"><placement><transform><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate></transform></placement><renderLayer><layer>0</layer></renderLayer><swfSource><sprite>" + sprite +
           "</sprite></swfSource><swfRender><scale>0.05</scale></swfRender></go>";
}

std::vector<uint8_t> artFile()
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(-2000, -2000, 2000, 2000, rgba(255, 0, 0)));
    swfw::Shape g = rectShape(-2000, -2000, 2000, 2000);
    g.fills[0] = swfw::FillStyle::linear(swfw::Matrix::affine(4000.0 / 32768, 0, 0, 4000.0 / 32768, 0, 0),
                                         {{0, rgba(255, 0, 0)}, {255, rgba(0, 0, 255)}});
    t.defineShape(32, 3, g);
    // A square with a square hole.
    swfw::Shape holed = rectShape(-2000, -2000, 2000, 2000, rgba(0, 255, 0));
    holed.records.push_back(swfw::ShapeRecord::move(-1000, -1000));
    holed.records.push_back(swfw::ShapeRecord::line(2000, 0));
    holed.records.push_back(swfw::ShapeRecord::line(0, 2000));
    holed.records.push_back(swfw::ShapeRecord::line(-2000, 0));
    holed.records.push_back(swfw::ShapeRecord::line(0, -2000));
    t.defineShape(32, 5, holed);
    for (auto [sprite, shape] : {std::pair{2, 1}, {4, 3}, {6, 5}}) {
        swfw::Tags inner;
        inner.placeObject2(placeChar(1, shape));
        inner.showFrame();
        inner.end();
        t.defineSprite(sprite, 1, inner);
    }
    t.exportAssets({{2, "t/sq"}, {4, "t/grad"}, {6, "t/holed"}});
    return fileOf(t);
}

} // namespace

class SwfRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureGl();
        RenderTestTree& tree = glTestTree();
        std::vector<uint8_t> art = artFile();
        tree.put("proj/bin/data/assets/swfpix.swf", std::string(art.begin(), art.end()));
        SpriteTestData data;
        SpriteFileData bg;
        bg.image = data.frame(4, 4, kBg, 2, 2, nullptr);
        tree.putSprite("/swfpix/bg.png", bg);
        tree.putObjects("templs/game/game.xml", "<gos><go name=\"game\"><game /></go></gos>");
        // A base for the exported sprites: the generation pass raises their scale to 0.05, which
        // decides how finely their shapes are tessellated.
        tree.putObjects("swfBases/bases.xml",
                        "<gos><go name=\"default\"><placement/><swfRender><scale>0.05</scale></swfRender></go></gos>");
        std::string level = "<gos><go name=\"bg\"><placement><transform><translate>960, 540</translate></transform>"
                            "</placement><renderLayer><layer>-100</layer></renderLayer><spriteSource><sprite>"
                            "/swfpix/bg.png</sprite></spriteSource><spriteRender><scaleV>480, 270</scaleV>"
                            "</spriteRender></go>";
        level += swfGo("sq", "/t/sq", 400, 300);
        level += swfGo("grad", "/t/grad", 1000, 300);
        level += swfGo("holed", "/t/holed", 1500, 700);
        level += "</gos>";
        tree.putObjects("levels/swfpix/level.xml", level);
        currentEnv = buildLevelEnv(currentEnv.get(), "/levels/swfpix", {});
    }
    static void TearDownTestSuite()
    {
        if (currentEnv)
            currentEnv->killAll();
        currentEnv = nullptr;
    }
    static void frames()
    {
        simulateAndRender(1.0f / 60);
        simulateAndRender(1.0f / 60);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    static void checkPixels()
    {
        TestFramebuffer fb(1280, 720);
        frames();
        fb.read();
        const struct {
            const char* what;
            float x, y;
            Rgba expected;
        } cases[] = {
            {"red square centre", 400, 300, Rgba{255, 0, 0, 255}},
            {"outside it", 400, 500, kBg},
            {"gradient left end", 906, 300, Rgba{255, 0, 0, 255}},
            {"gradient right end", 1094, 300, Rgba{0, 0, 255, 255}},
            {"the frame", 1420, 700, Rgba{0, 255, 0, 255}},
            {"the hole", 1500, 700, kBg},
        };
        for (const auto& c : cases)
            EXPECT_TRUE(near(fb.atDesign(c.x, c.y), c.expected, 12)) << c.what << ": " << fb.atDesign(c.x, c.y);
    }
};

TEST_F(SwfRenderTest, DrawnPixelsAndAgainAfterReload)
{
    ErrorCapture errors;
    checkPixels();
    renderManager()->reloadGl();
    checkPixels();
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(SwfRenderTest, PickAndContainsPoint)
{
    WoGraphical* world = currentEnv->getWoGraphical("default");
    GameObject* sq = world->pick("swfRender", Vec2(400, 300));
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq->m_components.count("swfRender"), 1u);
    EXPECT_EQ(world->pick("swfRender", Vec2(400, 500)), nullptr);
    GameObject* holed = world->pick("swfRender", Vec2(1420, 700));
    ASSERT_NE(holed, nullptr);
    EXPECT_EQ(world->pick("swfRender", Vec2(1500, 700)), nullptr);
    auto* r = dynamic_cast<CoSwfRender*>(sq->m_components.at("swfRender").get());
    ASSERT_NE(r, nullptr);
    // On the bounds edge: in; a point no int holds: out, without an undefined conversion.
    EXPECT_TRUE(r->containsPoint(Vec2(300, 300)));
    EXPECT_FALSE(r->containsPoint(Vec2(1e30f, 300)));
    EXPECT_FALSE(r->containsPoint(Vec2(std::nanf(""), 300)));
    Vec2 saved = r->m_scaleV;
    r->m_scaleV = Vec2(0, 0);
    EXPECT_FALSE(r->containsPoint(Vec2(400, 300)));
    r->m_scaleV = saved;
}

TEST(SwfRenderData, ColoursAndGradientRows)
{
    EXPECT_EQ(premultiply(Vec4U8{200, 100, 50, 128}), (Vec4U8{100, 50, 25, 128}));
    SwfColorTransform x;
    for (int i = 0; i < 4; ++i) {
        x.m_mult[i] = 128;
        x.m_add[i] = 10;
    }
    EXPECT_EQ(applyColorTransform(Vec4U8{255, 255, 255, 255}, x), (Vec4U8{137, 137, 137, 137}));
    std::vector<uint8_t> row = swfGradientTexels({{Vec4U8{255, 0, 0, 255}, 0}, {Vec4U8{0, 0, 255, 255}, 255}});
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(row.end() - 4, row.end()), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_GT(row[512 * 4], 100);
    EXPECT_GT(row[512 * 4 + 2], 100);
    std::vector<uint8_t> one = swfGradientTexels({{Vec4U8{10, 20, 30, 255}, 128}});
    for (size_t k = 0; k < 1024; ++k)
        ASSERT_EQ(one[k * 4 + 1], 20) << k;
}

TEST(SwfRenderData, RunsOfVerticesAndRowLimit)
{
    ensureGl();
    SwfRenderBlock b;
    b.m_positions.assign(70000, Vec3(0, 0, 0));
    b.m_colors.assign(70000, Vec4U8{1, 2, 3, 255});
    b.m_texCoords.assign(70000, Vec2(0, 0));
    RenderManager* rm = renderManager();
    int before = rm->m_numCommands;
    b.draw(Mat4::identity(), Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 0));
    ASSERT_EQ(rm->m_numCommands - before, 3);
    EXPECT_EQ(rm->m_commands[size_t(before)].m_count, 30000);
    EXPECT_EQ(rm->m_commands[size_t(before + 1)].m_count, 30000);
    EXPECT_EQ(rm->m_commands[size_t(before + 2)].m_firstVertex, 60000);
    EXPECT_EQ(rm->m_commands[size_t(before + 2)].m_count, 10000);
    rm->flush();
    // Rows past the texture's last share the last.
    resetSwfColorTexture();
    int last = 0;
    for (int i = 0; i < 1100; ++i)
        last = takeSwfGradientRow();
    EXPECT_EQ(last, 1023);
    resetSwfColorTexture();
    EXPECT_EQ(takeSwfGradientRow(), 1);
}
