#include "render/CoSpriteRender.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/TemplDir.h"
#include "render/CoSpriteSource.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"

#include "SpriteTestData.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 40 x 20 image registered at its centre, opaque but for its four right-most columns, and
// objects showing it at (100, 50).
class SpriteRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setTextureUploads(false); }

    void SetUp() override
    {
        SpriteFileData d;
        d.image = data.frame(40, 20, Rgba{0, 255, 0, 255}, 20, 10, [](int x, int) { return x < 36; });
        tree.putSprite("/hit/panel.png", d);
        const char* at = "<placement><transform><translate>100, 50</translate></transform></placement>";
        tree.putObjects("lvl/objects.xml", std::string("<gos>") +
            "<go name=\"plain\">" + at + "<renderLayer /><spriteSource><sprite>/hit/panel.png</sprite></spriteSource><spriteRender /></go>"
            "<go name=\"scaled\">" + at + "<renderLayer /><spriteSource><sprite>/hit/panel.png</sprite></spriteSource>"
            "<spriteRender><scale>2</scale></spriteRender></go>"
            "<go name=\"both\">" + at + "<renderLayer /><spriteSource><sprite>/hit/panel.png</sprite></spriteSource>"
            "<spriteRender><scale>2</scale><scaleV>3, 1</scaleV></spriteRender></go>"
            "<go name=\"shaped\">" + at + "<renderLayer /><spriteSource><sprite>/hit/panel.png</sprite></spriteSource>"
            "<spriteRender><useShape>true</useShape></spriteRender></go>"
            "<go name=\"circled\">" + at + "<renderLayer /><spriteSource><sprite>/hit/panel.png</sprite></spriteSource>"
            "<shapeSource><shape><circle><center>0, 0</center><radius>30</radius></circle></shape></shapeSource>"
            "<spriteRender><useShape>true</useShape></spriteRender></go>"
            "<go name=\"front\">" + at + "<renderLayer><layer>1</layer></renderLayer>"
            "<spriteSource><sprite>/hit/panel.png</sprite></spriteSource><spriteRender /><button /></go>"
            "<go name=\"nothing\">" + at + "<renderLayer /><spriteSource /><spriteRender /></go>"
            "</gos>");
        StrongPtr<TemplDir> root(new TemplDir);
        root->open("/objects/");
        env = new Env(root);
    }

    // A level ends by killing its objects.
    void TearDown() override
    {
        if (env)
            env->killAll();
    }

    CoSpriteRender* render(const char* name)
    {
        GameObject* go = env->findGo(std::string("/lvl/") + name);
        return go ? go->getComponentOrWarn<CoSpriteRender>() : nullptr;
    }

    SpriteTestData data;
    RenderTestTree tree;
    StrongPtr<Env> env;
};

TEST_F(SpriteRenderTest, ScaleAndScaleV)
{
    ErrorCapture errors; // "button" is no component class: reported when the template is read
    EXPECT_EQ(render("plain")->m_scale, Vec2(1, 1));
    EXPECT_EQ(render("scaled")->m_scale, Vec2(2, 2));
    EXPECT_EQ(render("both")->m_scale, Vec2(3, 1));
}

TEST_F(SpriteRenderTest, BoundsFollowTheImageTheScaleAndThePlacement)
{
    ErrorCapture errors;
    CoSpriteRender* plain = render("plain");
    EXPECT_EQ(plain->m_renderable.m_bounds, Rect(80, 40, 120, 60));
    EXPECT_TRUE(plain->m_renderable.m_hasBounds);
    EXPECT_EQ(render("scaled")->m_renderable.m_bounds, Rect(60, 30, 140, 70));
    // A shape-sized sprite takes its shape's box; without a shape, that of an empty shape.
    EXPECT_EQ(render("circled")->m_renderable.m_bounds, Rect(70, 20, 130, 80));
    EXPECT_EQ(render("shaped")->m_renderable.m_bounds, Rect(90, 40, 110, 60));
    // No image: no bounds (filed where every query finds it).
    EXPECT_FALSE(render("nothing")->m_renderable.m_hasBounds);

    // A moved placement moves the bounds and queues a refile.
    WoGraphical* world = env->getWoGraphical("default");
    Mat3 m = makeRotation(float(M_PI / 2));
    m.setTranslation(Vec2(0, 0));
    plain->m_placement->setTransform(m);
    Rect b = plain->m_renderable.m_bounds;
    EXPECT_NEAR(b.x0, -10, 1e-4);
    EXPECT_NEAR(b.y0, -20, 1e-4);
    EXPECT_NEAR(b.x1, 10, 1e-4);
    EXPECT_NEAR(b.y1, 20, 1e-4);
    ASSERT_EQ(world->m_pendingRenderables.size(), 1u);
    EXPECT_EQ(world->m_pendingRenderables[0].renderable, &plain->m_renderable);
}

