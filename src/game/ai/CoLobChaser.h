#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

class CoBody;
class CoPlacement;

// Steers a falling projectile so that its arc meets a target: predicts when its free-fall height
// equals the aim point's and changes the horizontal velocity towards closing the gap by then, as
// far as the acceleration limit allows in one step. Gravity alone governs the vertical motion.
// The target is "target" or, once that is gone, the current target of the ship's gun manager;
// without a ship the chaser never steers.
class CoLobChaser : public Component {
    HV_COMPONENT(CoLobChaser)
public:
    void start(int phase) override;
    void think(float dt) override;

    // The meeting time of a projectile at p moving with v under gravity gy and a target at t moving
    // with vt, in the vertical; horizontal gaps choose between two future roots.
    static float meetingTime(const Vec2& p, const Vec2& v, const Vec2& t, const Vec2& vt, float gy);
    // The change of horizontal velocity that closes the gap at time t; 0 for a time too near now.
    static float neededChange(const Vec2& p, const Vec2& v, const Vec2& t, const Vec2& vt, float time);

    void setTarget(const StrongPtr<GameObject>& target) { m_target = target; }
    void setShip(const StrongPtr<GameObject>& ship) { m_ship = ship; }

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    float m_chaseDelay = 0.1f;
    float m_maxAccel = 400.0f;
    StrongPtr<GameObject> m_target;
    StrongPtr<GameObject> m_ship;

private:
    // The live target, refreshed from the gun manager when needed; null when there is none.
    GameObject* currentTarget();
};
using CoTemplCoLobChaser = CoTemplOf<CoLobChaser>;
