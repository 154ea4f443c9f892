/*
 * Tests that the tile line component draws one textured quad between its two ends. The widths come
 * from the sprite or from properties, the end colours are premultiplied into bytes, ends can be
 * tied to other objects, and lines of one texture share a draw command. Each case loads lineGo
 * into a fresh environment and captures the vertices of line(…)->draw() through drawnVertices in
 * world coordinates. The commands are left in the render manager to be checked and flushed.
 */
#include "EffectTestSupport.h"

#include "core/CoPlacement.h"
#include "effects/CoTileLineBetween.h"
#include "support/ErrorCapture.h"

namespace {

// A line of the 8 x 8 dot, with these tile-line properties.
std::string lineGo(const std::string& name, const std::string& props)
{
    // All lines use the 8 by 8 dot, so with the sprite width the line is 8 across.
    return "<go name=\"" + name + "\"><placement /><renderLayer /><spriteSource><sprite>/fx/dot.png</sprite>"
           "</spriteSource><tileLineBetween>" + props + "</tileLineBetween></go>";
}

class TileLineTest : public EffectTest {
protected:
    CoTileLineBetween* line(const std::string& name)
    {
        GameObject* g = go(name);
        return g ? g->getComponentOrWarn<CoTileLineBetween>() : nullptr;
    }
    static std::vector<MainVertex> drawn(CoTileLineBetween* l)
    {
        return drawnVertices(l->m_renderable, [l] { l->draw(); });
    }
};

TEST_F(TileLineTest, CornersFollowTheEndsTheWidthsAndTheSprite)
{
    // The corners run p0 − s, p1 − s, p1 + s, p0 + s, where s is (−dy, dx) of the line's direction
    // times half that end's width. Along +x with the sprite's 8, that gives y = ±4; with
    // useSpriteWidth false and no widths, it gives ±0.5.
    const struct {
        const char* props;
        Vec2 corners[4];
    } cases[] = {
        {"<p1>100, 0</p1>", {Vec2(0, -4), Vec2(100, -4), Vec2(100, 4), Vec2(0, 4)}},
        {"<p1>100, 0</p1><useSpriteWidth>false</useSpriteWidth>",
         {Vec2(0, -0.5f), Vec2(100, -0.5f), Vec2(100, 0.5f), Vec2(0, 0.5f)}},
        {"<p1>100, 0</p1><useSpriteWidth>false</useSpriteWidth><width0>10</width0><width1>0</width1>",
         {Vec2(0, -5), Vec2(100, 0), Vec2(100, 0), Vec2(0, 5)}},
        // Upward on screen: the side vector turns with the line.
        {"<p0>10, 100</p0><p1>10, 0</p1><useSpriteWidth>false</useSpriteWidth><width0>2</width0><width1>2</width1>",
         {Vec2(9, 100), Vec2(9, 0), Vec2(11, 0), Vec2(11, 100)}},
        // Ends at one point: the quad is still appended, all of it on the point.
        {"<p0>7, 7</p0><p1>7, 7</p1>", {Vec2(7, 7), Vec2(7, 7), Vec2(7, 7), Vec2(7, 7)}},
    };
    // u runs from 0 at p0 to 1 at p1, and v runs from 0 on the minus side to 1 on the plus side.
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (const auto& c : cases) {
        objects(lineGo("l", c.props));
        std::vector<MainVertex> out = drawn(line("l"));
        ASSERT_EQ(out.size(), 4u) << c.props;
        ASSERT_EQ(renderManager()->m_numCommands, 1);
        // Two triangles over the quad, sharing the diagonal from corner 0 to corner 2.
        EXPECT_EQ(indicesOf(renderManager()->m_commands[0]), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(out[size_t(j)].x, c.corners[j].m[0], 1e-4) << c.props << " corner " << j;
            EXPECT_NEAR(out[size_t(j)].y, c.corners[j].m[1], 1e-4) << c.props << " corner " << j;
            EXPECT_EQ(out[size_t(j)].u, u[j]);
            EXPECT_EQ(out[size_t(j)].v, v[j]);
        }
        renderManager()->flush();
        // Clears this case's objects so the next case's "l" is found in its own folder.
        TearDown();
    }
}

TEST_F(TileLineTest, EndColoursArePremultipliedBytes)
{
    objects(lineGo("l", "<p1>100, 0</p1><color0>1, 0, 0, 0.5</color0><color1>0, 1, 2, 1</color1>"));
    std::vector<MainVertex> out = drawn(line("l"));
    ASSERT_EQ(out.size(), 4u);
    // Corners 0 and 3 sit at p0 and take color0, whose red of 1 at alpha 0.5 gives 0.5 × 255 =
    // 127.5, stored as 127. Corners 1 and 2 take color1.
    const uint8_t at0[4] = {127, 0, 0, 127}, at1[4] = {0, 255, 254, 255};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out[size_t(j)].colorScale[k], (j == 0 || j == 3 ? at0 : at1)[k]) << "corner " << j;
            EXPECT_EQ(out[size_t(j)].colorAdd[k], 0);
        }
    renderManager()->flush();
}

