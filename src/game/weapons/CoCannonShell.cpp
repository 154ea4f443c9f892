/*
 * Runs a shell's life from start to kill. Start records the spawn point, attaches a trail that
 * follows the shell and registers the thinker. Each think pulls the shell back onto its range
 * circle once it has gone past, then picks a hit from this pass's ray hits and the previous pass's
 * hits ahead and passes it to onHit. onHit plays the sound and effect, widens the blast on frozen
 * pieces for ice, and then either deals radial damage or fires the hit event. m_done, set by both
 * think and onHit, decides when think kills the shell and makes every later think do nothing.
 */
#include "weapons/CoCannonShell.h"

#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "effects/CoTrailFx.h"
#include "physical/CoBody.h"
#include "platform/Sound.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoExplosive.h"

#include <algorithm>
#include <cmath>

HV_DEFINE_COMPONENT(CoCannonShell)
{
    requireComponent("placement", &CoCannonShell::m_placement);
    requireComponent("body", &CoCannonShell::m_body);
    requireComponent("raycastCollider", &CoCannonShell::m_raycastCollider);
    addProperty("radius", &CoCannonShell::m_radius);
    addProperty("maxDamage", &CoCannonShell::m_maxDamage);
    addProperty("damageType", &CoCannonShell::m_damageType);
    addProperty("maxRange", &CoCannonShell::m_maxRange);
    addProperty("effectTempl", &CoCannonShell::setEffectTempl);
    addProperty("trailTempl", &CoCannonShell::setTrailTempl);
    addProperty("soundHit", &CoCannonShell::m_soundHit);
}

// The hit event exists from construction, so another component can connect to it before the shell
// starts.
CoCannonShell::CoCannonShell() : m_hitEvent(new HitEvent) {}

void CoCannonShell::setEffectTempl(GoTempl* t)
{
    m_effectTempl = t;
}

void CoCannonShell::setTrailTempl(GoTempl* t)
{
    m_trailTempl = t;
}

void CoCannonShell::start(int phase)
{
    // Cleared at every start, so think runs until the shell reaches its range or hits something.
    m_done = false;
    // The firing weapon has placed the shell at its muzzle by now.
    m_spawnPoint = goPosition(m_owner);
    startTrail();
    registerThinker(2.0f);
}

void CoCannonShell::startTrail()
{
    if (!m_trailTempl)
        return;
    StrongPtr<GameObject> trail = m_trailTempl->instantiate(m_owner->m_envDir, false);
    if (!trail)
        return;
    // The trail needs both a trail effect and a placement to follow the shell.
    auto* fx = componentOf<CoTrailFx>(trail.get());
    CoPlacement* placement = trail->getPlacement();
    if (!fx || !placement) {
        // Never initialised, it never joins the level.
        trail->kill();
        return;
    }
    // The trail starts at the shell's current spot and follows the shell through m_target; both
    // colours are the same grey, fully transparent at one end and half opaque at the other.
    placement->setTransform(makeTranslation(goPosition(m_owner)));
    fx->m_target = m_owner;
    fx->m_color0 = Vec4(0.7f, 0.7f, 0.7f, 0.0f);
    fx->m_color1 = Vec4(0.7f, 0.7f, 0.7f, 0.5f);
    trail->init();
}

CoCannonShell::Candidate CoCannonShell::firstCandidate(const CoRaycastCollider::Hits& hits, bool skipFriends) const
{
    // The shell's team is read once; a hit counts as friendly when its object reports the same
    // team.
    const int team = CoTeamOwned::teamOf(m_owner);
    for (const StrongPtr<RaycastColliderHit>& hit : hits) {
        GameObject* go = hit ? hit->m_go.get() : nullptr;
        if (!go || go->isDestroyed())
            continue;
        if (skipFriends && CoTeamOwned::teamOf(go) == team)
            continue;
        // Distances run from the spawn point, not from the shell's current spot. With
        // kMinHitDistance 120 and m_maxRange 1000, a hit at 80 is passed over and one at 1100 ends
        // the search empty.
        const float distance = length(hit->m_point - m_spawnPoint);
        if (distance < kMinHitDistance)
            continue;
        // The first usable hit decides: one out of range ends the search.
        if (distance > m_maxRange)
            return {};
        return {go, hit->m_point, distance};
    }
    return {};
}

