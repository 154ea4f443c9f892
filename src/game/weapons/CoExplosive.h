#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <string>

class CoBody;
class CoPiece;
class CoPlacement;
class CollisionCallback;
class GoTempl;
class phContact;

// A charge that blows up: it arms shortly after it starts, goes off at its first touch once armed
// or when its fuse runs out, and hurts everything around it through the radial damage, which is
// also what every other blast of the game goes through.
class CoExplosive : public Component {
    HV_COMPONENT(CoExplosive)
public:
    // Deals the full damage once to each object with hit points within the radius of the centre.
    // Objects of the attacking team are spared unless they belong to a piece cut off from its
    // ship; a damage spreader hands its hit on to the live pieces welded to it. Fixtures whose
    // first group is ignoreGroup are not found (when it is 0 or below). "damageWeak" plays when
    // the blast mostly hit material that resists it.
    static void radialDamage(Env* env, int ignoreGroup, int team, Vec2 center, float radius, float damage,
                             std::string damageType);

    void start(int phase) override;
    void think(float dt) override;
    void onKill() override;

    // Sets the charge off at once: sound, blast, effect, and the charge is killed.
    void explode();
    // From now on any touch sets it off; a second call does nothing.
    void arm();
    void onContact(GameObject* other, phContact* contact);

    void setEffectTempl(GoTempl* t);

    CoPiece* m_piece = nullptr;
    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;

    float m_radius = 0;
    float m_maxDamage = 0;
    float m_maxTime = 10.0f;
    StrongPtr<GoTempl> m_effectTempl;
    std::string m_damageType = "normal";
    bool m_friendlyFire = false;
    bool m_disconnectArm = false;
    std::string m_soundExplode = "explosiveExplode";

    float m_armCountdown = 0.1f;
    bool m_armed = false;
    bool m_exploded = false;
    StrongPtr<CollisionCallback> m_contacts;
};
using CoTemplCoExplosive = CoTemplOf<CoExplosive>;
