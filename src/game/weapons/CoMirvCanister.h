#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoExplosive;
class GoTempl;

// The MIRV's canister: it flies until it is level with its target or its time runs out, then
// bursts with its own charge and sends its sub-bullets down in a narrow random fan. Struck before
// that, it goes off as a plain charge.
class CoMirvCanister : public Component {
    HV_COMPONENT(CoMirvCanister)
public:
    // Horizontal distance from the target at which the canister splits.
    static constexpr float kReleaseDistance = 30.0f;
    static constexpr float kSubBulletSpeed = 3700.0f;
    static constexpr float kSubBulletOffset = 20.0f;
    // The whole fan, in radians (15 degrees).
    static constexpr float kFanWidth = 0.26179937f;

    void start(int phase) override;
    void think(float dt) override;
    // Blast, sub-bullets, and the canister is gone.
    void release();

    CoBody* m_body = nullptr;
    CoExplosive* m_explosive = nullptr;

    // Set by the MIRV before the canister starts.
    float m_releaseTime = 4.0f;
    int m_numSubBullets = 0;
    StrongPtr<GameObject> m_target;
    StrongPtr<GoTempl> m_subBulletTempl;
    float m_subBulletDamage = 0;
};
using CoTemplCoMirvCanister = CoTemplOf<CoMirvCanister>;
