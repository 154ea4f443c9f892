/*
 * Covers the graphical world's camera mapping, parallax-shifted queries, depth allocation,
 * layer-ordered rendering, refiling of moved renderables, and the release of objects when the
 * world goes away. Each test gets a fresh Env and the "default" world. Renderables are filed
 * through add(), whose draw callback appends to drawn, so the tests can compare draw order. SetUp
 * can be called again inside a test to start from an empty world. It resets the depth counter, so
 * depths start from zero each time.
 */
#include "render/WoGraphical.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/TemplDir.h"
#include "render/CoRenderLayer.h"
#include "render/RenderManager.h"
#include "render/RenderTree.h"
#include "render/Renderable.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A render component reduced to its renderable.
class ProbeRender : public Component {
public:
    // The world files the address of this member, so it stays valid only while the probe component
    // lives.
    Renderable m_r;
};

class WoGraphicalTest : public ::testing::Test {
protected:
    // The render manager is created once for the whole suite; tests check that its matrix stack is
    // back to one entry after a render.
    static void SetUpTestSuite() { RenderManager::create(); }
    void SetUp() override
    {
        env = new Env(StrongPtr<TemplDir>(new TemplDir()));
        world = env->getWoGraphical("default");
        // The first allocDepth after this returns 0, which is what the depth expectations assume.
        resetDepthCounter();
    }

    // An object with a placement, a layer of the value and a renderable at the bounds, filed.
    Renderable* add(const Rect& bounds, float layer = 0, float parallaxScale = 0, int parallaxAxis = -1,
                    GameObject* parent = nullptr)
    {
        StrongPtr<GameObject> go(new GameObject);
        if (parent) {
            // Both links are set by hand: the child list of the parent and the child's own parent
            // pointer.
            parent->addChild(go.get());
            go->m_parent = parent;
        }
        StrongPtr<CoPlacement> placement(new CoPlacement);
        placement->m_parallaxScale = parallaxScale;
        placement->m_parallaxAxis = parallaxAxis;
        go->addComponent("placement", placement);
        StrongPtr<CoRenderLayer> renderLayer(new CoRenderLayer);
        renderLayer->setLayer(layer);
        go->addComponent("renderLayer", renderLayer);
        renderLayer->start(2);
        StrongPtr<ProbeRender> probe(new ProbeRender);
        go->addComponent("probe", probe);
        Renderable* r = &probe->m_r;
        // The owner is what the world reads the placement and render layer from; an owner without
        // them is reported, as a later test shows.
        r->m_owner = go.get();
        r->setBounds(bounds);
        // Records the renderable in draw order; pointers are compared, so it captures r, not a
        // copy.
        r->m_draw = [this, r] { drawn.push_back(r); };
        world->addRenderable(r);
        // Keeps the objects alive; tests that clear gos then count the references the world alone
        // holds.
        gos.push_back(go);
        return r;
    }

    std::vector<Renderable*> query(const Rect& rect, bool zeroOnly = false)
    {
        std::vector<Renderable*> out;
        // The query appends its results into out; with zeroOnly set, the scale-1 parallax case is
        // expected not to find its renderable.
        world->query(rect, out, zeroOnly);
        return out;
    }

    StrongPtr<Env> env;
    WoGraphical* world = nullptr;
    std::vector<StrongPtr<GameObject>> gos;
    std::vector<Renderable*> drawn;
};

