// The battle levels' scenery over the game's own data: every level of the level list shows one
// scenery set whose layers all have their art and draw behind everything else of the level, and
// every set covers every view the battle camera can show, its ground standing where the level's
// ground body is.
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "flow/CoCamera.h"
#include "flow/CoLevelInfo.h"
#include "physical/CoShapeSource.h"
#include "physical/Shape.h"
#include "render/Renderable.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"
#include "swf/CoSwfSource.h"

#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {
const char* const kSetDir = "/templs/level/scenery";

// The scenery sets: the templates of the scenery folder.
std::vector<GoTempl*> sceneryTemplates()
{
    std::vector<GoTempl*> out;
    TemplDir* dir = g_currentEnv->findTemplDir(kSetDir);
    if (!dir)
        return out;
    dir->load();
    for (auto& [name, templ] : dir->templs())
        if (!name.empty())
            out.push_back(templ.get());
    return out;
}

bool isSet(GoTempl* t, const std::vector<GoTempl*>& sets)
{
    return std::count(sets.begin(), sets.end(), t) > 0;
}

// The level's objects made from a scenery set.
std::set<GameObject*> sceneryObjects(const std::vector<GoTempl*>& sets)
{
    std::set<GameObject*> out;
    for (const auto& [name, go] : g_currentEnv->getEnvDir("/activeLevel")->m_gosByName) {
        GoTempl* templ = go && !go->isDestroyed() ? go->templ() : nullptr;
        if (!templ)
            continue;
        std::vector<GoTempl*> chain{templ};
        templ->collectParents(chain);
        for (GoTempl* t : chain)
            if (isSet(t, sets))
                out.insert(go.get());
    }
    return out;
}

GameObject* topOf(GameObject* go)
{
    while (go && go->m_parent)
        go = go->m_parent;
    return go;
}

struct Layer {
    std::string name;
    CoPlacement* placement;
    CoSwfRender* render;
    SwfSprite* sprite;
};

// The layers of a set, back to front as its children stand.
std::vector<Layer> layersOf(GameObject* set)
{
    std::vector<Layer> out;
    for (const StrongPtr<GameObject>& child : set->m_children) {
        auto* source = componentOf<CoSwfSource>(child.get());
        out.push_back({child->templName(), child->getPlacement(), componentOf<CoSwfRender>(child.get()),
                       source ? source->m_sprite.get() : nullptr});
    }
    return out;
}

// Whether the layer's art covers a point of the level, seen with the camera where it is now.
bool covers(const Layer& layer, const Vec2& p)
{
    const Mat3 drawn = layer.placement->parallaxedTransform() *
                       makeScale(layer.render->m_scaleV.m[0], layer.render->m_scaleV.m[1]);
    return layer.sprite->containsPoint(transformPoint(drawn.inverse(), p));
}

Rect boxOf(GameObject* go)
{
    auto* source = go ? componentOf<CoShapeSource>(go) : nullptr;
    if (!source || !source->shape() || !go->getPlacement())
        return Rect();
    return source->shape()->bounds(go->getPlacement()->parallaxedTransform());
}

// The frontmost layer, the ground (it has no parallax), as the ships see it: just below the top of
// the level's ground body, wherever it rises, it is art all across the level; a little above it
// only tufts; well above it nothing, except on the highest ground, beyond the banks, where no ship
// stands and the land's own things (trees, ice, stones) stand on it.
void expectGroundOnBody(const Layer& ground, GameObject* body)
{
    const float highest = boxOf(body).y0;
    int below = 0, tufts = 0, above = 0, samples = 0, lower = 0;
    float aboveAt = 0;
    for (float x = CoCamera::kLeft; x <= CoCamera::kRight; x += 37, ++samples) {
        const float top = groundTopAt(x);
        ASSERT_FALSE(std::isnan(top)) << "no ground under x = " << x;
        below += covers(ground, Vec2(x, top + 2));
        tufts += covers(ground, Vec2(x, top - 7.5f));
        if (top > highest + 1) {
            ++lower;
            if (covers(ground, Vec2(x, top - 50)) && !above++)
                aboveAt = x;
        }
    }
    EXPECT_EQ(below, samples) << ground.name << " leaves the ground body's top bare";
    EXPECT_LT(tufts, samples / 2) << ground.name << " stands above the ground body";
    EXPECT_GT(lower, samples / 10) << "the ground is all at one height";
    EXPECT_EQ(above, 0) << ground.name << " reaches well above the ground body, first at x = " << aboveAt;
}
} // namespace

class ShippedSceneryTest : public ShippedGameTest {};

