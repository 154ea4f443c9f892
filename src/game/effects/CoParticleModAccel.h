#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoParticleSystem;

// Accelerates every particle at a constant rate, stepping with the pass time rather than the
// particle's gathered time, so it neither adds a new particle's birth overshoot nor catches up
// over passes that were not drawn.
class CoParticleModAccel : public Component {
    HV_COMPONENT(CoParticleModAccel)
public:
    // Thinks at order 3, after the emitter and the system of the same pass.
    void start(int phase) override;
    void think(float dt) override;

    CoParticleSystem* m_particleSystem = nullptr;
    // Design units per second squared.
    Vec2 m_accelV{0, 0};
};
using CoTemplCoParticleModAccel = CoTemplOf<CoParticleModAccel>;
