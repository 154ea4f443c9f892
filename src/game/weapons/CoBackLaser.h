#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"
#include "core/GoTempl.h"

class CoGun;
class SoundPlay;
struct RayCastHit;

// The laser: each fire event of its gun starts a beam cycle. The gun waits while the laser holds a
// beam along its fire spot on the first enemy object with hit points within reach, burning it in
// ticks once the beam has stayed on it for the warm-up. When the beam has been on targets for
// "maxOnTime" the cycle ends and the gun counts down a full fire interval again.
class CoBackLaser : public Component {
    HV_COMPONENT(CoBackLaser)
public:
    // Seconds between damage ticks.
    static constexpr float kTickInterval = 0.5f;
    // The impact effect always stands turned by this, whatever the beam's direction.
    static constexpr float kImpactAngle = -1.5707963f;
    static constexpr const char* kImpactTempl = "/templs/vfx/dumbFire";

    // A cycle's damage spread over the ticks that fit in its beam time after the warm-up; 0 when
    // none fit or the gun never fires.
    static float tickDamage(float dps, float fireRate, float maxOnTime, float warmupTime);

    void start(int phase) override;
    void think(float dt) override;
    // Takes the impact effect and the looping sound away; the beam goes with the object.
    void onKill() override;
    void onFire();

    void setLineTempl(GoTempl* t) { m_lineTempl = t; }
    void setFireEffectTempl(GoTempl* t) { m_fireEffectTempl = t; }

    CoGun* m_gun = nullptr;

    StrongPtr<GoTempl> m_lineTempl;
    // Kept for the templates' sake; the laser shows its own impact effect.
    StrongPtr<GoTempl> m_fireEffectTempl;
    float m_maxRange = 1.0f;
    float m_maxOnTime = 4.0f;
    float m_warmupTime = 0.5f;

    bool m_firing = false;
    float m_tickDamage = 0;
    float m_nextTickTime = 0;
    float m_onTime = 0;
    float m_targetTime = 0;
    int m_team = -1;
    StrongPtr<GameObject> m_target;
    StrongPtr<GameObject> m_beam;
    StrongPtr<GameObject> m_impact;
    StrongPtr<SoundPlay> m_loopSound;

private:
    void updateBeam(Vec2 from, Vec2 to);
    void stopBeam();
    void removeImpact();
    // The object with hit points that a ray hit stops on: the hit object or its nearest ancestor
    // with "health", unless the hit is on the laser's own side.
    bool findTargetOwner(const RayCastHit& hit, GameObject*& out) const;
    void playOnBarrel(const char* anim, bool loop);
    // Reports a step the laser has to skip, once per laser.
    void reportOnce(const char* what);
    bool m_reported = false;
};
using CoTemplCoBackLaser = CoTemplOf<CoBackLaser>;
