#pragma once
#include "core/ComponentDecl.h"

class CoPlacement;
class CoSwfRender;

// The aiming reticle below a ship: while the ship's gun manager has a live target and a gun still
// works, it starts at the ship's captain spot and glides onto the target, then follows it. Losing
// the target or the last working gun leaves it where it is; the next target starts it afresh.
class CoShipReticle : public Component {
    HV_COMPONENT(CoShipReticle)
public:
    void start(int phase) override;
    void think(float dt) override;

    // Puts the reticle at the ship's captain spot (else its fire spot, else the origin).
    void placeAtShip(GameObject* ship);

    void setMinMove(const float& v) { m_minMove = v; }
    void setLerpScale(const float& v) { m_lerpScale = v; }

    CoPlacement* m_placement = nullptr;
    CoSwfRender* m_swfRender = nullptr;
    float m_minMove = 20;
    float m_lerpScale = 0.05f;
    StrongPtr<GameObject> m_target;
    bool m_following = false;
};
using CoTemplCoShipReticle = CoTemplOf<CoShipReticle>;

// Whether a live object at or below ship carries a gun that is not disabled.
bool shipHasLiveGun(GameObject* ship);
