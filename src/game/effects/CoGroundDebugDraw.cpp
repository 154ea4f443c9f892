/*
 * Runs the ground's debug-outline switch: start binds the action and restores the configured
 * state, each press flips it through setDrawn, and setDrawn recolours the outline and writes the
 * state back.
 */
#include "effects/CoGroundDebugDraw.h"

#include "effects/CoShapeRender.h"
#include "platform/Config.h"
#include "platform/InputButtonHandler.h"

void CoGroundDebugDraw::start(int phase)
{
    // The handler keeps itself in the global bindings until this object dies.
    new InputButtonHandler("groundDebugDraw", nullptr, m_owner, [this](bool pressed) { onToggle(pressed); }, false);
    // A fully transparent line colour would hide the outline, so red is used instead.
    m_onColor = m_shapeRender && m_shapeRender->m_lineColor.m[3] != 0 ? m_shapeRender->m_lineColor : Vec4(1, 0, 0, 1);
    setDrawn(g_config ? g_config->getBool("defaultGroundDebugDraw", false) : false);
}

void CoGroundDebugDraw::setDrawn(bool on)
{
    m_drawn = on;
    // Off is a transparent line colour, not a removed outline.
    if (m_shapeRender)
        m_shapeRender->setLineColor(on ? m_onColor : Vec4(0, 0, 0, 0));
    if (g_config)
        g_config->setBool("defaultGroundDebugDraw", on);
}

void CoGroundDebugDraw::onToggle(bool pressed)
{
    if (pressed)
        setDrawn(!m_drawn);
}

HV_DEFINE_COMPONENT(CoGroundDebugDraw)
{
    requireComponent("shapeRender", &CoGroundDebugDraw::m_shapeRender);
}
