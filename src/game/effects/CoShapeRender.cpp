/*
 * Adds the outline component to its render world's shape list, either at start or later when a
 * first non-transparent line colour is set, and declares its template fields; m_registered stops
 * setLineColor from adding it a second time.
 */
#include "effects/CoShapeRender.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoShapeSource.h"
#include "render/WoGraphical.h"

void CoShapeRender::enrol()
{
    Env* e = env();
    // Without an environment it returns before marking itself registered, so a later
    // non-transparent colour can try again.
    if (!e)
        return;
    m_registered = true;
    e->getWoGraphical(m_placement ? m_placement->m_spaceName : std::string("default"))
        ->m_shapeRenders.emplace_back(this);
}

void CoShapeRender::start(int phase)
{
    if (m_lineColor.m[3] != 0)
        enrol();
}

void CoShapeRender::setLineColor(const Vec4& color)
{
    m_lineColor = color;
    // On an object not yet initialised only the colour is stored, and start enrols from it.
    if (m_owner && m_owner->m_state >= GameObject::Initialised && color.m[3] != 0 && !m_registered)
        enrol();
}

HV_DEFINE_COMPONENT(CoShapeRender)
{
    requireComponent("placement", &CoShapeRender::m_placement);
    requireComponent("shapeSource", &CoShapeRender::m_shapeSource);
    addProperty("lineColor", &CoShapeRender::setLineColor);
    addProperty("depth", &CoShapeRender::m_depth);
}
