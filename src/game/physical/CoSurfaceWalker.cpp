#include "physical/CoSurfaceWalker.h"

#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

#include <cmath>

void CoSurfaceWalker::start(int phase)
{
    registerPreSolve(*this);
    m_onGround = false;
    if (m_body)
        m_body->setInertia(0);
}

void CoSurfaceWalker::preSolve()
{
    if (!m_enabled || !m_body || !m_body->body())
        return;
    phBody* b = m_body->body();
    if (m_targetWalkVel != 0)
        b->SetAwake(true);
    m_onGround = false;
    for (phContactEdge* edge = b->GetContactList(); edge; edge = edge->next) {
        phContact* c = edge->contact;
        if (!c->IsTouching())
            continue;
        // An overlap-only contact has no points and so no normal; it is not solved either.
        if (c->GetManifold()->pointCount <= 0)
            continue;
        phWorldManifold wm;
        c->GetWorldManifold(&wm);
        float s = c->GetFixtureA()->GetBody() == b ? -1.0f : 1.0f;
        // Within about 45 degrees of straight up (y grows downward); the bound is the double -0.7.
        if (double(s * wm.normal.y) <= -0.7) {
            c->SetTangentSpeed(-(m_targetWalkVel * worldScale));
            c->SetFriction(m_groundFriction);
            m_onGround = true;
        } else {
            c->SetFriction(0);
        }
    }
    if (m_onGround)
        return;
    float vx = b->GetLinearVelocity().x * designPerEngineUnit;
    float change = m_targetWalkVel - vx;
    if (change > m_airAccel)
        change = m_airAccel;
    if (change < -m_airAccel)
        change = -m_airAccel;
    if (b->GetType() == ph_staticBody)
        return;
    b->SetLinearVelocity(phVec2((vx + change) * worldScale, b->GetLinearVelocity().y));
}

void CoSurfaceWalker::jump(float height)
{
    if (!m_body || !m_body->body())
        return;
    phBody* b = m_body->body();
    float g = b->GetWorld()->GetGravity().y;
    float square = (worldScale * height * g) * 2;
    // Gravity pointing up or a negative height has no rise to reach: no jump rather than NaN.
    if (!(square >= 0))
        return;
    b->SetLinearVelocity(phVec2(b->GetLinearVelocity().x, -std::sqrt(square)));
}

HV_DEFINE_COMPONENT(CoSurfaceWalker)
{
    requireComponent("body", &CoSurfaceWalker::m_body);
    addProperty("targetWalkVel", &CoSurfaceWalker::setTargetWalkVel);
    addProperty("enabled", &CoSurfaceWalker::setEnabled);
    addProperty("airAccel", &CoSurfaceWalker::setAirAccel);
    addProperty("groundFriction", &CoSurfaceWalker::setGroundFriction);
    addProperty("onGround", &CoSurfaceWalker::setOnGround);
}
