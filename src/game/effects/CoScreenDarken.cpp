/*
 * Files the darkening's render node when it starts, and declares its template fields: a required
 * placement and the darkenScale property.
 */
#include "effects/CoScreenDarken.h"

#include "core/CoPlacement.h"
#include "effects/EffectDraw.h"

void CoScreenDarken::start(int phase)
{
    fileRenderNode(m_renderable, m_owner, m_placement, [this] { draw(); });
}

HV_DEFINE_COMPONENT(CoScreenDarken)
{
    requireComponent("placement", &CoScreenDarken::m_placement);
    addProperty("darkenScale", &CoScreenDarken::m_darkenScale);
}
