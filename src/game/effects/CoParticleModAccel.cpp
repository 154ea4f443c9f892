/*
 * Each pass adds the same velocity step to every live particle of the required system; at accelV
 * (0, 300) and dt 0.02 each gains (0, 6).
 */
#include "effects/CoParticleModAccel.h"

#include "effects/CoParticleSystem.h"

void CoParticleModAccel::start(int phase) { registerThinker(3.0f); }

void CoParticleModAccel::think(float dt)
{
    if (!m_particleSystem)
        return;
    const Vec2 step = m_accelV * dt;
    m_particleSystem->forEachLive([&step](Particle& p, uint32_t) { p.vel += step; });
}

HV_DEFINE_COMPONENT(CoParticleModAccel)
{
    requireComponent("particleSystem", &CoParticleModAccel::m_particleSystem);
    addProperty("accelV", &CoParticleModAccel::m_accelV);
}
