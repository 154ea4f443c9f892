#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoParticleSystem;

// Blends the scale of every particle toward a target: at its own rate, which reaches the
// target when its life runs out, at the mean rate of the effect, or a weighted mix of the two.
// A particle whose scale reaches 0 is freed.
class CoParticleModToScale : public Component {
    HV_COMPONENT(CoParticleModToScale)
public:
    // Thinks at order 3, after the emitter and the system of the same pass.
    void start(int phase) override;
    void think(float dt) override;

    CoParticleSystem* m_particleSystem = nullptr;
    float m_targetScale = 0;
    // 0: each particle at its own rate; 1: all at the mean rate; between: a blend.
    float m_weight = 1;
    // The change per second that brings the emitter's middle scale to the target in the mean
    // lifetime.
    float m_meanRate = 0;
};
using CoTemplCoParticleModToScale = CoTemplOf<CoParticleModToScale>;
