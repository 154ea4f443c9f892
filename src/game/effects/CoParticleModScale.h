#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoParticleSystem;

// Changes the scale of every particle at a constant rate; a particle whose scale reaches 0 is
// freed.
class CoParticleModScale : public Component {
    HV_COMPONENT(CoParticleModScale)
public:
    // Thinks at order 3, after the emitter and the system of the same pass.
    void start(int phase) override;
    void think(float dt) override;

    CoParticleSystem* m_particleSystem = nullptr;
    // Change of scale per second.
    float m_scaleV = 0;
};
using CoTemplCoParticleModScale = CoTemplOf<CoParticleModScale>;
