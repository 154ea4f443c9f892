#pragma once
#include "flow/DirectorState.h"

// The first state of a level restarted to edit an enemy ship: with the physics off, the enemy
// ship named by enemyEditShipName is replaced, at the same place, by an instance of its own
// template, and the ship builder opens on it. The go button goes on to the battle intro as in a
// normal build.
class StateEnemyBuild : public DirectorState {
public:
    // A level without that ship is reported (assertion "editShip") and the state does nothing more.
    void enter(DirectorState* previous) override;
    std::string name() const override { return "enemyBuild"; }
};
