#pragma once
#include "core/ComponentDecl.h"

// A numbered marker on an enemy piece: the player's ship aims first at the piece whose flag has
// the lowest id. While it marks a piece it lends the piece's aiming priority a value from its id
// and gives the old one back when it dies. The environment lists every flag.
class CoTargetFlag : public Component {
    HV_COMPONENT(CoTargetFlag)
public:
    // Marks the piece: keeps its priority and sets it to id - 200. A piece without a lob
    // targetable is reported and marked without a priority change.
    void attach(GameObject* piece);
    // Gives the marked piece its old priority back.
    void onKill() override;

    int m_id = -1;
    StrongPtr<GameObject> m_targetPiece;
    float m_savedPriority = 0;

private:
    bool m_prioritySaved = false;
};
HV_COMPONENT_TEMPL(CoTargetFlag);
