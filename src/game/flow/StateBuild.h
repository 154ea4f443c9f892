#pragma once
#include "flow/DirectorState.h"

// Hands the level to the ship builder: makes it and gives the camera its controls and the ship
// indicators. The builder's go button moves on to the battle intro.
class StateBuild : public DirectorState {
public:
    void enter(DirectorState* previous) override;
    std::string name() const override { return "build"; }
};
