#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoGun;
class CoPlacement;
class CoTeamOwned;
class GoTempl;

// The rocket launcher: each fire event of its gun sends one homing rocket out of the muzzle,
// along the fire spot's x axis at the rocket's own top speed. The launcher does not aim: the
// rocket's chaser, tied to the ship's gun manager, steers it onto whatever that manager targets.
class CoRocketLauncher : public Component {
    HV_COMPONENT(CoRocketLauncher)
public:
    CoRocketLauncher();

    void start(int phase) override;
    void onFire();

    void setRocketTempl(GoTempl* t) { m_rocketTempl = t; }

    CoGun* m_gun = nullptr;
    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;

    StrongPtr<GoTempl> m_rocketTempl;
    // The ship whose gun manager the rockets follow; found at the start.
    GameObject* m_gunManagerGo = nullptr;

private:
    // Reports a shot that cannot be made, once per launcher.
    void skipShot(const char* what);
    bool m_reported = false;
};
using CoTemplCoRocketLauncher = CoTemplOf<CoRocketLauncher>;
