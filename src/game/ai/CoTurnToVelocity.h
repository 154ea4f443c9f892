#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoPlacement;

// Points its object's x axis along its body's velocity every think, keeping the position and the
// mirroring and dropping any scale.
class CoTurnToVelocity : public Component {
    HV_COMPONENT(CoTurnToVelocity)
public:
    void start(int phase) override;
    void think(float dt) override;

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
};
using CoTemplCoTurnToVelocity = CoTemplOf<CoTurnToVelocity>;
