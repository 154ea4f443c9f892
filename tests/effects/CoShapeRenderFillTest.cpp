/*
 * Tests that the shape fill component turns the polygons of its shape source into an unshared
 * triangle list, in the fill's colour on the white texture and at the object's placement. Each
 * test loads one object built by fillGo into a fresh environment and finds its fill with fill().
 * drawn() then runs that fill's draw alone through drawnVertices, which returns the vertices in
 * world coordinates. The render manager's commands are left in place, so each test reads them and
 * then flushes.
 */
#include "EffectTestSupport.h"

#include "core/CoPlacement.h"
#include "effects/CoShapeRenderFill.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "support/ErrorCapture.h"

namespace {

// A 10 by 10 square from the origin; the expected list fans it from its first corner as (0,1,2)
// and (0,2,3).
const char* kSquare = "<convexPoly><vertices><entry>0, 0</entry><entry>10, 0</entry><entry>10, 10</entry>"
                      "<entry>0, 10</entry></vertices></convexPoly>";
// A right triangle with legs of 4, which is one triangle of three vertices.
const char* kTriangle = "<convexPoly><vertices><entry>0, 0</entry><entry>4, 0</entry><entry>0, 4</entry>"
                        "</vertices></convexPoly>";

// The shape element is left out when shape is empty, which gives a shape source with no shape; the
// default colour is white at half alpha.
std::string fillGo(const std::string& name, const std::string& shape, const std::string& color = "1, 1, 1, 0.5",
                   const std::string& at = "0, 0")
{
    return "<go name=\"" + name + "\"><placement><transform><translate>" + at +
           "</translate></transform></placement><renderLayer /><shapeSource>" +
           (shape.empty() ? std::string() : "<shape>" + shape + "</shape>") +
           "</shapeSource><shapeRenderFill><color>" + color + "</color></shapeRenderFill></go>";
}

class ShapeFillTest : public EffectTest {
protected:
    CoShapeRenderFill* fill(const std::string& name)
    {
        GameObject* g = go(name);
        // Null when no object of that name was loaded.
        return g ? g->getComponentOrWarn<CoShapeRenderFill>() : nullptr;
    }
    static std::vector<MainVertex> drawn(CoShapeRenderFill* f)
    {
        return drawnVertices(f->m_renderable, [f] { f->draw(); });
    }
};

TEST_F(ShapeFillTest, PolygonPiecesBecomeATriangleList)
{
    // The pieces come out in entry order, triangle first: 3 + 6 = 9 vertices.
    const std::string multi = std::string("<multi><entry>") + kTriangle + "</entry><entry>" + kSquare + "</entry></multi>";
    const struct {
        std::string shape;
        std::vector<Vec2> corners;
    } cases[] = {
        {kSquare, {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 0), Vec2(10, 10), Vec2(0, 10)}},
        {multi, {Vec2(0, 0), Vec2(4, 0), Vec2(0, 4), Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 0), Vec2(10, 10),
                 Vec2(0, 10)}},
        // Shapes without polygons: nothing.
        {"<circle><center>0, 0</center><radius>5</radius></circle>", {}},
        {"", {}},
    };
    // Each case loads its own environment and calls TearDown at its end, so the next case starts
    // with no objects from this one.
    for (const auto& c : cases) {
        ErrorCapture errors;
        objects(fillGo("f", c.shape));
        std::vector<MainVertex> out = drawn(fill("f"));
        RenderManager* rm = renderManager();
        ASSERT_EQ(out.size(), c.corners.size()) << c.shape;
        // The index counts of all commands must add up to the vertex count, so every vertex is
        // indexed exactly once and none is shared.
        int indices = 0;
        for (int i = 0; i < rm->m_numCommands; ++i)
            indices += rm->m_commands[size_t(i)].m_count;
        EXPECT_EQ(indices, int(c.corners.size())) << c.shape;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].x, c.corners[i].m[0], 1e-4) << c.shape << " vertex " << i;
            EXPECT_NEAR(out[i].y, c.corners[i].m[1], 1e-4) << c.shape << " vertex " << i;
            EXPECT_EQ(out[i].u, 0.0f);
            // The indices run 0, 1, 2, … in step with the vertices.
            EXPECT_EQ(indicesOf(rm->m_commands[0])[i], uint16_t(i));
        }
        rm->flush();
        TearDown();
    }
}

TEST_F(ShapeFillTest, TheColourIsNotPremultipliedAndTheFillFollowsThePlacement)
{
    objects(fillGo("f", kSquare, "1, 1, 1, 0.5", "100, 200"));
    CoShapeRenderFill* f = fill("f");
    std::vector<MainVertex> out = drawn(f);
    ASSERT_EQ(out.size(), 6u);
    // Half alpha gives 0.5 × 255 = 127.5, stored as 127, while red, green and blue stay at 255
    // rather than being scaled by alpha.
    const uint8_t bytes[4] = {255, 255, 255, 127};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out[0].colorScale[k], bytes[k]);
        EXPECT_EQ(out[0].colorAdd[k], 0);
    }
    EXPECT_EQ(renderManager()->m_commands[0].m_texture, renderManager()->m_whiteTexture);
    // Vertex 1 is the square's corner (10, 0) moved by the translation (100, 200).
    EXPECT_NEAR(out[1].x, 110, 1e-4);
    EXPECT_NEAR(out[1].y, 200, 1e-4);
    // The placement is read at draw time, so after this move the same corner lands at (10 − 50, 0)
    // = (−40, 0).
    f->m_placement->setTransform(makeTranslation(Vec2(-50, 0)));
    out = drawn(f);
    EXPECT_NEAR(out[1].x, -40, 1e-4);
    EXPECT_NEAR(out[1].y, 0, 1e-4);
    renderManager()->flush();
}

TEST_F(ShapeFillTest, AFillTooLargeForOneBatchIsSkipped)
{
    objects(fillGo("f", kSquare));
    CoShapeRenderFill* f = fill("f");
    // A convex polygon of 40,000 vertices needs 119,994 fan vertices.
    auto* big = static_cast<ShapeConvexPoly*>(f->m_shapeSource->shape());
    // Indices are 16-bit, so 119,994 vertices cannot all be indexed within one batch.
    std::vector<Vec2> ring;
    for (int i = 0; i < 40000; ++i) {
        // Points on a circle of radius 100, at angles of 2π·i/40000.
        const float a = float(i) * 6.2831853f / 40000;
        ring.push_back(Vec2(std::cos(a) * 100, std::sin(a) * 100));
    }
    big->assignVertices(ring);
    // Nothing is appended and no command is opened for the oversized fill.
    EXPECT_TRUE(drawn(f).empty());
    EXPECT_EQ(renderManager()->m_numCommands, 0);
}

} // namespace
