#pragma once
#include "builder/TutorialState.h"

// Points at the material icons of the piece's info box until the pointer leaves the piece.
class StateMaterialPieceTip : public TutorialState {
public:
    void enter() override;
    void exit(bool advance) override;
    void update(float dt) override;

    // The builder's information subject when the step began.
    StrongPtr<GameObject> m_subject;
};
