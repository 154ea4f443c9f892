#pragma once
#include "core/ComponentDecl.h"

// Kills its object after a lifetime drawn once at start, uniformly within time +- variance.
class CoTimedKill : public Component {
    HV_COMPONENT(CoTimedKill)
public:
    void start(int phase) override;
    void think(float dt) override;

    // The lifetime for a draw r of the 15-bit generator.
    static float drawLifetime(float time, float variance, int r);

    void setTime(const float& time) { m_time = time; }
    void setVariance(const float& variance) { m_variance = variance; }

    float m_time = 0.0f;
    float m_variance = 0.0f;
};
using CoTemplCoTimedKill = CoTemplOf<CoTimedKill>;
