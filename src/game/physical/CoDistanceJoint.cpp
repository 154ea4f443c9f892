#include "physical/CoDistanceJoint.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

phDistanceJoint* CoDistanceJoint::joint() const
{
    if (!m_joint)
        return nullptr;
    // No body tells this component when it moves to another engine body, and the engine
    // destroys the joint with an engine body it hangs on (after a weld merge, for one). The
    // joint counts as live only while the world still lists it as made by this object; no other
    // distance joint carries this object, so a later joint at the same address cannot pass.
    phWorld* w = world();
    if (!w)
        return nullptr;
    for (phJoint* j = w->GetJointList(); j; j = j->GetNext())
        if (j == m_joint && j->GetType() == e_distanceJoint && j->GetUserData() == m_owner)
            return m_joint;
    return nullptr;
}

void CoDistanceJoint::start(int phase)
{
    if (!m_body0 || !m_body1 || m_joint)
        return;
    phWorld* w = nullptr;
    phBody* bodyA = nullptr;
    phBody* bodyB = nullptr;
    // A killed or unstarted body has no engine body to join, and without a placement there is
    // no anchor.
    if (!engineBodies(w, bodyA, bodyB) || !m_placement)
        return;
    Vec2 anchor = m_placement->parallaxedTransform().translation();
    phVec2 a(anchor.m[0] * worldScale, anchor.m[1] * worldScale);
    phDistanceJointDef def;
    def.Initialize(bodyA, bodyB, a, a);
    def.frequencyHz = m_frequency;
    def.dampingRatio = m_damping;
    def.userData = m_owner;
    m_joint = static_cast<phDistanceJoint*>(w->CreateJoint(&def));
}

void CoDistanceJoint::onKill()
{
    // The joint is checked against the world's list first: it may have gone with a body.
    m_link.joint = joint();
    detachLink();
    m_joint = nullptr;
}

HV_DEFINE_COMPONENT(CoDistanceJoint)
{
    requireComponent<CoPlacement>("placement", &CoDistanceJoint::m_placement);
    requireComponent<CoBody>("body", &CoDistanceJoint::m_body);
    addProperty("body0", &CoDistanceJoint::setBody0);
    addProperty("body1", &CoDistanceJoint::setBody1);
    addProperty("frequency", &CoDistanceJoint::setFrequency);
    addProperty("damping", &CoDistanceJoint::setDamping);
}
