#pragma once
#include "builder/TutorialState.h"

// Points at the gun tray until the builder shows the information of its pea gun or cannon.
class StateMaterialGun : public TutorialState {
public:
    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;
};
