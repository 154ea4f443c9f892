#pragma once
#include "core/ComponentDecl.h"

#include <vector>

class CoPlacement;
class CoPlayerShipAi;
class CoPowerManager;

// Drives an enemy ship in battle. While the opposing ship aims elsewhere, the ship's player ship
// AI keeps it at its stand-off distance; while the opposing ship aims at it, it advances in its
// start direction until its victory piece passes a fixed x limit, holds for 8 seconds and then
// drives back the other way for good, skipping ahead when it is hurt.
class CoEnemyShipAi : public Component {
    HV_COMPONENT(CoEnemyShipAi)
public:
    enum State { NotBegun = -1, Advance = 0, Hold = 1, Retreat = 2 };

    // Takes the driving over from the player ship AI, lends it its throttle scales and keeps the
    // ship's guns.
    void start(int phase) override;
    void think(float dt) override;

    void setThrottle(float x);
    void enterState(int s);
    // Victory piece below 90 % of its hit points, or no more than half the guns still working.
    bool isHurt();

    CoPlacement* m_placement = nullptr;
    CoPowerManager* m_powerManager = nullptr;
    CoPlayerShipAi* m_playerShipAi = nullptr;
    float m_forwardThrottle = 0.5f;
    float m_backwardThrottle = 0.5f;
    float m_startDirection = 1.0f;
    float m_timer = 0;
    int m_state = NotBegun;
    float m_direction = 0;
    float m_limitX = 0;
    StrongPtr<GameObject> m_victoryPiece;
    std::vector<StrongPtr<GameObject>> m_guns;
};
using CoTemplCoEnemyShipAi = CoTemplOf<CoEnemyShipAi>;
