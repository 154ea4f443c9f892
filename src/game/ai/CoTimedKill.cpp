/*
 * Kills its owner once a lifetime, drawn at start from time ± variance, has counted down to zero.
 */
#include "ai/CoTimedKill.h"

#include "os/Random.h"

float CoTimedKill::drawLifetime(float time, float variance, int r)
{
    // The float nearest 1 / 32767, so that u runs from 0 to 1.
    const float u = float(r) * 3.0518509e-05f;
    // With time 5 and variance 1, r of 0 gives 4 and r of 32767 gives 6.
    return time + (u - 0.5f) * variance * 2.0f;
}

void CoTimedKill::start(int phase)
{
    m_time = drawLifetime(m_time, m_variance, os::rand());
    registerThinker(2.0f);
}

void CoTimedKill::think(float dt)
{
    m_time -= dt;
    if (!(m_time > 0) && m_owner)
        m_owner->kill();
}

HV_DEFINE_COMPONENT(CoTimedKill)
{
    addProperty("time", &CoTimedKill::setTime);
    addProperty("variance", &CoTimedKill::setVariance);
}
