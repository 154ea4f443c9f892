#pragma once
#include "builder/TutorialState.h"

// The tier tutorial's opening step: points at the resource display until the builder shows its
// information.
class StateTierIntro : public TutorialState {
public:
    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;
};
