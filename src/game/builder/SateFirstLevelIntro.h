#pragma once
#include "builder/TutorialState.h"

// The first level's opening step: points at the pea gun in the gun tray until the player has put
// a gun on the ship, dropped there and welded to it (one still being dragged, or taken back to the
// tray, does not count). While the player has the other tray open the gun is hidden, so the step
// points at the gun tab instead, and at the gun again once that tray is back.
class SateFirstLevelIntro : public TutorialState {
public:
    void enter() override;
    StrongPtr<TutorialState> next() const override;
    void update(float dt) override;

    // Whether the box shown points at the pea gun (else at the gun tab).
    bool m_showsGun = false;

private:
    // Shows the box for the tray that is open now.
    void showForTray(bool gunTrayOpen);
};
