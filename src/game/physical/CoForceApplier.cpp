/*
 * Applies a constant force to the object's engine body on every think, at the placement's
 * parallaxed position. Force and point are both kept in design units and scaled to engine units at
 * the call.
 */
#include "physical/CoForceApplier.h"

#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

void CoForceApplier::start(int phase)
{
    registerThinker(2.0f);
}

void CoForceApplier::think(float)
{
    // Without an engine body there is nothing to push.
    if (!m_body || !m_body->body() || !m_placement)
        return;
    Vec2 p = m_placement->parallaxedTransform().translation();
    // The point is in world coordinates, so a position away from the body's center also turns it.
    m_body->body()->ApplyForce(phVec2(m_force.m[0] * worldScale, m_force.m[1] * worldScale),
                               phVec2(p.m[0] * worldScale, p.m[1] * worldScale));
}

HV_DEFINE_COMPONENT(CoForceApplier)
{
    requireComponent("body", &CoForceApplier::m_body);
    requireComponent("placement", &CoForceApplier::m_placement);
    addProperty("force", &CoForceApplier::setForce);
}
