#pragma once
#include "flow/DirectorState.h"

class Env;

// The first state of an attract battle: "buildSelect" is bound to leave the attract mode, and the
// first update goes straight to the battle intro, which in attract mode makes no builder and no
// HUD.
class StateAttractStart : public DirectorState {
public:
    void enter(DirectorState* previous) override;
    void update(float dt) override;
    std::string name() const override { return "attractStart"; }

    // "buildSelect" during an attract battle: the count starts again and the start screen comes
    // back.
    static void exitAttract(Env* env);
};
