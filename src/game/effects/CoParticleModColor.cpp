/*
 * Each pass moves every live particle's colour by colorV times its pending time, and frees those
 * whose alpha falls to 0 or less.
 */
#include "effects/CoParticleModColor.h"

#include "effects/CoParticleSystem.h"

void CoParticleModColor::start(int phase) { registerThinker(3.0f); }

void CoParticleModColor::think(float dt)
{
    if (!m_particleSystem)
        return;
    m_particleSystem->forEachLive([this](Particle& p, uint32_t slot) {
        // Pending time gathers every pass since the system last drew, the birth overshoot
        // included.
        p.color += m_colorV * p.pendingTime;
        if (p.color.m[3] <= 0)
            m_particleSystem->freeParticle(slot);
    });
}

HV_DEFINE_COMPONENT(CoParticleModColor)
{
    requireComponent("particleSystem", &CoParticleModColor::m_particleSystem);
    addProperty("colorV", &CoParticleModColor::m_colorV);
}
