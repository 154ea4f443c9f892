#include "physical/CoRevoluteSpring.h"

#include "physical/CoBody.h"
#include "physical/CoSpring.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

void CoRevoluteSpring::start(int phase)
{
    registerPreSolve(*this);
    // Without both bodies there is no angle to keep; the step skips such a spring.
    if (m_body0 && m_body1)
        m_restAngle = placementAngle(m_body1.get()) - placementAngle(m_body0.get());
}

void CoRevoluteSpring::preSolve()
{
    if (!m_body0 || !m_body1)
        return;
    float e = placementAngle(m_body1.get()) - placementAngle(m_body0.get()) - m_restAngle;
    while (e > 3.1415925f)
        e -= 6.283185f;
    while (e < -3.1415925f)
        e += 6.283185f;
    CoBody* b0 = m_body0->getComponentOrWarn<CoBody>("body");
    CoBody* b1 = m_body1->getComponentOrWarn<CoBody>("body");
    if (!b0 || !b1)
        return;
    float torque = (b1->getAngularVelocity() - b0->getAngularVelocity()) * m_dampScale + e * m_springScale;
    // A body object killed since has no engine body: its side gets nothing.
    if (b0->body())
        b0->body()->ApplyTorque(torque);
    if (b1->body())
        b1->body()->ApplyTorque(-torque);
}

HV_DEFINE_COMPONENT(CoRevoluteSpring)
{
    addProperty("springScale", &CoRevoluteSpring::setSpringScale);
    addProperty("dampScale", &CoRevoluteSpring::setDampScale);
    addProperty("body0", &CoRevoluteSpring::setBody0);
    addProperty("body1", &CoRevoluteSpring::setBody1);
}
