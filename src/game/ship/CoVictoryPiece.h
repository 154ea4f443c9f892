#pragma once
#include "core/ComponentDecl.h"

class CoHealth;

// Marks a piece its side must keep: the ship's connectivity search starts from it, the enemy's
// guns aim at it, and when its health dies it tells the level logic, which decides the battle
// once a team has none left. The environment lists the objects that carry it.
class CoVictoryPiece : public Component {
    HV_COMPONENT(CoVictoryPiece)
public:
    // Listens to the health's death; without a health the piece can never be lost.
    void start(int phase) override;
    // Runs inside the killing hit: the piece is still alive and still listed.
    void onDeath();

    CoHealth* m_health = nullptr;
};
using CoTemplCoVictoryPiece = CoTemplOf<CoVictoryPiece>;
