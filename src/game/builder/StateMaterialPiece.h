#pragma once
#include "builder/TutorialState.h"

// Points at an enemy piece until the builder shows that piece's information.
class StateMaterialPiece : public TutorialState {
public:
    void enter() override;
    void exit(bool advance) override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;

    // The enemy piece pointed at.
    StrongPtr<GameObject> m_piece;
};
