#include "effects/CoParticleModGravity.h"

#include "core/Env.h"
#include "effects/CoParticleSystem.h"
#include "physical/WoPhysical.h"

void CoParticleModGravity::start(int phase) { registerThinker(3.0f); }

void CoParticleModGravity::think(float dt)
{
    if (!m_particleSystem)
        return;
    Env* e = env();
    WoPhysical* world = e ? e->woPhysical() : nullptr;
    // Read once per pass: nothing in the pass changes it while the particles are updated.
    const Vec2 g = world ? world->getGravity() : Vec2(0, 200);
    m_particleSystem->forEachLive([&g](Particle& p, uint32_t) { p.vel += g * p.pendingTime; });
}

HV_DEFINE_COMPONENT(CoParticleModGravity)
{
    requireComponent("particleSystem", &CoParticleModGravity::m_particleSystem);
}
