#include "render/WoGraphical.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "render/CoRenderLayer.h"
#include "render/CoSpriteRender.h"
#include "render/RenderManager.h"
#include "render/RenderTree.h"
#include "render/Renderable.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {
float g_depthCounter = 0;
} // namespace

void resetDepthCounter()
{
    g_depthCounter = 0;
}

float allocDepth(int slots)
{
    float depth = g_depthCounter;
    g_depthCounter += float(slots) * 0.0001f;
    return depth;
}

bool renderOrderLess(const Renderable* a, const Renderable* b)
{
    const CoRenderLayer* la = a->m_renderLayer;
    const CoRenderLayer* lb = b->m_renderLayer;
    if (la == lb)
        return false;
    bool ordered = la && la->hasChain();
    bool otherOrdered = lb && lb->hasChain();
    if (!ordered || !otherOrdered)
        return !ordered && otherOrdered;
    return la->drawsBefore(*lb);
}

namespace {

// A renderable with the outermost entry of its layer chain packed into one integer that orders as
// the entry does (value first, serial second), 0 without a chain: most comparisons of the sort are
// one of two integers, and only renderables whose chains start alike compare their whole chains.
struct OrderKey {
    uint64_t key;
    Renderable* renderable;
};

// The bits of a chain value, in an order that agrees with CoRenderLayer::valueLess: zeros of
// either sign alike, NaN after every number. Never below 0x007fffff (that of -infinity).
uint32_t orderedValueBits(float v)
{
    if (v != v)
        return 0xffffffffu;
    if (v == 0.0f)
        v = 0.0f;
    uint32_t bits = std::bit_cast<uint32_t>(v);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

uint64_t orderKeyOf(const CoRenderLayer* l)
{
    if (!l || !l->hasChain())
        return 0;
    return uint64_t(orderedValueBits(l->m_chainValues[0])) << 32 |
           uint64_t(uint32_t(l->m_chainSerials[0]) ^ 0x80000000u);
}

bool keyLess(const OrderKey& a, const OrderKey& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    // Without a chain they tie; else the chains share their first entry.
    return a.key != 0 && renderOrderLess(a.renderable, b.renderable);
}

} // namespace

void sortInDrawOrder(std::vector<Renderable*>& list)
{
    // Each renderable keeps its key while no chain changed, which spares the sort a look at every
    // layer and its chain every frame.
    const uint64_t epoch = CoRenderLayer::chainEpoch();
    static std::vector<OrderKey> keys;
    keys.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Renderable* r = list[i];
        if (r->m_orderKeyEpoch != epoch || r->m_orderKeyLayer != r->m_renderLayer) {
            r->m_orderKey = orderKeyOf(r->m_renderLayer);
            r->m_orderKeyLayer = r->m_renderLayer;
            r->m_orderKeyEpoch = epoch;
        }
        keys[i] = OrderKey{r->m_orderKey, r};
    }
    std::sort(keys.begin(), keys.end(), keyLess);
    for (size_t i = 0; i < keys.size(); ++i)
        list[i] = keys[i].renderable;
}

WoGraphical::WoGraphical(Env* env) : m_env(env) {}

namespace {
// Every environment's views are render worlds.
const bool s_viewFactoryRegistered = [] {
    setViewFactory([](Env* env, const std::string&) { return StrongPtr<EnvView>(new WoGraphical(env)); });
    return true;
}();
} // namespace

WoGraphical::~WoGraphical()
{
    // The queue's holds go last: a queued renderable's owner may be the last hold on it.
    std::vector<Pending> pending;
    pending.swap(m_pendingRenderables);
    for (Pending& p : pending)
        p.renderable->m_pendingWorld = nullptr;
    m_trees.clear();
}

RenderTree& WoGraphical::renderTree(const ParallaxKey& key)
{
    StrongPtr<RenderTree>& tree = m_trees[key];
    if (!tree)
        tree = new RenderTree(9, 17);
    return *tree;
}

void WoGraphical::addRenderable(Renderable* r)
{
    GameObject* owner = r->m_owner;
    if (!owner)
        return;
    // Without a placement the object is drawn where its placement would put it by default.
    r->m_parallaxScale = 0;
    r->m_parallaxAxis = -1;
    if (CoPlacement* placement = owner->getComponentOrWarn<CoPlacement>("placement")) {
        r->m_parallaxScale = placement->m_parallaxScale;
        r->m_parallaxAxis = placement->m_parallaxAxis;
    }
    r->m_renderLayer = owner->getComponentOrWarn<CoRenderLayer>("renderLayer");
    renderTree(ParallaxKey{r->m_parallaxScale, r->m_parallaxAxis}).add(r);
}

void WoGraphical::removeRenderable(Renderable* r)
{
    forgetPending(r);
    if (r->m_tree)
        r->m_tree->remove(r);
}

