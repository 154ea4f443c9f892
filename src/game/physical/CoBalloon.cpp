/*
 * Pushes a body upward every think by changing its vertical velocity. liftAt gives the
 * acceleration for a height and a clock time, and think adds it, times the step, to the body's
 * vertical speed. Without a body component, think does nothing.
 */
#include "physical/CoBalloon.h"

#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"

#include <cmath>

void CoBalloon::start(int phase)
{
    registerThinker(0.1f);
}

float CoBalloon::liftAt(float y, float t) const
{
    float h = m_liftHeight;
    // With the default height h = -3000: y = 0 gives (0+3000)/(-3000)*50000 = -50000, and y =
    // -3000 gives 0, which the clamp below turns into -2000.
    float lift = -((y - h) * (-1.0f / h) * 50000.0f);
    float a = lift > -2000.0f ? -2000.0f : lift;
    return a + 2000.0f * std::cos(1.256637f * t);
}

void CoBalloon::think(float dt)
{
    if (!m_body)
        return;
    Env* e = env();
    // Without an environment the clock counts as 0, so the bob term stays at its peak of +2000.
    float a = liftAt(goPosition(m_owner).m[1], e ? e->m_time : 0.0f);
    Vec2 v = m_body->getLinearVelocity();
    // The horizontal speed is kept as it is.
    m_body->setLinearVelocity(v.m[0] + dt * 0.0f, v.m[1] + dt * a);
}

HV_DEFINE_COMPONENT(CoBalloon)
{
    requireComponent("placement", &CoBalloon::m_placement);
    requireComponent("body", &CoBalloon::m_body);
    requireComponent("animator", &CoBalloon::m_animator);
}
