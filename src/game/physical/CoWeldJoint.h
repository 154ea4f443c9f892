#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "physical/CoJointBase.h"
#include "physical/MergeLinkNode.h"

#include <unordered_set>

class CoBody;
class CoPlacement;
class phBody;
class phWeldJoint;
class phWorld;

// Holds two objects rigidly together. When both bodies are mergeable they share one engine body
// (merge mode) and the weld is a pair of merge links; killing the weld splits the engine body
// into the groups still welded together. Otherwise an engine weld joint holds them, anchored at
// this object's position and remade there whenever a body moves to another engine body.
class CoWeldJoint : public CoJointBase {
    HV_COMPONENT(CoWeldJoint)
public:
    CoWeldJoint() = default;

    void start(int phase) override;
    void onKill() override;


    // The live engine joint (joint mode), or null. The link's record is the one truth: body
    // components clear it when they destroy the joint.
    phWeldJoint* joint() const;
    bool isJointMode() const { return m_jointMode; }

    void createJoint();
    void onJointLost();

    // Lets go of the engine joint, or splits the merged body where this weld held it.
    void separate();
    // Keeps on S the group merged with S's first component and moves every other component onto
    // one new engine body, which it returns (null when nothing moved).
    static phBody* splitBody(phWorld* world, phBody* body);
    // Every body component reachable from c through merge links.
    static void collectMerged(CoBody* c, std::unordered_set<CoBody*>& visited);

    bool m_anchorSaved = false;
    Vec2 m_savedAnchor{0, 0};
    bool m_jointMode = false;
    MergeLinkNode m_mergeNodes[2];
};
using CoTemplCoWeldJoint = CoTemplOf<CoWeldJoint>;
