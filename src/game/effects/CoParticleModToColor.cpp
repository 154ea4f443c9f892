/*
 * Blends particle colour toward a target. start derives a mean rate from the emitter on the parent
 * object. think gives each new particle its own rate and moves every colour by the weighted mix of
 * own and mean rates, freeing a particle whose alpha reaches 0.
 */
#include "effects/CoParticleModToColor.h"

#include "effects/CoParticleEmitter.h"
#include "effects/CoParticleSystem.h"

void CoParticleModToColor::start(int phase)
{
    // The emitter sits on the parent of the system's object; without one the mean rate stays 0.
    GameObject* parent = m_owner ? m_owner->m_parent : nullptr;
    if (auto* emitter = parent ? parent->getComponentOrWarn<CoParticleEmitter>() : nullptr)
        m_meanRate = (m_targetColor - emitter->m_color.middle()) *
                     (1.0f / ((emitter->m_lifetime.min + emitter->m_lifetime.max) * 0.5f));
    registerThinker(3.0f);
}

void CoParticleModToColor::think(float dt)
{
    if (!m_particleSystem)
        return;
    const Vec4 mean = m_meanRate * m_weight;
    const float own = 1.0f - m_weight;
    m_particleSystem->forEachLive([&](Particle& p, uint32_t slot) {
        // isNew stays set until the system draws, so over passes not drawn the own rate is worked
        // out again from the colour and life then left.
        if (p.isNew)
            p.colorRate = (m_targetColor - p.color) * (1.0f / p.life);
        // At weight 0.25 a particle moves by three quarters of its own rate plus a quarter of the
        // mean.
        p.color += (p.colorRate * own + mean) * p.pendingTime;
        if (p.color.m[3] <= 0)
            m_particleSystem->freeParticle(slot);
    });
}

HV_DEFINE_COMPONENT(CoParticleModToColor)
{
    requireComponent("particleSystem", &CoParticleModToColor::m_particleSystem);
    addProperty("targetColor", &CoParticleModToColor::m_targetColor);
    addProperty("weight", &CoParticleModToColor::m_weight);
}
