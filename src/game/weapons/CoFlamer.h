#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoGun;
class CoLobTargetSource;
class CoPlacement;
class CoTeamOwned;
class GoTempl;

// The flamer: each fire event of its gun starts a burst, and its own think spreads the burst's
// shots evenly over "totalBurstTime", each a small charge thrown like a cannon's carrying an equal
// share of one shot's damage. While it bursts the barrel loops its "fire" animation and turns no
// faster than one radian per second; afterwards it idles and turns freely.
class CoFlamer : public Component {
    HV_COMPONENT(CoFlamer)
public:
    void start(int phase) override;
    void think(float dt) override;
    void onFire();
    void fireShot();

    void setBulletTempl(GoTempl* t) { m_bulletTempl = t; }

    CoGun* m_gun = nullptr;
    CoPlacement* m_placement = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;
    CoBody* m_body = nullptr;
    CoLobTargetSource* m_lobTargetSource = nullptr;

    StrongPtr<GoTempl> m_bulletTempl;
    float m_totalBurstTime = 0.8f;
    int m_bulletsInBurst = 5;
    float m_fireVel = 1600.0f;

    // Seconds until the next shot of the burst, and the shots still to come.
    float m_shotTimer = 0;
    int m_shotsLeft = 0;

private:
    void playOnBarrel(const char* anim, bool loop);
    void setTurnCap(float cap);
    // Reports a shot that cannot be made, once per flamer.
    void skipShot(const char* what);
    bool m_reported = false;
};
using CoTemplCoFlamer = CoTemplOf<CoFlamer>;
