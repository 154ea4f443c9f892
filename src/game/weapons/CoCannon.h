#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoGun;
class CoLobTargetSource;
class CoPlacement;
class CoTeamOwned;
class GoTempl;

// The cannon: each fire event of its gun throws one explosive charge from the barrel's muzzle on
// a ballistic arc, and the barrel rests just above level until the lob aim turns it.
class CoCannon : public Component {
    HV_COMPONENT(CoCannon)
public:
    void start(int phase) override;
    void onFire();

    void setBulletTempl(GoTempl* t);
    void setFireEffectTempl(GoTempl* t);

    CoGun* m_gun = nullptr;
    CoLobTargetSource* m_lobTargetSource = nullptr;
    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;

    StrongPtr<GoTempl> m_bulletTempl;
    StrongPtr<GoTempl> m_fireEffectTempl;
    float m_fireVel = 700.0f;

private:
    // Reports a shot that cannot be made, once per cannon.
    void skipShot(const char* what);
    bool m_reported = false;
};
using CoTemplCoCannon = CoTemplOf<CoCannon>;
