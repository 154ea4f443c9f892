#pragma once
#include "core/ComponentDecl.h"

class CoGunManager;
class CoPlacement;
class CoPowerManager;

// Drives a ship toward a stand-off distance of about 2300 units along x from the piece its guns
// aim at, through the power manager's throttle, matching the enemy's own drive when both go the
// same way. Unless told to drive only, it also points the gun manager at the piece of the target
// flag with the lowest id whenever the manager is about to choose a target.
class CoPlayerShipAi : public Component {
    HV_COMPONENT(CoPlayerShipAi)
public:
    void start(int phase) override;
    void think(float dt) override;

    // x is a drive along the world x axis (+1 toward growing x); the ship's facing picks the
    // forward or backward scale.
    void setThrottle(float x);
    void pickFlagTarget();

    // The direction to drive in (-1, 0, +1), from the sign of the current drive c, the distance
    // d to the target along x and the direction w toward it.
    static int chooseDirection(int c, float d, int w);
    // The signed drive for a direction n at distance d, adding the enemy's drive m when both go
    // the same way.
    static float driveFor(int n, float d, float m);

    // The signed drive of a ship along the world x axis: its mirror sign times its throttle sign
    // times its throttle.
    static float currentDrive(CoPlacement* placement, CoPowerManager* power);
    // Writes the drive x into the power manager with the scales for the two facings.
    static void applyThrottle(CoPlacement* placement, CoPowerManager* power, float x, float forward, float backward);

    CoPlacement* m_placement = nullptr;
    CoGunManager* m_gunManager = nullptr;
    CoPowerManager* m_powerManager = nullptr;
    float m_forwardThrottle = 1.0f;
    float m_backwardThrottle = 1.0f;
    bool m_drivingOnly = false;
    // Switched by an enemy ship AI on the same ship.
    bool m_enabled = true;
};
using CoTemplCoPlayerShipAi = CoTemplOf<CoPlayerShipAi>;
