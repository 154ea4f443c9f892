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
    // The part of o (o itself, the body that holds a rivetable part, or a rivetable descendant)
    // whose shape covers p, depth first; null when there is none.
    static GameObject* findRivetTarget(GameObject* o, const Vec2& p);
    // Writes the piece list into the weld's template as "parent.<piece template name>".
    void onSaved();

    void setJointTempl(GoTempl* templ);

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

private:
    Vec2 position();
    bool m_missingJointTemplReported = false;
};
using CoTemplCoWeld = CoTemplOf<CoWeld>;
