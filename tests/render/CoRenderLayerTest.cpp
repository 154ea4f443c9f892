#include "render/CoRenderLayer.h"

#include "render/Renderable.h"
#include "render/WoGraphical.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Objects with render layers, parented in code.
class LayerTest : public ::testing::Test {
protected:
    GameObject* make(GameObject* parent, float value, bool withLayer = true)
    {
        StrongPtr<GameObject> go(new GameObject);
        if (parent) {
            parent->addChild(go.get());
            go->m_parent = parent;
        }
        if (withLayer) {
            StrongPtr<CoRenderLayer> layer(new CoRenderLayer);
            layer->setLayer(value);
            go->addComponent("renderLayer", layer);
        }
        m_gos.push_back(go);
        return go.get();
    }
    static CoRenderLayer* layer(GameObject* go)
    {
        return dynamic_cast<CoRenderLayer*>(go->m_components["renderLayer"].get());
    }
    // Starts the layers in creation order, parents first, as initialisation does.
    void startAll()
    {
        for (auto& go : m_gos)
            if (CoRenderLayer* l = layer(go.get()))
                l->start(2);
    }

    std::vector<StrongPtr<GameObject>> m_gos;
};

TEST_F(LayerTest, ChainsRunFromTheOutermostLayerDownToTheObject)
{
    GameObject* grand = make(nullptr, 1);
    GameObject* plain = make(grand, 0, false); // objects without a layer are passed through
    GameObject* parent = make(plain, 5);
    GameObject* self = make(parent, 0);
    startAll();
    CoRenderLayer* l = layer(self);
    EXPECT_EQ(l->m_chainValues, (std::vector<float>{1, 5, 0}));
    EXPECT_EQ(l->m_chainSerials,
              (std::vector<int>{layer(grand)->m_serial, layer(parent)->m_serial, layer(self)->m_serial}));
    EXPECT_EQ(l->m_layerParent.get(), parent);
}

