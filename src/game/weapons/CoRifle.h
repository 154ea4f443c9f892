#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoCannonTargetSource;
class CoGun;
class CoPlacement;
class CoTeamOwned;
class GoTempl;

// The rifle: each fire event of its gun sends one fast shell straight along the barrel at a fixed
// speed; its barrel rests just above level until the straight-shot aim turns it.
class CoRifle : public Component {
    HV_COMPONENT(CoRifle)
public:
    // How far the aim source scores a straight shot.
    static constexpr float kAimRange = 5000.0f;

    void start(int phase) override;
    void onFire();

    void setBulletTempl(GoTempl* t);
    void setFireEffectTempl(GoTempl* t);

    CoCannonTargetSource* m_cannonTargetSource = nullptr;
    CoGun* m_gun = nullptr;
    CoPlacement* m_placement = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;
    CoBody* m_body = nullptr;

    StrongPtr<GoTempl> m_bulletTempl;
    StrongPtr<GoTempl> m_fireEffectTempl;
    float m_fireVel = 700.0f;

private:
    // Reports a shot that cannot be made, once per rifle.
    void skipShot(const char* what);
    bool m_reported = false;
};
using CoTemplCoRifle = CoTemplOf<CoRifle>;