TEST_F(TileLineTest, TiedEndsFollowTheirObjects)
{
    // go0 names object "a", so p0 is taken from a's position (300, 40).
    objects("<go name=\"a\"><placement><transform><translate>300, 40</translate></transform></placement></go>" +
            lineGo("l", "<go0>a</go0><p1>0, 0</p1>"));
    CoTileLineBetween* l = line("l");
    ASSERT_NE(l->m_go0.get(), nullptr);
    l->m_p0 = Vec2(-5, -5); // another component's write does not last
    drawn(l);
    // Drawing puts p0 back to the tied object's position.
    EXPECT_EQ(l->m_p0, Vec2(300, 40));
    go("a")->getPlacement()->setTransform(makeTranslation(Vec2(310, 50)));
    // With go1 tied to the same moved object, both ends take its new position.
    l->setGo1(go("a"));
    drawn(l);
    EXPECT_EQ(l->m_p0, Vec2(310, 50));
    EXPECT_EQ(l->m_p1, Vec2(310, 50));
    renderManager()->flush();
}

TEST_F(TileLineTest, LinesOfOneTextureShareACommand)
{
    objects(lineGo("a", "<p1>100, 0</p1>") + lineGo("b", "<p0>0, 50</p0><p1>100, 50</p1>"));
    CoTileLineBetween *a = line("a"), *b = line("b");
    // Both lines' draws run in one callback, so their quads can land in the same batch.
    std::vector<MainVertex> out = drawnVertices(a->m_renderable, [a, b] {
        a->draw();
        b->draw();
    });
    EXPECT_EQ(out.size(), 8u);
    RenderManager* rm = renderManager();
    ASSERT_EQ(rm->m_numCommands, 1);
    // One command holding both quads' 6 + 6 indices, multisampled and not additive.
    EXPECT_EQ(rm->m_commands[0].m_count, 12);
    EXPECT_TRUE(rm->m_commands[0].m_multisample);
    EXPECT_FALSE(rm->m_commands[0].m_additive);
    rm->flush();
}

TEST_F(TileLineTest, WithoutAnImageNothingIsAppended)
{
    ErrorCapture errors;
    // The sprite source has no sprite; with no properties both ends stay at the origin.
    objects("<go name=\"l\"><placement /><renderLayer /><spriteSource /><tileLineBetween /></go>");
    CoTileLineBetween* l = line("l");
    EXPECT_EQ(l->m_p0, Vec2(0, 0));
    EXPECT_EQ(l->m_p1, Vec2(0, 0));
    // No image means no vertices and no command.
    EXPECT_TRUE(drawn(l).empty());
    EXPECT_EQ(renderManager()->m_numCommands, 0);
}

} // namespace
