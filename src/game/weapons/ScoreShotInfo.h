#pragma once
#include "core/GameObject.h"

#include <vector>

// The answer to a score shot: the objects the shot would meet, nearest first, each with the rate
// at which the gun would take hit points off it. The list ends with the target when the path
// reaches it; an object behind something without hit points gets an all but zero rate.
class ScoreShotInfo {
public:
    struct Hit {
        StrongPtr<GameObject> m_go;
        float m_factor = 0;
    };
    std::vector<Hit> m_hits;
};
