/*
 * Each pass adds scaleV times the pending time to every live particle's scale, and frees it once
 * the scale is 0 or less.
 */
#include "effects/CoParticleModScale.h"

#include "effects/CoParticleSystem.h"

void CoParticleModScale::start(int phase) { registerThinker(3.0f); }

void CoParticleModScale::think(float dt)
{
    if (!m_particleSystem)
        return;
    m_particleSystem->forEachLive([this](Particle& p, uint32_t slot) {
        p.scale += m_scaleV * p.pendingTime;
        // A shrink rate can free a particle before its life ends: scale 1 at -2 per second goes
        // after 0.5 s.
        if (p.scale <= 0)
            m_particleSystem->freeParticle(slot);
    });
}

HV_DEFINE_COMPONENT(CoParticleModScale)
{
    requireComponent("particleSystem", &CoParticleModScale::m_particleSystem);
    addProperty("scaleV", &CoParticleModScale::m_scaleV);
}
