#pragma once
#include "builder/TutorialState.h"

// The aim tutorial's opening step: points at the right ship indicator until no ship lies beyond
// the right edge of the view; without one it hands over at once.
class StateAimLookAtEnemy : public TutorialState {
public:
    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;
};
