#include "ship/CoPieceDeathEffect.h"

#include "core/ComponentOf.h"
#include "effects/CoParticleEmitter.h"
#include "physical/CoShapeSource.h"

HV_DEFINE_COMPONENT(CoPieceDeathEffect)
{
    requireComponent("shapeSource", &CoPieceDeathEffect::m_shapeSource);
}

float CoPieceDeathEffect::rateForArea(float area)
{
    return float(double(area) * 7.0 * 0.001190876);
}

void CoPieceDeathEffect::start(int phase)
{
    // An effect missing its shape, a child or an emitter sets what it has: the rest of the
    // effect still shows.
    Shape* shape = m_shapeSource ? m_shapeSource->shape() : nullptr;
    float rate = rateForArea(shape ? shape->m_area : 0.0f);
    for (const char* name : {"smoke", "explosions"}) {
        if (auto* emitter = componentOf<CoParticleEmitter>(m_owner->findChild(name))) {
            emitter->m_spawnRate.min = rate;
            emitter->m_spawnRate.max = rate;
        }
    }
}
