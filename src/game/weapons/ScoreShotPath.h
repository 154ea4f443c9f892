#pragma once
#include "base/Matrix.h"

#include <string>
#include <vector>

class GameObject;

// A candidate shot an aim source lays out for the battle AI: its path in design units in flight
// order, the damage type its hits would be scored under, the shooter and the object asked about.
class ScoreShotPath {
public:
    // The team is the shooter's at the time the path is made.
    explicit ScoreShotPath(GameObject* shooter);

    std::vector<Vec2> m_points;
    int m_team = -1;
    std::string m_shotType;
    GameObject* m_shooter = nullptr;
    GameObject* m_target = nullptr;
};
