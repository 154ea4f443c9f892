#include "physical/CoDistanceJoint.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

CoBody* CoDistanceJoint::bodyOf(GameObject* go) const
{
    return go ? go->getComponentOrWarn<CoBody>("body") : nullptr;
}

phWorld* CoDistanceJoint::world() const
{
    Env* e = env();
    return e && e->woPhysical() ? e->woPhysical()->m_world : nullptr;
}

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
    CoBody* b0 = bodyOf(body0());
    CoBody* b1 = bodyOf(body1());
    phWorld* w = world();
    // A killed or unstarted body has no engine body to join, and without a placement there is
    // no anchor.
    if (!b0 || !b1 || !w || !m_placement || !b0->body() || !b1->body())
        return;
    Vec2 anchor = m_placement->parallaxedTransform().translation();
    phVec2 a(anchor.m[0] * worldScale, anchor.m[1] * worldScale);
    phDistanceJointDef def;
    def.Initialize(b0->body(), b1->body(), a, a);
    def.frequencyHz = m_frequency;
    def.dampingRatio = m_damping;
    def.userData = m_owner;
    m_joint = static_cast<phDistanceJoint*>(w->CreateJoint(&def));
}

void CoDistanceJoint::onKill()
{
    CoBody* b0 = bodyOf(body0());
    CoBody* b1 = bodyOf(body1());
    phDistanceJoint* j = joint();
    if (j && b0 && b1 && b0->body() && b1->body())
        world()->DestroyJoint(j);
    m_joint = nullptr;
}

HV_DEFINE_COMPONENT(CoDistanceJoint)
{
    requireComponent("placement", &CoDistanceJoint::m_placement);
    requireComponent("body", &CoDistanceJoint::m_body);
    addProperty("body0", &CoDistanceJoint::setBody0);
    addProperty("body1", &CoDistanceJoint::setBody1);
    addProperty("frequency", &CoDistanceJoint::setFrequency);
    addProperty("damping", &CoDistanceJoint::setDamping);
}
