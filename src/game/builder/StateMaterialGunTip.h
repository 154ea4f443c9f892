#pragma once
#include "builder/TutorialState.h"

// The material tutorial's last step: points at the gun info box's attach icon until a gun with
// explosive damage is on the player's ship.
class StateMaterialGunTip : public TutorialState {
public:
    void enter() override;
    void update(float dt) override;
};
