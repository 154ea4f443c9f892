#pragma once
#include "core/ComponentDecl.h"

// Removes its own object at the end of the first think pass that reaches it: after every other
// component of that pass has thought. Inactive, it waits.
class CoShipDetritus : public Component {
    HV_COMPONENT(CoShipDetritus)
public:
    static constexpr float kThinkOrder = 200.0f;

    void start(int phase) override;
    void think(float dt) override;
};
using CoTemplCoShipDetritus = CoTemplOf<CoShipDetritus>;
