/*
 * Shared joint plumbing: looks up each joined object's body component, reaches the physics world
 * through the environment, and hangs one joint link in both body components. Through that link the
 * body components report a joint they destroyed and ask for it to be remade. detachLink undoes the
 * attachment and destroys the engine joint only while both engine bodies still exist.
 */
#include "physical/CoJointBase.h"

#include "base/ErrorReport.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

CoJointBase::CoJointBase()
{
    // Both nodes point at the one shared link. Node 1 carries body index 1, so each body component
    // can tell which end of the joint it holds.
    m_linkNodes[0].m_link = &m_link;
    m_linkNodes[1].m_link = &m_link;
    m_linkNodes[1].m_bodyIndex = 1;
}

CoBody* CoJointBase::bodyOf(GameObject* go) const
{
    return go ? go->getComponentOrWarn<CoBody>("body") : nullptr;
}

phWorld* CoJointBase::world() const
{
    Env* e = env();
    return e && e->woPhysical() ? e->woPhysical()->m_world : nullptr;
}

bool CoJointBase::reportKilledBody() const
{
    bool dead0 = m_body0 && m_body0->isDestroyed();
    bool dead1 = m_body1 && m_body1->isDestroyed();
    // With both objects alive nothing is reported.
    if (!dead0 && !dead1)
        return false;
    reportAssertion("!body0()->isDestroyed() && !body1()->isDestroyed()", __FILE__, __LINE__);
    return true;
}

bool CoJointBase::engineBodies(phWorld*& w, phBody*& bodyA, phBody*& bodyB) const
{
    CoBody* b0 = bodyOf(body0());
    CoBody* b1 = bodyOf(body1());
    w = world();
    if (!b0 || !b1 || !w || !b0->body() || !b1->body())
        return false;
    bodyA = b0->body();
    bodyB = b1->body();
    return true;
}

void CoJointBase::attachLink(std::function<void()> onJointLost, std::function<void()> recreate)
{
    m_link.owner = m_owner;
    m_link.onJointLost = std::move(onJointLost);
    m_link.recreate = std::move(recreate);
    CoBody* b0 = bodyOf(body0());
    CoBody* b1 = bodyOf(body1());
    // The is_linked checks keep a repeated attach from hanging a node in a list twice.
    if (b0 && !m_linkNodes[0].is_linked())
        b0->m_jointLinks.push_back(m_linkNodes[0]);
    if (b1 && !m_linkNodes[1].is_linked())
        b1->m_jointLinks.push_back(m_linkNodes[1]);
}

void CoJointBase::detachLink()
{
    m_linkNodes[0].unlink();
    m_linkNodes[1].unlink();
    phWorld* w = nullptr;
    phBody* bodyA = nullptr;
    phBody* bodyB = nullptr;
    // If either engine body is gone, the joint went with it, so only the pointer is cleared.
    if (m_link.joint && engineBodies(w, bodyA, bodyB))
        w->DestroyJoint(m_link.joint);
    m_link.joint = nullptr;
}
