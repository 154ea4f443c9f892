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
#include "support/LogRecorder.h"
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
        g_currentEnv = buildLevelEnv(g_currentEnv.get(), "/levels/swfpix", {});
    }
    static void TearDownTestSuite()
    {
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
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
    SwfSprite* sq = findSwfSprite("/t/sq");
    ASSERT_NE(sq, nullptr);
    EXPECT_NE(sq->m_renderData, nullptr);
    renderManager()->reloadGl();
    // The reload reached the SWF art: its render data is built again at the next draw.
    EXPECT_EQ(sq->m_renderData, nullptr);
    checkPixels();
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(SwfRenderTest, PickAndContainsPoint)
{
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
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
    // "useShape": nothing drawn, still hit.
    RenderManager* rm = renderManager();
    int before = rm->m_numCommands;
    r->draw();
    EXPECT_GT(rm->m_numCommands, before);
    r->m_useShape = true;
    before = rm->m_numCommands;
    r->draw();
    EXPECT_EQ(rm->m_numCommands, before);
    EXPECT_TRUE(r->containsPoint(Vec2(400, 300)));
    r->m_useShape = false;
    rm->flush();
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

namespace {

// Shapes: 1 red square, 2 half-transparent blue square, 3 green square, 4 a linear gradient
// without records, 5 a square beside an open path (its tessellation fails). Sprites: 10 places
// shape 2; 20 places shape 1 twice, sprite 10, and shape 3 and sprite 10 with alpha values of 0;
// 30 places shape 5; 40 places shape 1 twice and itself.
std::vector<uint8_t> renderDataFile()
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 100, 100, rgba(255, 0, 0)));
    t.defineShape(32, 2, rectShape(0, 0, 100, 100, rgba(0, 0, 255, 128)));
    t.defineShape(32, 3, rectShape(0, 0, 100, 100, rgba(0, 255, 0)));
    swfw::Shape bare = rectShape(0, 0, 100, 100);
    bare.fills[0] = swfw::FillStyle::linear(swfw::Matrix::affine(1, 0, 0, 1, 0, 0), {});
    t.defineShape(32, 4, bare);
    swfw::Shape open = rectShape(0, 0, 100, 100);
    open.records.push_back(swfw::ShapeRecord::move(500, 500));
    open.records.push_back(swfw::ShapeRecord::line(100, 0));
    t.defineShape(32, 5, open);
    auto spriteOf = [&](int id, const std::vector<swfw::Place>& places) {
        swfw::Tags inner;
        for (const swfw::Place& p : places)
            inner.placeObject2(p);
        inner.showFrame();
        inner.end();
        t.defineSprite(id, 1, inner);
    };
    auto faded = [](swfw::Place p, int mult, int add) {
        p.hasCxForm = true;
        p.cxform.hasMult = p.cxform.hasAdd = true;
        p.cxform.mult[3] = mult;
        p.cxform.add[3] = add;
        return p;
    };
    spriteOf(10, {placeChar(1, 2)});
    spriteOf(20, {placeChar(1, 1), placeAt(2, 1, 200, 0), placeAt(3, 10, 0, 200), faded(placeChar(4, 3), 0, 0),
                  faded(placeChar(5, 10), 128, -128)});
    spriteOf(30, {placeChar(1, 5)});
    spriteOf(40, {placeChar(1, 1)});
    spriteOf(40, {placeChar(1, 1), placeAt(2, 1, 200, 0), placeChar(3, 40)});
    return fileOf(t);
}

} // namespace

