#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <vector>

class CoBody;
class CoPlacement;
class ScoreShotInfo;

// Aims a gun whose shots fly on a ballistic arc: each pass it solves for the launch angle that
// meets the ship's target, allowing for gravity and both ships' motion, and turns the barrel's
// joint to it; it also answers the battle AI's score shots along that arc.
class CoLobTargetSource : public Component {
    HV_COMPONENT(CoLobTargetSource)
public:
    struct Arc {
        // From +x towards +y: an upward shot has a negative angle.
        float angle = 0;
        float flightTime = 0;
    };
    struct Solution {
        float jointAngle = 0;
        float flightTime = 0;
        Vec2 launchVelocity;
    };

    // d: aim point relative to the pivot (x >= 0); r: target velocity relative to the shooter;
    // s: launch speed; g: gravity (downward positive).
    static Arc solveLob(Vec2 d, Vec2 r, float s, float g, bool high);

    // The arc sampled every 0.2 s from the pivot to the aim point, at least its two ends; an
    // endless or negative flight gives no points.
    static std::vector<Vec2> samplePath(Vec2 pivot, const Solution& solution, float g);

    void start(int phase) override;
    void think(float dt) override;
    // Two guns aiming at each other would hold each other for ever through their targets.
    void onKill() override;

    Solution aim(GameObject* target);
    void onScoreShot(GameObject* target, ScoreShotInfo& info);

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;

    Vec2 m_offset;
    bool m_highAngle = false;
    bool m_overrideTargetScore = false;

    // Set by the weapon at its start.
    float m_launchSpeed = 0;
    GameObject* m_shipGo = nullptr;
    StrongPtr<GameObject> m_lastTarget;

private:
    float gravityY();
};
using CoTemplCoLobTargetSource = CoTemplOf<CoLobTargetSource>;
