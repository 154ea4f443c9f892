#pragma once
#include "core/ComponentDecl.h"

#include <vector>

class CoPlacement;
class CoShip;

// Turns the ship's throttle into motion while the battle runs: the motors of its wheel welds, and
// for a ship that carried a balloon when the battle began, a steady horizontal push on every body
// of its pieces.
class CoPowerManager : public Component {
    HV_COMPONENT(CoPowerManager)
public:
    void start(int phase) override;
    void think(float dt) override;

    CoPlacement* m_placement = nullptr;
    CoShip* m_ship = nullptr;

    // Drive magnitude (0 or more) and direction (+1 or -1), written by the ship's driving
    // behaviour. Both start at 0 so an undriven ship holds its wheels still.
    float m_throttle = 0;
    float m_throttleSign = 0;

    std::vector<StrongPtr<GameObject>> m_motors;
    bool m_balloonsChecked = false;
    bool m_hasBalloons = false;

private:
    void driveMotors();
    void pushBalloonShip();
    // Joint objects without a revolute joint, and the one report each got.
    std::vector<GameObject*> m_reportedJointless;
};
using CoTemplCoPowerManager = CoTemplOf<CoPowerManager>;
