#pragma once
#include "builder/TutorialState.h"

// Points at the material icons of the piece's info box until the pointer leaves the piece.
class StateMaterialPieceTip : public TutorialState {
public:
    void enter() override;
    void exit(bool advance) override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;
    bool standsAlone() const override { return false; }

    // The builder's information subject when the step began.
    StrongPtr<GameObject> m_subject;
};
