#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

class CoBody;
class CoPlacement;

// Turns a projectile into a homing missile: after a delay it searches, by bisection, the earliest
// time at which a straight course at top speed could meet the gun manager's current target, and
// turns its velocity towards that course by at most its acceleration limit per step.
class CoTargetChaser : public Component {
    HV_COMPONENT(CoTargetChaser)
public:
    // The velocity change of one step, and the bisection passes it took.
    struct Steer {
        Vec2 change{0, 0};
        int passes = 0;
    };
    // The search never needs more passes than this; with a step time of 0 it would never end.
    static constexpr int kMaxPasses = 64;

    void start(int phase) override;
    void think(float dt) override;

    // The change towards the intercept course for a chaser at p moving with v, a target at t moving
    // with vt, over a step of dt.
    static Steer steer(const Vec2& p, const Vec2& v, const Vec2& t, const Vec2& vt, float maxSpeed, float maxAccel,
                       float dt);

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    float m_chaseDelay = 1.0f;
    float m_maxAccel = 400.0f;
    float m_maxSpeed = 1700.0f;
    // The object carrying the gun manager whose target is chased; set by the launcher.
    StrongPtr<GameObject> m_ship;
    StrongPtr<GameObject> m_aim;
};
using CoTemplCoTargetChaser = CoTemplOf<CoTargetChaser>;
