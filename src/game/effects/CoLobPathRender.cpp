/*
 * Files the lob-path preview's render node at start; the placement and sprite source come as
 * required components and the target through a property setter.
 */
#include "effects/CoLobPathRender.h"

#include "core/CoPlacement.h"
#include "effects/EffectDraw.h"
#include "render/CoSpriteSource.h"

void CoLobPathRender::start(int phase)
{
    fileRenderNode(m_renderable, m_owner, m_placement, [this] { draw(); });
}

HV_DEFINE_COMPONENT(CoLobPathRender)
{
    requireComponent("placement", &CoLobPathRender::m_placement);
    requireComponent("spriteSource", &CoLobPathRender::m_spriteSource);
    addProperty("target", &CoLobPathRender::setTarget);
}
