#pragma once
#include "core/ComponentDecl.h"

// Marks an object the battle AI may aim at: the environment lists every object that carries it.
// Its two values are read and written by other components only; target flags borrow the
// priority while they mark the object.
class CoLobTargetable : public Component {
    HV_COMPONENT(CoLobTargetable)
public:
    float m_priority = 100.0f;
    bool m_disabled = false;
};
using CoTemplCoLobTargetable = CoTemplOf<CoLobTargetable>;