void CoCannonShell::think(float dt)
{
    if (m_done)
        return;
    // The hit may kill whatever holds the last reference to this object.
    StrongPtr<GameObject> self(m_owner);

    const Vec2 position = goPosition(m_owner);
    const Vec2 fromSpawn = position - m_spawnPoint;
    const float distance = length(fromSpawn);
    // Example: spawn at (0,0), shell at (300,400), distance 500 and m_maxRange 400 give back =
    // (240,320). A zero distance can only happen with a range of 0 or less, and then the shell
    // goes back to the spawn point.
    if (distance >= m_maxRange) {
        m_done = true;
        // Back onto the range circle, so that nothing shows the shell beyond its reach.
        if (m_placement) {
            // Only the translation is replaced, so the shell keeps its rotation.
            Mat3 t = m_placement->parallaxedTransform();
            const Vec2 back = distance > 0 ? fromSpawn * (m_maxRange / distance) : Vec2(0, 0);
            t.setTranslation(m_spawnPoint + back);
            m_placement->setParallaxedTransform(t);
        }
    }

    bool hitFound = false;
    // Friendly hits are skipped only among this pass's hits; the hits ahead from the previous pass
    // are taken whatever their team.
    if (m_raycastCollider && (!m_raycastCollider->m_hits.empty() || !m_raycastCollider->m_prevHitsAhead.empty())) {
        const Candidate passed = firstCandidate(m_raycastCollider->m_hits, true);
        const Candidate ahead = firstCandidate(m_raycastCollider->m_prevHitsAhead, false);
        Candidate chosen = passed;
        // Hits ahead win when this pass found nothing, or when they name a different object nearer
        // the spawn point. Example: passed at 400 and ahead at 300 on another object choose ahead;
        // the same object on both lists keeps passed.
        if (!passed.go || (ahead.go && ahead.go != passed.go && ahead.distance < passed.distance))
            chosen = ahead.go ? ahead : passed;
        if (chosen.go) {
            hitFound = true;
            onHit(chosen.go, chosen.point);
        }
    }

    // A shell that has reached its range, or has hit something and explodes on hits, dies now. A
    // shell that is taken over and has hit something stays alive for whoever handles the hit
    // event.
    if (m_done && (m_explodeOnHit || !hitFound))
        m_owner->kill();
}

void CoCannonShell::onHit(GameObject* hit, Vec2 point)
{
    // The blast may kill the object hit.
    StrongPtr<GameObject> hold(hit);
    if (!m_soundHit.empty())
        playSfx(m_soundHit);
    if (m_effectTempl) {
        if (StrongPtr<GameObject> effect = m_effectTempl->instantiate(m_owner->m_envDir, false)) {
            if (CoPlacement* placement = effect->getPlacement())
                placement->setTransform(makeTranslation(point));
            effect->init();
        }
    }
    // Set before any damage, so every later think returns at once and this hit is the shell's only
    // one.
    m_done = true;
    if (m_damageType == "ice") {
        GameObject* pieceGo = hit->findAncestorWithComponent("piece");
        if (CoPiece* piece = componentOf<CoPiece>(pieceGo)) {
            // Negative ice counts as none: its root is not a number.
            m_radius *= 1.0f + 0.4f * std::sqrt(std::max(0.0f, piece->m_freezeLevel));
        }
    }
    if (m_explodeOnHit) {
        // The body's filter group is passed to radialDamage as the group whose fixtures the blast
        // does not find.
        const int group = m_body ? m_body->m_filterGroup : 0;
        CoExplosive::radialDamage(env(), group, CoTeamOwned::teamOf(m_owner), point, m_radius, m_maxDamage,
                                  m_damageType);
    } else {
        // When taken over, nothing is damaged here: the handlers get the object and the point and
        // decide everything else.
        m_hitEvent->fire(hit, point);
    }
}
