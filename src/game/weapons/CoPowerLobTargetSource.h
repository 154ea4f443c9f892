#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

class CoBody;
class CoPlacement;

// A second kind of lob aim: it leaves the barrel where it points and searches instead for the
// launch speed at which a shot from the barrel's fire spot meets the ship's target. Each pass it
// keeps the launch point and velocity it found.
class CoPowerLobTargetSource : public Component {
    HV_COMPONENT(CoPowerLobTargetSource)
public:
    struct Search {
        float speed = 0;
        // Passes of the search: halvings of the bracket and random draws alike.
        int steps = 0;
    };
    // With a relative horizontal speed that stays 0 the bracket never narrows; the search stops
    // after this many passes all told.
    static constexpr int kMaxSteps = 64;

    // The launch speed, between 10 and maxSpeed, at which a shot from s along w (on top of the
    // barrel's own velocity vB) passes level with the aim point t (moving with vT) at its height,
    // under gravity g (downward positive).
    static Search searchSpeed(Vec2 s, Vec2 vB, Vec2 w, Vec2 t, Vec2 vT, float g, float maxSpeed);

    void start(int phase) override;
    void think(float dt) override;
    // Two guns aiming at each other would hold each other for ever through their targets.
    void onKill() override;

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;

    float m_maxSpeed = 1700.0f;
    // In the fire spot's frame.
    Vec2 m_launchDir{1.0f, 0.0f};
    Vec2 m_launchPoint{0.0f, 0.0f};
    Vec2 m_launchVel{0.0f, 0.0f};
    StrongPtr<GameObject> m_target;
    GameObject* m_shipGo = nullptr;

private:
    bool m_reported = false;
};
using CoTemplCoPowerLobTargetSource = CoTemplOf<CoPowerLobTargetSource>;
