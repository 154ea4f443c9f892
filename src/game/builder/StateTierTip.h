#pragma once
#include "builder/TutorialState.h"

// The tier tutorial's last step: points at the resource information while the pointer rests on
// the resource display.
class StateTierTip : public TutorialState {
public:
    void enter() override;
    void update(float dt) override;
    bool standsAlone() const override { return false; }
};
