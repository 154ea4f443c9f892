#include "effects/CoLobPathRender.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "render/CoSpriteSource.h"
#include "render/WoGraphical.h"

void CoLobPathRender::start(int phase)
{
    m_renderable.m_owner = m_owner;
    m_renderable.m_draw = [this] { draw(); };
    if (Env* e = env())
        e->getWoGraphical(m_placement ? m_placement->m_spaceName : std::string("default"))->addRenderable(&m_renderable);
}

HV_DEFINE_COMPONENT(CoLobPathRender)
{
    requireComponent("placement", &CoLobPathRender::m_placement);
    requireComponent("spriteSource", &CoLobPathRender::m_spriteSource);
    addProperty("target", &CoLobPathRender::setTarget);
}
