#pragma once
#include "core/ComponentDecl.h"

// A weld object that drives its wheels: the ship's power manager sets the motor of each of the
// weld's revolute joints (one per wheel; the weld's other pieces hold fast) while the battle runs.
class CoMotor : public Component {
    HV_COMPONENT(CoMotor)
public:
    // Registers with the power manager of the parent object (the ship).
    void start(int phase) override;
    // Whether the first piece of the weld still belongs to its ship; false for a weld without
    // pieces.
    bool isAttached();
};
using CoTemplCoMotor = CoTemplOf<CoMotor>;