TEST(SwfRenderData, ShapesFramesAndNestedSprites)
{
    ensureGl();
    RenderManager* rm = renderManager();
    rm->flush();
    StrongPtr<Swf> swf = loadBytes(renderDataFile());

    // A solid fill samples the middle of the white row in its own colour, premultiplied at upload.
    SwfShape* red = shapeAt(swf.get(), 1);
    ASSERT_NE(red, nullptr);
    red->ensureRenderData();
    ASSERT_EQ(red->m_renderData->m_blocks.size(), 1u);
    SwfRenderBlock& b = *red->m_renderData->m_blocks[0];
    ASSERT_FALSE(b.m_positions.empty());
    EXPECT_EQ(b.m_texture, swfColorTexture());
    b.upload();
    for (size_t i = 0; i < b.m_positions.size(); ++i) {
        EXPECT_EQ(b.m_texCoords[i], Vec2(0, 1.0f / 2048));
        EXPECT_EQ(b.m_colors[i], (Vec4U8{255, 0, 0, 255}));
        EXPECT_EQ(b.m_premultiplied[i], (Vec4U8{255, 0, 0, 255}));
    }

    // A linear gradient without records is a solid fill of its colour, zero, and takes no row.
    int rowBefore = takeSwfGradientRow();
    SwfShape* bare = shapeAt(swf.get(), 4);
    bare->ensureRenderData();
    EXPECT_EQ(takeSwfGradientRow(), rowBefore + 1);
    ASSERT_EQ(bare->m_renderData->m_blocks.size(), 1u);
    for (size_t i = 0; i < bare->m_renderData->m_blocks[0]->m_positions.size(); ++i) {
        EXPECT_EQ(bare->m_renderData->m_blocks[0]->m_texCoords[i], Vec2(0, 1.0f / 2048));
        EXPECT_EQ(bare->m_renderData->m_blocks[0]->m_colors[i], (Vec4U8{0, 0, 0, 0}));
    }

    // Sprite 20: both red squares in one block, the faded square left out; the nested sprite
    // drawn after the block at z + its depth offset, the faded one not at all.
    SwfSprite* frame = spriteAt(swf.get(), 20);
    ASSERT_NE(frame, nullptr);
    // Depth offsets first, as the render component gives them before it draws.
    EXPECT_EQ(frame->slotCount(), 3);
    frame->ensureRenderData();
    ASSERT_EQ(frame->m_chains.size(), 1u);
    ASSERT_EQ(frame->m_chains[0]->m_blocks.size(), 1u);
    EXPECT_EQ(frame->m_chains[0]->m_blocks[0]->m_positions.size(), 2 * b.m_positions.size());
    // The nested sprite's translucent square makes both translucent.
    EXPECT_TRUE(spriteAt(swf.get(), 10)->m_translucent);
    EXPECT_TRUE(frame->m_translucent);
    const float nestedZ = frame->displayList(0).at(3)->m_z;
    EXPECT_GT(nestedZ, 0.0f);
    Mat4 projection = rm->m_projection;
    rm->m_projection = Mat4::identity();
    int before = rm->m_numCommands;
    frame->drawFrame(0.5f, 0, Mat3::identity(), Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 0));
    ASSERT_EQ(rm->m_numCommands - before, 2);
    const DrawCommand& own = rm->m_commands[size_t(before)];
    const DrawCommand& nested = rm->m_commands[size_t(before + 1)];
    EXPECT_EQ(own.m_vbo, frame->m_chains[0]->m_blocks[0]->m_vbo.get());
    EXPECT_FLOAT_EQ(own.m_matrix.m[14], 0.5f);
    EXPECT_EQ(nested.m_vbo, spriteAt(swf.get(), 10)->m_chains[0]->m_blocks[0]->m_vbo.get());
    EXPECT_FLOAT_EQ(nested.m_matrix.m[14], 0.5f + nestedZ);

    // A sprite that places itself is drawn once and hit-tested once; a point between its squares
    // misses.
    SwfSprite* self = spriteAt(swf.get(), 40);
    self->ensureRenderData();
    before = rm->m_numCommands;
    self->drawFrame(0, 0, Mat3::identity(), Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 0));
    EXPECT_EQ(rm->m_numCommands - before, 1);
    EXPECT_TRUE(self->containsPoint(Vec2(50, 50)));
    EXPECT_FALSE(self->containsPoint(Vec2(150, 50)));

    // A sprite without frames draws nothing.
    SwfSprite empty;
    empty.ensureRenderData();
    before = rm->m_numCommands;
    empty.drawFrame(0, 0, Mat3::identity(), Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 0));
    EXPECT_EQ(rm->m_numCommands, before);
    rm->m_projection = projection;
    rm->flush();

    // Every build that bakes a failed shape says so.
    SwfSprite* broken = spriteAt(swf.get(), 30);
    broken->m_name = "/t/broken";
    LogRecorder log("swfLoad");
    broken->ensureRenderData();
    broken->releaseRenderData();
    broken->ensureRenderData();
    EXPECT_EQ(log.texts(), (std::vector<std::string>(2, "Sprite /t/broken has a failure shape in it")));
}
