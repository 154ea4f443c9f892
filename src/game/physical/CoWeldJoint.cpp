/*
 * Welds two body components, either by putting both on one engine body or through an engine weld
 * joint. start picks the mode: when both bodies are mergeable it hangs a merge node in each body's
 * merge-link list and moves every component of the first engine body onto the second; otherwise it
 * registers callbacks on the joint link and makes the joint. In joint mode onJointLost saves the
 * anchor so createJoint can remake the joint at the same world point after a body changes engine
 * body. onKill calls separate, which detaches the link or, in merge mode, unlinks the nodes and
 * splits the shared engine body into the groups still welded together.
 */
#include "physical/CoWeldJoint.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/CoBodyList.h"
#include "physical/WoPhysical.h"
#include "base/ErrorReport.h"
#include "phPhysics.h"

#include <cmath>

phWeldJoint* CoWeldJoint::joint() const
{
    return static_cast<phWeldJoint*>(m_link.joint);
}

void CoWeldJoint::start(int phase)
{
    // Nothing is done unless both bodies are set, reportKilledBody returns false and both yield a
    // body component.
    if (reportKilledBody() || !m_body0 || !m_body1)
        return;
    CoBody* b0 = bodyOf(body0());
    CoBody* b1 = bodyOf(body1());
    if (!b0 || !b1)
        return;

    // Each body's list holds the node that names the other body, so collectMerged can later walk
    // the weld graph from either end.
    if (b0->m_mergeable && b1->m_mergeable) {
        m_mergeNodes[0].m_other = b1;
        b0->m_mergeLinks.push_back(m_mergeNodes[0]);
        m_mergeNodes[1].m_other = b0;
        b1->m_mergeLinks.push_back(m_mergeNodes[1]);
        phBody* target = b1->body();
        CoBodyList* list = b0->bodyList();
        if (!target || !list)
            return;
        // The list empties as they leave, and the last one takes the engine body with it.
        std::vector<CoBody*> riders;
        for (CoBody& c : list->m_bodies)
            riders.push_back(&c);
        for (CoBody* c : riders)
            c->moveToBody(target);
        return;
    }

    m_jointMode = true;
    // The callbacks go in before the first joint is made, so any later engine-body move already
    // saves the anchor and remakes the joint.
    attachLink([this] { onJointLost(); }, [this] { createJoint(); });
    createJoint();
}

void CoWeldJoint::createJoint()
{
    phWorld* w = nullptr;
    phBody* bodyA = nullptr;
    phBody* bodyB = nullptr;
    // A body that has left the world, or two pieces since merged onto one engine body, leave
    // nothing for a joint to hold.
    if (!engineBodies(w, bodyA, bodyB) || bodyA == bodyB)
        return;
    // The first joint is anchored at the owner's position; once a joint has been lost, the saved
    // anchor keeps the weld at the same world point.
    Vec2 anchor = m_anchorSaved ? m_savedAnchor : goPosition(m_owner);
    phWeldJointDef def;
    def.userData = m_owner;
    def.collideConnected = false;
    // Design units are scaled by worldScale here, and onJointLost scales back with
    // designPerEngineUnit.
    def.Initialize(bodyA, bodyB, phVec2(anchor.m[0] * worldScale, anchor.m[1] * worldScale));
    m_link.joint = w->CreateJoint(&def);
}

void CoWeldJoint::onJointLost()
{
    // Only a live joint has an anchor to read; with none, any anchor saved earlier stays as it is.
    if (phWeldJoint* j = joint()) {
        phVec2 a = j->GetAnchorA();
        m_savedAnchor = Vec2(a.x * designPerEngineUnit, a.y * designPerEngineUnit);
        m_anchorSaved = true;
    }
}

void CoWeldJoint::onKill()
{
    separate();
    // A joint may hang below one of its own bodies: held past the kill, the two would keep each
    // other alive.
    m_body0 = nullptr;
    m_body1 = nullptr;
}

void CoWeldJoint::separate()
{
    if (m_jointMode) {
        detachLink();
        return;
    }
    if (!m_body0 || !m_body1 || (m_body0->isDestroyed() && m_body1->isDestroyed()))
        return;
    m_mergeNodes[0].unlink();
    m_mergeNodes[1].unlink();
    CoBody* b1 = bodyOf(body1());
    phWorld* w = world();
    if (!b1 || !w)
        return;
    // Each pass keeps on s the group of s's first component and moves the rest onto a fresh body,
    // which is split in turn, so one group is peeled off per pass until splitBody returns null.
    for (phBody* s = b1->body(); s;)
        s = splitBody(w, s);
}

phBody* CoWeldJoint::splitBody(phWorld* world, phBody* body)
{
    auto* list = static_cast<CoBodyList*>(body->GetUserData());
    if (!list || list->m_bodies.empty())
        return nullptr;
    std::unordered_set<CoBody*> visited;
    collectMerged(&list->m_bodies.front(), visited);
    std::vector<CoBody*> leaving;
    for (CoBody& c : list->m_bodies)
        if (!visited.count(&c))
            leaving.push_back(&c);
    phBody* fresh = nullptr;
    for (CoBody* c : leaving) {
        if (!fresh) {
            // The engine body takes only a position and an angle, so for a mirrored transform the
            // first column is negated before atan2 reads the angle from it.
            Mat3 t = c->m_placement ? c->m_placement->parallaxedTransform() : Mat3::identity();
            if (t.isMirrored()) {
                t.m[0] = -t.m[0];
                t.m[1] = -t.m[1];
            }
            phBodyDef def;
            def.type = ph_dynamicBody;
            def.allowSleep = true;
            def.awake = true;
            def.userData = new CoBodyList;
            fresh = world->CreateBody(&def);
            if (!fresh) {
                // When body creation fails, the list made for it is freed here.
                delete static_cast<CoBodyList*>(def.userData);
                return nullptr;
            }
            fresh->SetTransform(phVec2(t.m[6] * worldScale, t.m[7] * worldScale), std::atan2(t.m[1], t.m[0]));
        }
        c->moveToBody(fresh);
    }
    return fresh;
}

void CoWeldJoint::collectMerged(CoBody* c, std::unordered_set<CoBody*>& visited)
{
    // Marking a component before recursing stops the walk at components already seen, so cycles in
    // the weld graph end.
    visited.insert(c);
    for (MergeLinkNode& node : c->m_mergeLinks)
        if (node.m_other && !visited.count(node.m_other))
            collectMerged(node.m_other, visited);
}

HV_DEFINE_COMPONENT(CoWeldJoint)
{
    requireComponent<CoPlacement>("placement", &CoWeldJoint::m_placement);
    requireComponent<CoBody>("body", &CoWeldJoint::m_body);
    addProperty("body0", &CoWeldJoint::setBody0);
    addProperty("body1", &CoWeldJoint::setBody1);
}
