#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoParticleSystem;

// Slows every particle in proportion to its velocity.
class CoParticleModDrag : public Component {
    HV_COMPONENT(CoParticleModDrag)
public:
    // Thinks at order 3, after the emitter and the system of the same pass.
    void start(int phase) override;
    void think(float dt) override;

    CoParticleSystem* m_particleSystem = nullptr;
    // Fraction of the velocity removed per second (not clamped: large values reverse it).
    float m_dragScale = 0;
};
using CoTemplCoParticleModDrag = CoTemplOf<CoParticleModDrag>;
