#pragma once
#include "builder/TutorialState.h"

// Points at an enemy piece until the builder shows that piece's information; the box hangs
// above the piece and goes along with it as the view moves.
class StateMaterialPiece : public TutorialState {
public:
    // How far above the piece's centre the box's lower edge hangs, in "ui" units.
    static constexpr float kAbove = 290.0f;

    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;

    // The enemy piece pointed at.
    StrongPtr<GameObject> m_piece;
};
