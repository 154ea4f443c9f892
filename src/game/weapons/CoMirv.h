#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoGun;
class CoLobTargetSource;
class CoPlacement;
class CoTeamOwned;
class GoTempl;

// The MIRV: each fire event of its gun lobs one canister the way a cannon lobs its charge; the
// canister carries the lob aim's target and splits over it into a fan of sub-bullets that share
// the shot's damage.
class CoMirv : public Component {
    HV_COMPONENT(CoMirv)
public:
    void start(int phase) override;
    void onFire();

    void setBulletTempl(GoTempl* t) { m_bulletTempl = t; }
    void setSubBulletTempl(GoTempl* t) { m_subBulletTempl = t; }
    void setFireEffectTempl(GoTempl* t) { m_fireEffectTempl = t; }

    CoGun* m_gun = nullptr;
    CoLobTargetSource* m_lobTargetSource = nullptr;
    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;

    StrongPtr<GoTempl> m_bulletTempl;
    StrongPtr<GoTempl> m_subBulletTempl;
    // A template that names no count releases nothing.
    int m_numSubBullets = 0;
    StrongPtr<GoTempl> m_fireEffectTempl;
    float m_fireVel = 700.0f;

private:
    // Reports a shot that cannot be made (or made whole), once per MIRV.
    void report(const char* what);
    bool m_reported = false;
};
using CoTemplCoMirv = CoTemplOf<CoMirv>;
