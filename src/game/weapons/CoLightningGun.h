#pragma once
#include "core/ComponentDecl.h"
#include "core/GoTempl.h"

class CoBody;
class CoGun;
class CoPlacement;
class CoTeamOwned;

// The lightning gun: each fire event of its gun sends one lightning rod straight along the barrel.
// The rod sticks where it strikes and later calls lightning down on whatever stands above it.
class CoLightningGun : public Component {
    HV_COMPONENT(CoLightningGun)
public:
    // How far the straight aim, when the piece has one, scores a shot.
    static constexpr float kAimRange = 5000.0f;

    void start(int phase) override;
    void onFire();

    void setBulletTempl(GoTempl* t) { m_bulletTempl = t; }

    CoGun* m_gun = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;
    CoBody* m_body = nullptr;
    CoPlacement* m_placement = nullptr;

    float m_fireVel = 700.0f;
    StrongPtr<GoTempl> m_bulletTempl;

private:
    // Reports a shot that cannot be made, once per gun.
    void skipShot(const char* what);
    bool m_reported = false;
};
using CoTemplCoLightningGun = CoTemplOf<CoLightningGun>;
