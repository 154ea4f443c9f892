/*
 * Blends particle scale toward a target. start derives a mean rate from the emitter on the parent
 * object. think gives each new particle its own rate and moves every scale by the weighted mix of
 * own and mean rates, freeing a particle whose scale reaches 0.
 */
#include "effects/CoParticleModToScale.h"

#include "effects/CoParticleEmitter.h"
#include "effects/CoParticleSystem.h"

void CoParticleModToScale::start(int phase)
{
    // The emitter sits on the parent of the system's object; without one the mean rate stays 0.
    GameObject* parent = m_owner ? m_owner->m_parent : nullptr;
    if (auto* emitter = parent ? parent->getComponentOrWarn<CoParticleEmitter>() : nullptr)
        m_meanRate = (m_targetScale - (emitter->m_scale.max + emitter->m_scale.min) * 0.5f) /
                     ((emitter->m_lifetime.min + emitter->m_lifetime.max) * 0.5f);
    registerThinker(3.0f);
}

void CoParticleModToScale::think(float dt)
{
    if (!m_particleSystem)
        return;
    const float mean = m_meanRate * m_weight;
    const float own = 1.0f - m_weight;
    m_particleSystem->forEachLive([&](Particle& p, uint32_t slot) {
        if (p.isNew)
            p.scaleRate = (m_targetScale - p.scale) / p.life;
        // At weight 0.5 half the own rate and half the mean apply, each over the pending time.
        p.scale += (p.scaleRate * own + mean) * p.pendingTime;
        if (p.scale <= 0)
            m_particleSystem->freeParticle(slot);
    });
}

HV_DEFINE_COMPONENT(CoParticleModToScale)
{
    requireComponent("particleSystem", &CoParticleModToScale::m_particleSystem);
    addProperty("targetScale", &CoParticleModToScale::m_targetScale);
    addProperty("weight", &CoParticleModToScale::m_weight);
}
