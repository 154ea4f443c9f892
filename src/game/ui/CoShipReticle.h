#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

class CoPlacement;
class CoSwfRender;

// The aiming reticle below a ship: while the ship's gun manager has a live target and a gun still
// works, it starts at the ship's captain spot and glides onto the target, then follows it. Losing
// the target or the last working gun, or the battle being decided, stops it where it is and hides
// it: left in view it would mark empty ground where a piece was; the next target starts it afresh
// from the ship.
class CoShipReticle : public Component {
    HV_COMPONENT(CoShipReticle)
public:
    void start(int phase) override;
    void think(float dt) override;

    // Puts the reticle at the ship's captain spot (else its fire spot, else the origin).
    void placeAtShip(GameObject* ship);
    // Shows the reticle in the colour its template gave it, or hides it.
    void show(bool shown);

    void setMinMove(const float& v) { m_minMove = v; }
    void setLerpScale(const float& v) { m_lerpScale = v; }

    CoPlacement* m_placement = nullptr;
    CoSwfRender* m_swfRender = nullptr;
    float m_minMove = 20;
    float m_lerpScale = 0.05f;
    StrongPtr<GameObject> m_target;
    bool m_following = false;
    // The colour its template gave it, taken at start.
    Vec4 m_shownColor{1, 1, 1, 1};
};
using CoTemplCoShipReticle = CoTemplOf<CoShipReticle>;

// Whether a live object at or below ship carries a gun that is not disabled.
bool shipHasLiveGun(GameObject* ship);