void WoGraphical::markPending(Renderable* r)
{
    if (r->m_pending)
        return;
    r->m_pending = true;
    r->m_pendingWorld = this;
    m_pendingRenderables.push_back(Pending{r, StrongPtr<GameObject>(r->m_owner)});
}

void WoGraphical::forgetPending(Renderable* r)
{
    if (r->m_pendingWorld != this)
        return;
    r->m_pendingWorld = nullptr;
    auto it = std::find_if(m_pendingRenderables.begin(), m_pendingRenderables.end(),
                           [r](const Pending& p) { return p.renderable == r; });
    if (it != m_pendingRenderables.end()) {
        StrongPtr<GameObject> owner = std::move(it->owner);
        m_pendingRenderables.erase(it);
    }
}

void WoGraphical::query(const Rect& rect, std::vector<Renderable*>& out, bool zeroParallaxOnly)
{
    for (auto& [key, tree] : m_trees) {
        if (zeroParallaxOnly && key.scale != 0)
            continue;
        Vec2 shift = m_center * key.scale;
        if (key.axis == 0)
            shift.m[1] = 0;
        else if (key.axis > 0)
            shift.m[0] = 0;
        tree->query(Rect(rect.x0 - shift.m[0], rect.y0 - shift.m[1], rect.x1 - shift.m[0], rect.y1 - shift.m[1]), out);
    }
    sortInDrawOrder(out);
}

Mat4 WoGraphical::viewMatrix() const
{
    Mat4 s = Mat4::identity();
    s(0, 0) = m_zoom;
    s(1, 1) = m_zoom;
    Mat4 t = Mat4::identity();
    t(0, 3) = 1920.0f / (2.0f * m_zoom) - m_center.m[0];
    t(1, 3) = 1080.0f / (2.0f * m_zoom) - m_center.m[1];
    return s * t;
}

Rect WoGraphical::visibleRect() const
{
    return Rect(m_center.m[0] - 960.0f / m_zoom, m_center.m[1] - 540.0f / m_zoom, m_center.m[0] + 960.0f / m_zoom,
                m_center.m[1] + 540.0f / m_zoom);
}

void WoGraphical::render(bool zeroParallaxOnly)
{
    // Refile what moved. Take the queue first: refiling may not add to it, but the holds must
    // outlive the loop.
    std::vector<Pending> pending;
    pending.swap(m_pendingRenderables);
    for (Pending& p : pending) {
        Renderable* r = p.renderable;
        r->m_pendingWorld = nullptr;
        if (!r->isDead() && r->m_tree)
            r->m_tree->refile(r);
    }
    pending.clear();

    RenderManager* rm = renderManager();
    rm->pushMatrix(rm->topMatrix() * viewMatrix());
    struct PopView {
        RenderManager* rm;
        ~PopView() { rm->popMatrix(); }
    } popView{rm};

    static std::vector<Renderable*> visible;
    visible.clear();
    query(visibleRect(), visible, zeroParallaxOnly);
    for (Renderable* r : visible)
        if (r->m_owner->isActiveInTree())
            r->m_depth = allocDepth(r->m_depthSlots);
    for (Renderable* r : visible)
        if (r->m_owner->isActiveInTree())
            r->m_draw();
}

GameObject* WoGraphical::pick(const std::string& elementName, const Vec2& point)
{
    static std::vector<Renderable*> hits;
    hits.clear();
    query(Rect(point.m[0], point.m[1], point.m[0], point.m[1]), hits, false);
    GameObject* result = nullptr;
    for (Renderable* r : hits) {
        GameObject* o = r->m_owner;
        if (!o->hasComponent(elementName))
            continue;
        if (auto* sprite = componentOf<CoSpriteRender>(o); sprite && sprite->containsPoint(point))
            result = o;
        for (const PickTest& test : pickTests())
            if (result != o && test(o, point))
                result = o;
    }
    return result;
}

std::vector<WoGraphical::PickTest>& WoGraphical::pickTests()
{
    static std::vector<PickTest> tests;
    return tests;
}

Vec2 WoGraphical::toSpace(const std::string& spaceName, const Vec2& point)
{
    WoGraphical* other = m_env ? m_env->getWoGraphical(spaceName) : this;
    Vec2 out;
    for (int i = 0; i < 2; ++i)
        out.m[i] = ((point.m[i] - m_center.m[i]) * m_zoom) / other->m_zoom + other->m_center.m[i];
    return out;
}

void WoGraphical::collectAll(std::vector<Renderable*>& out, bool zeroParallaxOnly)
{
    for (auto& [key, tree] : m_trees)
        if (!zeroParallaxOnly || key.scale == 0)
            tree->collectAll(out);
}

void renderEnvWorlds(Env& env)
{
    WoGraphical* world = env.getWoGraphical("default");
    world->render(false);
    env.getWoGraphical("ui")->render(false);
    WoGraphical* extra = env.getWoGraphical("new");
    extra->m_center = world->m_center;
    extra->m_zoom = world->m_zoom;
    extra->render(false);
}
