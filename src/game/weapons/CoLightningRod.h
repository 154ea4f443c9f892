#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"
#include "core/GoTempl.h"
#include "weapons/CoCannonShell.h"

class CoPlacement;
class CoTeamOwned;

// The lightning gun's rod. It flies as a fast shell that does not burst: where the shell strikes
// an enemy object the rod sticks, pinned by a joint, and after a random delay lightning comes
// straight down from far above onto the first thing over the rod, burning it. A rod that strikes
// its own side, or whose holder goes, just breaks into its fragment.
class CoLightningRod : public Component {
    HV_COMPONENT(CoLightningRod)
public:
    // How far above the rod the bolt starts (y grows downward).
    static constexpr float kStrikeHeight = 10000.0f;

    // Takes the shell's hits over.
    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the joint and of the shell's event, which both hold the rod back.
    void onKill() override;

    void onShellHit(GameObject* hit, Vec2 point);
    void setDamage(float damage) { m_damage = damage; }
    // Leaves the fragment and kills the rod's object.
    void die();

    void setFragmentTempl(GoTempl* t) { m_fragmentTempl = t; }
    void setJointTempl(GoTempl* t) { m_jointTempl = t; }
    void setLightningFxTempl(GoTempl* t) { m_lightningFxTempl = t; }
    void setHitSparkFxTempl(GoTempl* t) { m_hitSparkFxTempl = t; }

    CoPlacement* m_placement = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;
    CoCannonShell* m_cannonShell = nullptr;

    // Mean seconds from sticking to the strike; the strike comes between half and one and a half
    // times this.
    float m_strikeDelay = 0;
    StrongPtr<GoTempl> m_fragmentTempl;
    StrongPtr<GoTempl> m_jointTempl;
    StrongPtr<GoTempl> m_lightningFxTempl;
    StrongPtr<GoTempl> m_hitSparkFxTempl;

    bool m_stuck = false;
    StrongPtr<GameObject> m_joint;
    float m_strikeTimer = 0;
    // The launching gun writes its damage per shot here.
    float m_damage = 0;

private:
    void strike();
    // The bolt from the sky point down to the strike point, the spark and the thunder.
    void strikeEffects(Vec2 from, Vec2 to);
    // The part of the hit object that takes the bolt: the nearest one upwards with hit points, or
    // the hit object itself when none has them.
    static GameObject* findStrikeOwner(GameObject* hit);
    // Reports a step the rod has to skip, once per rod.
    void reportOnce(const char* what);
    bool m_reported = false;
    StrongPtr<CoCannonShell::HitEvent::Handler> m_shellHit;
};
using CoTemplCoLightningRod = CoTemplOf<CoLightningRod>;
