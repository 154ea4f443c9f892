#pragma once
#include "base/RefCounted.h"
#include "core/ComponentDecl.h"
#include "weapons/ScoreShotInfo.h"

#include <cstdint>
#include <vector>

class CoGunManager;

// Chooses the enemy piece a ship's guns shoot at. Once the battle runs it asks each gun, one
// score shot at a time and a budget of shots per think, how a shot at each enemy target would
// go, simulates from the hit lists how long the guns together need to bring each target down,
// and points the gun manager at the quickest target still alive and on its ship.
class CoGunTraceAi : public Component {
    HV_COMPONENT(CoGunTraceAi)
public:
    struct GunInfo : RefCounted {
        ScoreShotInfo m_hits;
        StrongPtr<GameObject> m_gun;
    };
    struct TargetInfo : RefCounted {
        // Simulated time to destroy the target; the largest float when the guns cannot.
        float m_score = 0;
        StrongPtr<GameObject> m_target;
    };

    // Answers the gun manager's choose-target event, then thinks before it.
    void start(int phase) override;
    void think(float dt) override;

    // The guns of the ship and the enemy targets, once, at the battle's start.
    void init();
    // Simulates the fight against the target at m_targetIndex and writes its score.
    void simulateTarget();
    // Points the gun manager at the first target that lives and is not a piece cut loose.
    void pickTarget();

    // The fight simulation over the guns' latest hit lists: the time until target falls, 0 when
    // it has no hit points, the largest float when the guns cannot bring it down.
    static float simulate(const std::vector<StrongPtr<GunInfo>>& guns, GameObject* target);

    CoGunManager* m_gunManager = nullptr;
    std::vector<StrongPtr<TargetInfo>> m_targets;
    std::vector<StrongPtr<GunInfo>> m_guns;
    bool m_initialised = false;
    uint32_t m_targetIndex = 0;
    uint32_t m_gunIndex = 0;
    float m_lastPickTime = 0;
    const float m_pickPeriod = 2.0f;
};
using CoTemplCoGunTraceAi = CoTemplOf<CoGunTraceAi>;
