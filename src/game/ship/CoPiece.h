#pragma once
#include "core/ComponentDecl.h"

// A piece of a ship. So far it holds what the renderer's ship images read: whether the piece
// still belongs to its ship, and the environment-clock time at which it was cut loose.
class CoPiece : public Component {
    HV_COMPONENT(CoPiece)
public:
    // Cleared when the piece is disconnected from its ship, never set again.
    bool m_attached = true;
    // The environment's clock (seconds) at the last disconnection.
    float m_detachTime = 0;
};
HV_COMPONENT_TEMPL(CoPiece);
