/*
 * Each pass removes dragScale times the pending time of every live particle's velocity: scale 2
 * over 0.1 s takes away a fifth of it.
 */
#include "effects/CoParticleModDrag.h"

#include "effects/CoParticleSystem.h"

void CoParticleModDrag::start(int phase) { registerThinker(3.0f); }

void CoParticleModDrag::think(float dt)
{
    if (!m_particleSystem)
        return;
    m_particleSystem->forEachLive([this](Particle& p, uint32_t) { p.vel -= p.vel * p.pendingTime * m_dragScale; });
}

HV_DEFINE_COMPONENT(CoParticleModDrag)
{
    requireComponent("particleSystem", &CoParticleModDrag::m_particleSystem);
    addProperty("dragScale", &CoParticleModDrag::m_dragScale);
}