TEST_F(WoGraphicalTest, TheCameraMapsWorldPointsOntoTheDesignArea)
{
    // Visible size is the design size over zoom: at 0.5 the width is 1920/0.5 = 3840, centred on
    // 960, giving -960..2880; at zoom 2 around the origin it is 960 wide, giving -480..480.
    const struct {
        Vec2 center;
        float zoom;
        Rect visible;
    } cases[] = {
        {Vec2(960, 540), 1, Rect(0, 0, 1920, 1080)},
        {Vec2(960, 540), 0.5f, Rect(-960, -540, 2880, 1620)},
        {Vec2(0, 0), 2, Rect(-480, -270, 480, 270)},
    };
    for (const auto& c : cases) {
        world->m_center = c.center;
        world->m_zoom = c.zoom;
        EXPECT_EQ(world->visibleRect(), c.visible) << c.zoom;
        // The corners of the visible rectangle land on the corners of the design area.
        Vec3 tl = world->viewMatrix().transformPoint(Vec3(c.visible.x0, c.visible.y0, 0));
        Vec3 br = world->viewMatrix().transformPoint(Vec3(c.visible.x1, c.visible.y1, 0));
        EXPECT_FLOAT_EQ(tl.x(), 0);
        EXPECT_FLOAT_EQ(tl.y(), 0);
        EXPECT_FLOAT_EQ(br.x(), 1920);
        EXPECT_FLOAT_EQ(br.y(), 1080);
    }
    world->m_center = Vec2(960, 540);
    world->m_zoom = 1;
    // Centred on the design area at zoom 1, the view needs no transform.
    EXPECT_EQ(world->viewMatrix(), Mat4::identity());
    EXPECT_EQ(world->viewSize(), Vec2(1920, 1080));
}

// Scale 0 is not shifted, so it is missed; scale 1 with axis -1 shifts both axes and finds it;
// axis 0 or 1 shifts only one axis and leaves the other 10000 away; zeroOnly excludes the shifted
// plane.
TEST_F(WoGraphicalTest, ParallaxPlanesAreQueriedShiftedByTheCamera)
{
    // Each plane holds one renderable at the origin; the camera looks at (10000, 10000), far from
    // it, so only a plane whose shift brings the origin into view finds it.
    const struct {
        float scale;
        int axis;
        bool zeroOnly;
        bool found;
    } cases[] = {
        {0, -1, false, false}, {1, -1, false, true},  {1, 0, false, false},
        {1, 1, false, false},  {1, -1, true, false},
    };
    world->m_center = Vec2(10000, 10000);
    for (const auto& c : cases) {
        // A fresh world per case, so renderables from earlier cases cannot be counted.
        SetUp();
        world->m_center = Vec2(10000, 10000);
        Renderable* r = add(Rect(-5, -5, 5, 5), 0, c.scale, c.axis);
        std::vector<Renderable*> got = query(world->visibleRect(), c.zeroOnly);
        EXPECT_EQ(std::count(got.begin(), got.end(), r), c.found ? 1 : 0) << c.scale << " " << c.axis;
    }
    // Axis 0 shifts x only: with the camera at (10000, 0) the x-only plane finds it.
    SetUp();
    world->m_center = Vec2(10000, 0);
    Renderable* xOnly = add(Rect(-5, -5, 5, 5), 0, 1, 0);
    EXPECT_EQ(query(world->visibleRect()).size(), 1u);
    EXPECT_EQ(query(world->visibleRect())[0], xOnly);
}

TEST_F(WoGraphicalTest, DepthsAndToSpace)
{
    // Three slots are reserved from 0, so the next allocation starts at 3 × 0.0001.
    EXPECT_EQ(allocDepth(3), 0.0f);
    EXPECT_EQ(allocDepth(1), 3 * 0.0001f);

    world->m_center = Vec2(1000, 500);
    world->m_zoom = 2;
    // Going by the expected values: (1010 − 1000) × 2 + 960 = 980 and (505 − 500) × 2 + 540 = 550.
    Vec2 p = world->toSpace("ui", Vec2(1010, 505));
    EXPECT_FLOAT_EQ(p.x(), 980);
    EXPECT_FLOAT_EQ(p.y(), 550);
}

