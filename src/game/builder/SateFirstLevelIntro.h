#pragma once
#include "builder/TutorialState.h"

// The first level's opening step: points at the pea gun in the gun tray until a gun is on the
// player's ship (one still being dragged out of the tray counts).
class SateFirstLevelIntro : public TutorialState {
public:
    void enter() override;
    void exit(bool advance) override;
    void update(float dt) override;
};
