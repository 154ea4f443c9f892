#include "effects/CoScreenDarken.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "render/WoGraphical.h"

void CoScreenDarken::start(int phase)
{
    m_renderable.m_owner = m_owner;
    m_renderable.m_draw = [this] { draw(); };
    if (Env* e = env())
        e->getWoGraphical(m_placement ? m_placement->m_spaceName : std::string("default"))->addRenderable(&m_renderable);
}

HV_DEFINE_COMPONENT(CoScreenDarken)
{
    requireComponent("placement", &CoScreenDarken::m_placement);
    addProperty("darkenScale", &CoScreenDarken::m_darkenScale);
}
