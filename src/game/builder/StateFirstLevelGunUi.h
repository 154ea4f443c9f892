#pragma once
#include "builder/TutorialState.h"

// The first level's second step: points at the gun bulbs of the resource display and stays until
// the build is over. It points at the row from the right, at its last bulb: the way to the first
// one crosses the material counter, or the other bulbs and their medal marks.
class StateFirstLevelGunUi : public TutorialState {
public:
    void enter() override;
    void update(float dt) override;

private:
    // The last bulb the display shows, or the first bulb's attach point before it shows any.
    GameObject* lastBulb() const;
};