TEST_F(WoGraphicalTest, RenderOrdersGivesDepthsAndSkipsInactiveObjects)
{
    // Drawn from the lowest layer up: back (−1), wide (0), front (2). The hidden object is
    // inactive and the offscreen one lies outside the view.
    Renderable* front = add(Rect(100, 100, 200, 200), 2);
    Renderable* back = add(Rect(100, 100, 200, 200), -1);
    Renderable* hidden = add(Rect(100, 100, 200, 200), 1);
    Renderable* wide = add(Rect(100, 100, 200, 200), 0);
    wide->m_depthSlots = 3;
    Renderable* offscreen = add(Rect(5000, 5000, 5100, 5100), 0);
    hidden->m_owner->setActive(false);
    hidden->m_depth = -1;

    world->render(false);
    EXPECT_EQ(drawn, (std::vector<Renderable*>{back, wide, front}));
    EXPECT_FLOAT_EQ(back->m_depth, 0);
    // Back takes depth 0. Wide starts at 0.0001 and holds three slots, so front lands at 0.0004.
    EXPECT_FLOAT_EQ(wide->m_depth, 0.0001f);
    EXPECT_FLOAT_EQ(front->m_depth, 0.0004f);
    EXPECT_EQ(hidden->m_depth, -1); // no depth for an inactive object
    (void)offscreen;
    EXPECT_EQ(renderManager()->m_matrixStack.size(), 1u);

    // A moved renderable is refiled before the next render.
    drawn.clear();
    front->setBounds(Rect(5000, 5000, 5100, 5100));
    // The second mark is expected to leave a single queue entry.
    world->markPending(front);
    world->markPending(front);
    EXPECT_EQ(world->m_pendingRenderables.size(), 1u);
    world->render(false);
    // After refiling, front lies outside the visible rectangle and is no longer drawn.
    EXPECT_EQ(drawn, (std::vector<Renderable*>{back, wide}));
    EXPECT_TRUE(world->m_pendingRenderables.empty());
}

TEST_F(WoGraphicalTest, AnEmptyDrawCallbackThrowsAndTheViewIsPopped)
{
    Renderable* r = add(Rect(100, 100, 200, 200));
    r->m_draw = nullptr;
    // Calling an empty std::function throws bad_function_call. The matrix stack is still expected
    // back at one entry afterwards.
    EXPECT_THROW(world->render(false), std::bad_function_call);
    EXPECT_EQ(renderManager()->m_matrixStack.size(), 1u);
}

TEST_F(WoGraphicalTest, AnOwnerWithoutLayerOrPlacementIsReportedAndStillDrawn)
{
    ErrorCapture errors;
    StrongPtr<GameObject> bare(new GameObject);
    StrongPtr<ProbeRender> probe(new ProbeRender);
    bare->addComponent("probe", probe);
    probe->m_r.m_owner = bare.get();
    probe->m_r.m_draw = [this, r = &probe->m_r] { drawn.push_back(r); };
    world->addRenderable(&probe->m_r);
    // Filing an owner that has neither component gives one report for each missing one.
    EXPECT_EQ(errors.count(), 2u);
    EXPECT_TRUE(errors.contains("Requested missing component placement"));
    EXPECT_TRUE(errors.contains("Requested missing component renderLayer"));
    // Even at layer −5 this draws after the layerless renderable.
    Renderable* layered = add(Rect(100, 100, 200, 200), -5);
    world->render(false);
    // Without a layer it draws first.
    EXPECT_EQ(drawn, (std::vector<Renderable*>{&probe->m_r, layered}));
}

TEST_F(WoGraphicalTest, ADestroyedWorldLetsGoOfItsObjects)
{
    Renderable* filed = add(Rect(100, 100, 200, 200));
    Renderable* queued = add(Rect(100, 100, 200, 200));
    queued->setBounds(Rect(300, 300, 400, 400));
    world->markPending(queued);
    StrongPtr<GameObject> a(filed->m_owner), b(queued->m_owner);
    gos.clear();
    // Two references: the local a and the world's tree. For b, the refile queue adds a third.
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_EQ(b->refCount(), 3); // tree and refile queue
    world = nullptr;
    // Dropping the environment destroys the world. Only the local references should remain, and
    // the queued renderable is unlinked.
    env = nullptr;
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
    EXPECT_FALSE(queued->isLinked());
}

TEST_F(WoGraphicalTest, AKilledObjectLeavesAtTheNextQueryEvenWhileQueued)
{
    Renderable* r = add(Rect(100, 100, 200, 200));
    r->setBounds(Rect(150, 150, 250, 250));
    world->markPending(r);
    StrongPtr<GameObject> go(r->m_owner);
    gos.clear();
    // Killed while it is still in the refile queue. The query must drop it and render must not
    // draw it.
    go->kill();
    EXPECT_TRUE(query(world->visibleRect()).empty());
    world->render(false);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(go->refCount(), 1);
}

} // namespace
