#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoGun;
class CoLobTargetSource;
class CoPlacement;
class CoTeamOwned;
class GoTempl;

// The time bomber: each fire event of its gun throws one bomb from the barrel's muzzle along the
// barrel, on the arc its lob aim chose. The bomb keeps its own collision group and its own fuse;
// the bomber sets only its velocity, team and damage.
class CoTimeBomber : public Component {
    HV_COMPONENT(CoTimeBomber)
public:
    void start(int phase) override;
    void onFire();

    void setBulletTempl(GoTempl* t) { m_bulletTempl = t; }
    void setFireEffectTempl(GoTempl* t) { m_fireEffectTempl = t; }

    CoGun* m_gun = nullptr;
    CoLobTargetSource* m_lobTargetSource = nullptr;
    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;

    StrongPtr<GoTempl> m_bulletTempl;
    // Kept with the template only: a bomb leaves without a muzzle effect.
    StrongPtr<GoTempl> m_fireEffectTempl;
    float m_fireVel = 700.0f;

private:
    // Reports a shot that cannot be made, once per bomber.
    void skipShot(const char* what);
    bool m_reported = false;
};
using CoTemplCoTimeBomber = CoTemplOf<CoTimeBomber>;