// Each level shows exactly one scenery set, each of whose layers has its art and a renderer; every
// one of those renderers draws before every other renderer of the level's world, so nothing of the
// scenery covers a ship, a piece or an effect; and the set's ground lies on the level's ground body.
TEST_F(ShippedSceneryTest, EveryLevelShowsOneSceneryBehindEverythingElseOnItsGround)
{
    const int count = int(CoLevelInfo::levels(g_currentEnv.get()).size());
    ASSERT_GT(count, 0);
    for (int index = 0; index < count; ++index) {
        SCOPED_TRACE("level " + std::to_string(index));
        ASSERT_NE(enterLevel(index), nullptr);
        // Each level runs in an environment of its own, with its own templates.
        const std::vector<GoTempl*> sets = sceneryTemplates();
        ASSERT_FALSE(sets.empty());
        std::vector<Renderable*> all;
        g_currentEnv->getWoGraphical("default")->collectAll(all, false);
        const std::set<GameObject*> shown = sceneryObjects(sets);
        ASSERT_EQ(shown.size(), 1u) << "scenery sets in the level";
        GameObject* set = *shown.begin();
        std::vector<Renderable*> scenery, others;
        for (Renderable* r : all)
            if (!r->isDead())
                (topOf(r->m_owner) == set ? scenery : others).push_back(r);
        const std::vector<Layer> layers = layersOf(set);
        EXPECT_GE(layers.size(), 2u);
        for (const Layer& layer : layers) {
            EXPECT_NE(layer.sprite, nullptr) << layer.name << " has no art";
            EXPECT_NE(layer.render, nullptr) << layer.name << " is not drawn";
        }
        EXPECT_EQ(scenery.size(), layers.size());
        EXPECT_FALSE(others.empty());
        for (Renderable* s : scenery)
            for (Renderable* o : others)
                EXPECT_TRUE(renderOrderLess(s, o))
                    << s->m_owner->templName() << " draws over " << o->m_owner->templName();
        GameObject* ground = g_currentEnv->findGo("/activeLevel/ground");
        ASSERT_NE(ground, nullptr);
        if (!layers.empty() && layers.back().sprite && layers.back().render)
            expectGroundOnBody(layers.back(), ground);
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// Every scenery set, put in a level, leaves no gap in any view the battle camera can show, at its
// widest, middle and close framings, at each end of the level and at its top and floor: each
// layer's art spans what its parallax plane lets the camera see of it.
TEST_F(ShippedSceneryTest, EverySceneryCoversEveryViewOfTheBattleCamera)
{
    ASSERT_NE(enterLevel(0), nullptr);
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
    const Vec2 keptCenter = world->m_center;
    const float keptZoom = world->m_zoom;

    for (GoTempl* templ : sceneryTemplates()) {
        SCOPED_TRACE(templ->fullName());
        StrongPtr<GameObject> set = templ->instantiate(g_currentEnv->getEnvDir("/activeLevel"), true);
        ASSERT_TRUE(set);
        const std::vector<Layer> layers = layersOf(set.get());
        ASSERT_FALSE(layers.empty());
        for (const Layer& layer : layers)
            ASSERT_TRUE(layer.sprite && layer.render && layer.placement) << layer.name;

        // The widest view is as high as the camera allows; 0.01 asks for wider and is held there.
        for (float zoom : {0.01f, 0.35f, 1.0f, 2.5f})
            for (const Vec2& toward : {Vec2(-1e6f, -1e6f), Vec2(1e6f, -1e6f), Vec2(-1e6f, 1e6f), Vec2(1e6f, 1e6f),
                                       Vec2(0, -400)}) {
                Vec2 centre = toward;
                float z = zoom;
                CoCamera::clampView(centre, z, world->viewSize());
                world->m_center = centre;
                world->m_zoom = z;
                const Rect view = CoCamera::viewRect(centre, world->viewSize(), z);
                std::vector<std::string> gaps;
                constexpr int kSteps = 24;
                for (int i = 0; i <= kSteps; ++i)
                    for (int j = 0; j <= kSteps; ++j) {
                        const Vec2 p(view.x0 + view.width() * i / kSteps, view.y0 + view.height() * j / kSteps);
                        bool covered = false;
                        for (const Layer& layer : layers)
                            covered = covered || covers(layer, p);
                        if (!covered && gaps.size() < 5)
                            gaps.push_back(std::to_string(int(p.m[0])) + ", " + std::to_string(int(p.m[1])));
                    }
                std::string list;
                for (const std::string& g : gaps)
                    list += " (" + g + ")";
                EXPECT_TRUE(gaps.empty()) << "zoom " << z << " centre " << centre.m[0] << ", " << centre.m[1]
                                          << ": nothing drawn at" << list;
            }

        set->kill();
    }
    world->m_center = keptCenter;
    world->m_zoom = keptZoom;
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}
