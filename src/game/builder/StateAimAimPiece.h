#pragma once
#include "builder/TutorialState.h"

#include "base/Matrix.h"

// The aim tutorial's last step: points at an enemy piece until a target flag has found its piece.
// The box hangs up and to the left of the piece and goes along with it as the view moves.
class StateAimAimPiece : public TutorialState {
public:
    // Where the box's lower right corner stands from the piece's centre, in "ui" units.
    static inline const Vec2 kUpLeft{-395.0f, -395.0f};

    void enter() override;
    void update(float dt) override;

    // The enemy piece pointed at.
    StrongPtr<GameObject> m_target;
};
