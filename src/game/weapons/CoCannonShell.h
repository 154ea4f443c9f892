#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"
#include "physical/CoRaycastCollider.h"

#include <string>

class CoBody;
class CoPlacement;
class GoTempl;

// A fast shell that flies straight: it finds its hit in its ray-cast collider's lists, so it
// misses nothing between steps, ignores what lies close to where it was fired and stops at its
// range. A hit blows up around the hit point, unless another component has taken the shell over,
// which then hears of the hit through the hit event and decides the shell's fate itself.
class CoCannonShell : public Component {
    HV_COMPONENT(CoCannonShell)
public:
    using HitEvent = GoEventT<void(GameObject*, Vec2)>;

    // Hits nearer the spawn point than this are the shooter's own surroundings.
    static constexpr float kMinHitDistance = 120.0f;

    CoCannonShell();

    // Remembers the spawn point and starts the trail.
    void start(int phase) override;
    void think(float dt) override;

    void setEffectTempl(GoTempl* t);
    void setTrailTempl(GoTempl* t);

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    CoRaycastCollider* m_raycastCollider = nullptr;

    float m_radius = 0;
    float m_maxDamage = 0;
    std::string m_damageType;
    float m_maxRange = 0;
    StrongPtr<GoTempl> m_effectTempl;
    StrongPtr<GoTempl> m_trailTempl;
    std::string m_soundHit = "bulletHit";

    bool m_explodeOnHit = true;
    StrongPtr<HitEvent> m_hitEvent;

    Vec2 m_spawnPoint{0, 0};
    bool m_done = false;

private:
    struct Candidate {
        GameObject* go = nullptr;
        Vec2 point{0, 0};
        float distance = 0;
    };
    // The first usable hit of a list in ray order, when it lies within range; friendly hits are
    // passed over only when asked.
    Candidate firstCandidate(const CoRaycastCollider::Hits& hits, bool skipFriends) const;
    void startTrail();
    void onHit(GameObject* hit, Vec2 point);
};
using CoTemplCoCannonShell = CoTemplOf<CoCannonShell>;
