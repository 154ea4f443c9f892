#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoParticleSystem;

// Changes the colour of every particle at a constant rate; a particle whose alpha reaches 0 is
// freed.
class CoParticleModColor : public Component {
    HV_COMPONENT(CoParticleModColor)
public:
    // Thinks at order 3, after the emitter and the system of the same pass.
    void start(int phase) override;
    void think(float dt) override;

    CoParticleSystem* m_particleSystem = nullptr;
    // Change of r, g, b, a per second.
    Vec4 m_colorV{0, 0, 0, 0};
};
using CoTemplCoParticleModColor = CoTemplOf<CoParticleModColor>;
