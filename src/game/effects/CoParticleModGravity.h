#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoParticleSystem;

// Accelerates every particle by the gravity of the environment's physics world.
class CoParticleModGravity : public Component {
    HV_COMPONENT(CoParticleModGravity)
public:
    // Thinks at order 3, after the emitter and the system of the same pass.
    void start(int phase) override;
    void think(float dt) override;

    CoParticleSystem* m_particleSystem = nullptr;
};
using CoTemplCoParticleModGravity = CoTemplOf<CoParticleModGravity>;
