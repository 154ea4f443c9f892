#pragma once
#include "builder/TutorialState.h"

// The first level's second step: points at the first gun bulb of the resource display and
// stays until the build is over.
class StateFirstLevelGunUi : public TutorialState {
public:
    void enter() override;
    void exit(bool advance) override;
    void update(float dt) override;
};
