#pragma once
#include "builder/TutorialState.h"

#include "base/Matrix.h"

// Points at the material icons of the piece's info box until the pointer leaves the piece. The box
// stands under the info box.
class StateMaterialPieceTip : public TutorialState {
public:
    // Where the box's top left corner stands from the info box's point (the lower left end of its
    // panel), in "ui" units.
    static inline const Vec2 kUnderPanel{-131.0f, 48.0f};

    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;
    bool standsAlone() const override { return false; }

    // The builder's information subject when the step began.
    StrongPtr<GameObject> m_subject;
};
