#pragma once
#include "builder/TutorialState.h"

// The aim tutorial's last step: points at an enemy piece until a target flag has found its piece.
class StateAimAimPiece : public TutorialState {
public:
    void enter() override;
    void exit(bool advance) override;
    void update(float dt) override;
};
