#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

class CoBody;
class CoPlacement;
class ScoreShotInfo;

// Aims a gun whose shots fly straight: each pass it turns the barrel's joint towards the ship's
// target (its aim spot when it has one, a little lower), and it answers the battle AI's score
// shots along that line.
class CoCannonTargetSource : public Component {
    HV_COMPONENT(CoCannonTargetSource)
public:
    struct Aim {
        // The joint's target angle, the gun's own rotation taken out.
        float jointAngle = 0;
        // Unit direction from the pivot to the aim spot itself.
        Vec2 direction;
    };

    void start(int phase) override;
    void think(float dt) override;

    // From the current transforms; changes nothing.
    Aim aim(GameObject* target);
    void onScoreShot(GameObject* target, ScoreShotInfo& info);

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;

    // Length of the scored path from the pivot; the rifle, the lightning gun and the laser set it
    // at their start. The rapid rifle leaves it alone: it scores as far as its shells fly, straight
    // and untouched by gravity, until they stop at their 2500-unit range.
    float m_range = 2500;
    GameObject* m_shipGo = nullptr;

private:
    // The joint child's world position, or the gun's own when it has none.
    Vec2 pivot();
};
using CoTemplCoCannonTargetSource = CoTemplOf<CoCannonTargetSource>;
