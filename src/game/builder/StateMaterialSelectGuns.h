#pragma once
#include "builder/TutorialState.h"

// Points at the gun tab until the gun tray is open.
class StateMaterialSelectGuns : public TutorialState {
public:
    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;
};
