#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoGun;
class CoTeamOwned;
class GoTempl;

// The rapid rifle: each fire event of its gun starts a burst in which the barrel sweeps evenly
// through an arc around the angle it held at the event, firing bullets at a fixed interval along
// the way. The spread comes from the sweep alone.
class CoRapidRifle : public Component {
    HV_COMPONENT(CoRapidRifle)
public:
    void start(int phase) override;
    void think(float dt) override;
    void onFire();
    void shoot();

    void setBulletTempl(GoTempl* t) { m_bulletTempl = t; }

    CoGun* m_gun = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;
    CoBody* m_body = nullptr;

    StrongPtr<GoTempl> m_bulletTempl;
    float m_fireVel = 0;
    float m_maxAngleOffset = 0.201f;
    int m_shotsInBurst = 5;
    float m_burstLength = 0.5f;

    // Share of the burst still to run: 1 at the fire event, the burst ends at 0 or below.
    float m_burstLeft = 0;
    float m_sweepEnd = 0;
    float m_sweepSpan = 0;
    float m_shotTimer = 0;

private:
    void skipShot(const char* what);
    bool m_reported = false;
};
using CoTemplCoRapidRifle = CoTemplOf<CoRapidRifle>;
