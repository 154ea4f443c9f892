#pragma once
#include "builder/TutorialState.h"

// The material tutorial's opening step: points at the right ship indicator until no ship lies
// beyond the right edge of the view; without one it hands over at once.
class StateMaterialIntro : public TutorialState {
public:
    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;
};