TEST_F(SpriteRenderTest, HitsFollowTheAlphaMask)
{
    ErrorCapture errors;
    CoSpriteRender* plain = render("plain");
    const struct {
        Vec2 p;
        bool hit;
    } cases[] = {
        {Vec2(80, 40), true},      // texel (0, 0): the left and top edges hit
        {Vec2(109.9f, 59.9f), true},
        {Vec2(120, 50), false},    // texel x 40: the right edge misses
        {Vec2(100, 60), false},    // texel y 20: the bottom edge misses
        {Vec2(117, 50), false},    // a transparent texel
        {Vec2(100, 25), false},
        {Vec2(1e30f, 50), false},
        {Vec2(NAN, 50), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plain->containsPoint(c.p), c.hit) << c.p;

    // Scaled by 2 the image covers twice the area.
    EXPECT_TRUE(render("scaled")->containsPoint(Vec2(62, 32)));
    // A scale of 0 leaves nothing to hit.
    plain->m_scale = Vec2(0, 1);
    EXPECT_FALSE(plain->containsPoint(Vec2(100, 50)));
    EXPECT_FALSE(plain->containsPoint(Vec2(80, 40)));
    // No image, no hit.
    EXPECT_FALSE(render("nothing")->containsPoint(Vec2(100, 50)));

    // Over a shape the texture repeats, and only points inside the shape hit.
    CoSpriteRender* circled = render("circled");
    const struct {
        Vec2 p;
        bool hit;
    } shaped[] = {
        {Vec2(125, 50), true},   // texel 45 wraps to 5
        {Vec2(117, 50), false},  // texel 37: transparent
        {Vec2(100, 25), false},  // texel y -15 stays -15 (the remainder keeps its sign)
        {Vec2(135, 50), false},  // beyond the circle
        {Vec2(129, 30), false},
    };
    for (const auto& c : shaped)
        EXPECT_EQ(circled->containsPoint(c.p), c.hit) << c.p;
    EXPECT_FALSE(render("shaped")->containsPoint(Vec2(100, 50))); // no shape to be inside
}

TEST_F(SpriteRenderTest, PickReturnsTheObjectDrawnLastUnderThePoint)
{
    ErrorCapture errors;
    GameObject* plain = render("plain")->m_owner;
    GameObject* front = render("front")->m_owner;
    WoGraphical* world = env->getWoGraphical("default");
    EXPECT_EQ(world->pick("spriteRender", Vec2(100, 50)), front);
    // Where the front one is transparent... both are: move the front one right by 4.
    Mat3 m = makeTranslation(Vec2(104, 50));
    front->getPlacement()->setTransform(m);
    EXPECT_EQ(world->pick("spriteRender", Vec2(117, 50)), front); // front texel 33, plain texel 37
    EXPECT_EQ(world->pick("spriteRender", Vec2(82, 50)), plain);  // left of the front image
    EXPECT_EQ(world->pick("placement", Vec2(82, 50)), plain);
    EXPECT_EQ(world->pick("noSuchComponent", Vec2(100, 50)), nullptr);
    EXPECT_EQ(world->pick("spriteRender", Vec2(500, 500)), nullptr);
}

} // namespace

namespace {

// An object subscribes to its own placement; neither killing it nor releasing its environment
// unkilled may leave it alive through that subscription.
TEST_F(SpriteRenderTest, NoSpriteObjectOutlivesItsLevel)
{
    StrongPtr<GameObject> killed(render("plain")->m_owner);
    StrongPtr<GameObject> released(render("front")->m_owner);
    killed->kill();
    env = nullptr;
    EXPECT_EQ(killed->refCount(), 1);
    EXPECT_EQ(released->refCount(), 1);
}

} // namespace
