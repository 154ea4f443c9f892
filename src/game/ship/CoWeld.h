#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <vector>

class CoBuilderSaveable;
class CoPiece;
class CoPlacement;
class CoRenderLayer;
class CoTransformAttach;
class GoTempl;

// Holds ship pieces together at one point: ties every listed piece to the first (the one drawn
// highest) with a joint object made from "jointTempl" (a weld joint, or a revolute joint for a
// peg), follows that piece and draws on it. The welds are the edges of the ship's piece graph.
// A weld that names a "holdJointTempl" (a motor) turns only its wheels: its other pieces are tied
// with that joint to the highest of them, and each wheel turns on that piece with "jointTempl".
class CoWeld : public Component {
    HV_COMPONENT(CoWeld)
public:
    void start(int phase) override;
    void onKill() override;

    // Before the start the piece only joins the list; afterwards the joints are remade.
    void addPiece(GameObject* piece);
    // Remakes the joints, or, left with fewer than two pieces, takes the weld away (out of the
    // ship's template too while the ship is being built).
    void removePiece(GameObject* piece);
    void rebuildJoints();
    void makeJoint(GameObject* other);
    // One joint from templ, body0 on first's part under the weld's point and body1 on second's.
    void makeJointBetween(GameObject* first, GameObject* second, GoTempl* templ);
    // The part of o (o itself, the body that holds a rivetable part, or a rivetable descendant)
    // whose shape covers p, depth first; null when there is none.
    static GameObject* findRivetTarget(GameObject* o, const Vec2& p);
    // Writes the piece list into the weld's template as "parent.<piece template name>".
    void onSaved();

    // Whether the joint object holds two pieces that do not turn (made from "holdJointTempl").
    bool isHold(GameObject* joint) const;

    void setJointTempl(GoTempl* templ);
    void setHoldJointTempl(GoTempl* templ);

    // Whether the two pieces share a living weld: then they must not touch, since only the anchor
    // is joined to each piece, and two others overlapping at the weld point would push against the
    // joints (a wheel on a block under a gun's weld) until the solve blows up.
    static bool shareWeld(const CoPiece* a, const CoPiece* b);

    CoPlacement* m_placement = nullptr;
    CoBuilderSaveable* m_builderSaveable = nullptr;
    CoRenderLayer* m_renderLayer = nullptr;
    CoTransformAttach* m_transformAttach = nullptr;

    std::vector<StrongPtr<GameObject>> m_pieces;
    std::vector<StrongPtr<GameObject>> m_joints;
    StrongPtr<GameObject> m_anchor;
    bool m_isPeg = false;
    StrongPtr<GoTempl> m_jointTempl;
    // The joint between two pieces that do not turn at a motor's point; none for a plain weld.
    StrongPtr<GoTempl> m_holdJointTempl;

private:
    Vec2 position();
    // The first piece of the list that is not a wheel; null when all are.
    GameObject* firstNotWheel() const;
    bool m_missingJointTemplReported = false;
};
using CoTemplCoWeld = CoTemplOf<CoWeld>;
