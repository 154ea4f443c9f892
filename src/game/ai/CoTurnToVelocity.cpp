/*
 * Each think, at order 3, sets its placement's rotation to the angle of the body's velocity and
 * keeps the translation.
 */
#include "ai/CoTurnToVelocity.h"

#include "core/CoPlacement.h"
#include "physical/CoBody.h"

#include <cmath>

void CoTurnToVelocity::start(int phase)
{
    // After the chasers, which change the velocity at orders 1 and 2.
    registerThinker(3.0f);
}

void CoTurnToVelocity::think(float dt)
{
    if (!m_placement || !m_body)
        return;
    const Vec2 v = m_body->getLinearVelocity();
    Mat3 m = m_placement->parallaxedTransform();
    // A zero velocity gives atan2(0, 0) = 0, pointing along +x.
    m.setRotation(std::atan2(v.m[1], v.m[0]));
    m_placement->setTransform(m);
}

HV_DEFINE_COMPONENT(CoTurnToVelocity)
{
    requireComponent("placement", &CoTurnToVelocity::m_placement);
    requireComponent("body", &CoTurnToVelocity::m_body);
}
