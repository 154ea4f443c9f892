/*
 * Draws an object's SWF sprite each frame through a renderable added to the render world named by
 * the placement, and tests points against it. The source component supplies both the base sprite
 * and any playing animation. Drawing shows the animation's current frame, while the hit test
 * always uses the base sprite. Two hooks registered at start-up let the generic renderer reload
 * SWF render data and pick objects by their art.
 */
#include "swf/CoSwfRender.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "render/CoSpriteRender.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfSource.h"
#include "swf/Swf.h"

#include <cmath>

namespace {

// The renderer knows nothing of SWF art: the hit test and the GL reload reach it through these.
const bool hooksRegistered = [] {
    RenderManager::reloadListeners().push_back([] { Swf::reloadAll(); });
    WoGraphical::pickTests().push_back([](GameObject* o, const Vec2& p) {
        auto* r = componentOf<CoSwfRender>(o);
        return r && r->containsPoint(p);
    });
    return true;
}();

// Visits the object before its children, depth first; a null object ends that branch.
template <class Set>
void forTree(GameObject* go, const Set& set)
{
    if (!go)
        return;
    set(go);
    for (const auto& child : go->m_children)
        forTree(child.get(), set);
}

} // namespace

void CoSwfRender::start(int phase)
{
    (void)hooksRegistered;
    // Without a source the component registers nothing and is never drawn.
    if (!m_swfSource)
        return;
    m_renderable.m_owner = m_owner;
    m_renderable.m_draw = [this] { draw(); };
    // Objects without a placement draw in the "default" world.
    if (Env* e = env())
        e->getWoGraphical(m_placement ? m_placement->m_spaceName : std::string("default"))->addRenderable(&m_renderable);
    if (m_swfSource->m_sprite)
        m_renderable.m_depthSlots = m_swfSource->m_sprite->slotCount();
}

void CoSwfRender::draw()
{
    SwfSprite* base = m_swfSource ? m_swfSource->m_sprite.get() : nullptr;
    if (!base)
        return;
    SwfSprite* sprite = m_swfSource->m_anim ? m_swfSource->m_anim.get() : base;
    // Slot count and translucency are refreshed on every draw, since the playing animation can
    // change between frames.
    m_renderable.m_depthSlots = sprite->slotCount();
    m_renderable.m_translucent = base->m_translucent;
    base->ensureRenderData();
    Mat3 M = (m_placement ? m_placement->parallaxedTransform() : Mat3::identity()) * makeScale(m_scaleV.m[0], m_scaleV.m[1]);
    // With a shape set to stand in, the sprite itself is not drawn here, though its render data
    // has already been prepared.
    if (m_useShape || m_shapeGo)
        return;
    int frame = 0;
    if (m_swfSource->m_anim) {
        sprite->ensureRenderData();
        frame = m_swfSource->currentFrame();
    }
    sprite->drawFrame(m_renderable.m_depth, frame, M, m_colorScale, m_colorAdd);
}

bool CoSwfRender::containsPoint(const Vec2& point)
{
    SwfSprite* base = m_swfSource ? m_swfSource->m_sprite.get() : nullptr;
    if (!base || !m_placement)
        return false;
    // The placement's inverse is recomputed only while it is marked stale.
    if (m_placement->m_inverseStale) {
        m_placement->m_inverse = m_placement->m_transform.inverse();
        m_placement->m_inverseStale = false;
    }
    Vec2 l = transformPoint(m_placement->m_inverse, point);
    l.m[0] /= m_scaleV.m[0];
    l.m[1] /= m_scaleV.m[1];
    // A zero scale on either axis makes the local point infinite or NaN, and such a point never
    // hits.
    if (!std::isfinite(l.m[0]) || !std::isfinite(l.m[1]))
        return false;
    return base->containsPoint(l);
}

void setColorScaleRecursive(GameObject* go, const Vec4& color)
{
    // An object carrying both components gets the colour on both.
    forTree(go, [&](GameObject* o) {
        if (auto* r = componentOf<CoSwfRender>(o))
            r->m_colorScale = color;
        if (auto* r = componentOf<CoSpriteRender>(o))
            r->m_colorScale = color;
    });
}

void setColorAddRecursive(GameObject* go, const Vec4& color)
{
    forTree(go, [&](GameObject* o) {
        if (auto* r = componentOf<CoSwfRender>(o))
            r->m_colorAdd = color;
        if (auto* r = componentOf<CoSpriteRender>(o))
            r->m_colorAdd = color;
    });
}

HV_DEFINE_COMPONENT(CoSwfRender)
{
    requireComponent("placement", &CoSwfRender::m_placement);
    requireComponent("swfSource", &CoSwfRender::m_swfSource);
    addProperty("outlineColor", &CoSwfRender::m_outlineColor);
    addProperty("scale", &CoSwfRender::setScale);
    addProperty("scaleV", &CoSwfRender::m_scaleV);
    addProperty("useShape", &CoSwfRender::m_useShape);
    addProperty("shapeGo", &CoSwfRender::m_shapeGo);
    addProperty("colorScale", &CoSwfRender::m_colorScale);
    addProperty("colorAdd", &CoSwfRender::m_colorAdd);
    addProperty("instanceable", &CoSwfRender::m_instanceable);
    addProperty("swfOverrideExtraScale", &CoSwfRender::m_swfOverrideExtraScale);
}
