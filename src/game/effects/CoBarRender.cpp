/*
 * Keeps a health bar's render node filed and its bounds on the object. start subscribes
 * updateBounds to the placement's transform changes and files the node; each change rebuilds the
 * box and marks the node pending; onKill, also run when the render world goes, detaches the
 * handler.
 */
#include "effects/CoBarRender.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "effects/EffectDraw.h"
#include "render/WoGraphical.h"

void CoBarRender::start(int phase)
{
    // The render world's going ends the subscription the same way a kill does.
    m_renderable.m_onWorldGone = [this] { onKill(); };
    if (m_placement) {
        m_boundsHandler = m_placement->m_transformChanged.connect(
            m_owner, [this](const Mat3& transform) { return updateBounds(transform); });
        // The first bounds come from the current transform, since no change event has fired yet.
        updateBounds(m_placement->m_transform);
    }
    fileRenderNode(m_renderable, m_owner, m_placement, [this] { draw(); });
}

void CoBarRender::onKill()
{
    if (m_boundsHandler)
        m_boundsHandler->m_owner = nullptr;
    m_boundsHandler = nullptr;
}

bool CoBarRender::updateBounds(const Mat3&)
{
    if (!m_placement)
        return false;
    // The event's argument is ignored for the parallaxed transform: at x 100, y 50 and height 10
    // the box is (95, 45, 105, 55).
    const Mat3& m = m_placement->parallaxedTransform();
    const float x = m.m[6], y = m.m[7];
    m_renderable.setBounds(Rect(x - 5, y - m_barHeight / 2, x + 5, y + m_barHeight / 2));
    if (Env* e = env())
        e->getWoGraphical(m_placement->m_spaceName)->markPending(&m_renderable);
    return false;
}

HV_DEFINE_COMPONENT(CoBarRender)
{
    requireComponent("placement", &CoBarRender::m_placement);
    addProperty("healthColor", &CoBarRender::m_healthColor);
    addProperty("healthHistoryColor", &CoBarRender::m_healthHistoryColor);
    addProperty("targetGo", &CoBarRender::setTargetGo);
    addProperty("hpProp", &CoBarRender::m_hpProp);
    addProperty("maxHpProp", &CoBarRender::m_maxHpProp);
}