TEST_F(LayerTest, OrderOfParentsChildrenAndSiblings)
{
    GameObject* root = make(nullptr, 0);
    GameObject* panel = make(root, 3);
    GameObject* behind = make(panel, -1);
    GameObject* level = make(panel, 0);
    GameObject* front = make(panel, 1);
    GameObject* sibA = make(root, 2);
    GameObject* sibB = make(root, 2);
    GameObject* outsider = make(nullptr, 0);
    GameObject* redirected = make(outsider, 0.5f);
    startAll();
    layer(redirected)->setLayerParent(panel); // an explicit parent outside its own tree

    const struct {
        GameObject *a, *b;
        bool before;
    } cases[] = {
        {behind, panel, true},   {panel, behind, false}, {level, panel, false}, {panel, level, true},
        {front, panel, false},   {behind, level, true},  {sibA, sibB, true},    {sibB, sibA, false},
        {sibA, panel, true},     {panel, sibA, false},   {front, sibA, false}, {sibA, front, true},   {redirected, level, false},
        {redirected, front, true}, {redirected, panel, false}, {panel, panel, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layer(c.a)->drawsBefore(*layer(c.b)), c.before)
            << layer(c.a)->m_layer << " before " << layer(c.b)->m_layer;
}

TEST_F(LayerTest, AValueSetAfterStartWaitsForTheChainToBeRebuilt)
{
    GameObject* parent = make(nullptr, 1);
    GameObject* child = make(parent, 0);
    startAll();
    layer(parent)->setLayer(7);
    EXPECT_EQ(layer(child)->m_chainValues, (std::vector<float>{1, 0}));
    EXPECT_EQ(layer(parent)->m_chainValues, (std::vector<float>{1}));
    layer(child)->setLayerParent(parent);
    EXPECT_EQ(layer(child)->m_chainValues, (std::vector<float>{7, 0}));
}

// The world's sort keeps each renderable's key between frames: a rebuilt chain, and a renderable
// moved to another layer, must still sort by what they are now.
TEST_F(LayerTest, TheDrawOrderFollowsRebuiltChainsAndChangedLayers)
{
    GameObject* front = make(nullptr, 5);
    GameObject* back = make(nullptr, 1);
    GameObject* child = make(back, 0);
    GameObject* other = make(nullptr, 3);
    startAll();
    Renderable a, b;
    a.m_owner = child;
    a.m_renderLayer = layer(child);
    b.m_owner = other;
    b.m_renderLayer = layer(other);
    std::vector<Renderable*> list{&b, &a};
    sortInDrawOrder(list);
    EXPECT_EQ(list, (std::vector<Renderable*>{&a, &b})); // 1.0 before 3

    // The child's chain now starts at 5.
    layer(child)->setLayerParent(front);
    sortInDrawOrder(list);
    EXPECT_EQ(list, (std::vector<Renderable*>{&b, &a}));

    // The renderable of the child now draws with the back layer.
    a.m_renderLayer = layer(back);
    sortInDrawOrder(list);
    EXPECT_EQ(list, (std::vector<Renderable*>{&a, &b}));
}

TEST_F(LayerTest, ChainsLongerThanTenAreCutAndReported)
{
    GameObject* go = nullptr;
    for (int i = 0; i < 11; ++i)
        go = make(go, float(i));
    ErrorCapture errors;
    startAll();
    EXPECT_EQ(layer(go)->m_chainValues.size(), 11u);
    EXPECT_EQ(errors.count(), 1u); // only the innermost chain passes ten
    errors.clear();

    // A loop of explicit parents ends too.
    GameObject* a = make(nullptr, 1);
    GameObject* b = make(nullptr, 2);
    layer(a)->start(2);
    layer(b)->start(2);
    layer(a)->setLayerParent(b);
    layer(b)->setLayerParent(a);
    EXPECT_EQ(layer(b)->m_chainValues.size(), 11u);
    EXPECT_EQ(errors.count(), 1u);
}

// The draw order sorts renderables with std::sort: it must be a strict weak order for every mix
// of layers, missing layers, layers not yet started and values that do not compare.
TEST_F(LayerTest, DrawOrderIsAStrictWeakOrder)
{
    std::vector<GameObject*> parents{nullptr};
    std::mt19937 rng(7);
    const float values[] = {-1, 0, 0, 1, 2, NAN, -INFINITY, INFINITY};
    for (int i = 0; i < 60; ++i) {
        GameObject* parent = parents[rng() % parents.size()];
        int kind = int(rng() % 6);
        GameObject* go = make(parent, values[rng() % 8], kind != 0);
        parents.push_back(go);
    }
    startAll();
    make(nullptr, 3); // a layer that never started has no chain

    std::vector<std::unique_ptr<Renderable>> nodes;
    for (auto& go : m_gos) {
        auto r = std::make_unique<Renderable>();
        r->m_owner = go.get();
        r->m_renderLayer = layer(go.get());
        nodes.push_back(std::move(r));
    }
    auto less = [](const Renderable* a, const Renderable* b) { return renderOrderLess(a, b); };
    auto equiv = [&](const Renderable* a, const Renderable* b) { return !less(a, b) && !less(b, a); };
    for (auto& a : nodes) {
        EXPECT_FALSE(less(a.get(), a.get()));
        for (auto& b : nodes) {
            if (less(a.get(), b.get())) {
                EXPECT_FALSE(less(b.get(), a.get()));
            }
            for (auto& c : nodes) {
                if (less(a.get(), b.get()) && less(b.get(), c.get())) {
                    ASSERT_TRUE(less(a.get(), c.get()));
                }
                if (equiv(a.get(), b.get()) && equiv(b.get(), c.get())) {
                    ASSERT_TRUE(equiv(a.get(), c.get()));
                }
            }
        }
    }
    std::vector<Renderable*> sorted;
    for (int k = 0; k < 40; ++k)
        for (auto& n : nodes)
            sorted.push_back(n.get());
    std::shuffle(sorted.begin(), sorted.end(), rng);
    // The world's sort gives the same order as std::sort by the layers, ties included (the tie
    // order decides how sprites batch), with many layers and with a few.
    for (size_t layers : {nodes.size(), size_t(6)}) {
        std::vector<Renderable*> some;
        for (Renderable* r : sorted)
            if (std::find_if(nodes.begin(), nodes.begin() + std::ptrdiff_t(layers),
                             [&](const auto& n) { return n->m_renderLayer == r->m_renderLayer; }) !=
                nodes.begin() + std::ptrdiff_t(layers))
                some.push_back(r);
        std::vector<Renderable*> expected = some;
        std::sort(expected.begin(), expected.end(), renderOrderLess);
        sortInDrawOrder(some);
        EXPECT_EQ(some, expected) << layers;
    }
    std::shuffle(sorted.begin(), sorted.end(), rng);
    std::sort(sorted.begin(), sorted.end(), renderOrderLess);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), renderOrderLess));
    // Those without a chain come first.
    EXPECT_EQ(sorted.front()->m_renderLayer == nullptr || !sorted.front()->m_renderLayer->hasChain(), true);
}

} // namespace
