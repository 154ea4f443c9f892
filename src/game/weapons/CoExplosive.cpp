/*
 * Holds the radial damage that every blast goes through, and the charge built on it. Start hooks
 * arming to the piece's disconnection when asked and registers the thinker. Each think runs the
 * arming countdown and the fuse. arm subscribes to the charge's contacts, the first of which runs
 * onContact, which may widen the radius for ice before calling explode. explode runs once, deals
 * radialDamage around the charge, places the effect and kills the charge, and onKill turns the
 * contact subscription off so it no longer calls back into the charge.
 */
#include "weapons/CoExplosive.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CollisionCallback.h"
#include "physical/WoPhysical.h"
#include "platform/Sound.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "ship/CoWeld.h"

#include <cmath>
#include <unordered_set>
#include <vector>

void CoExplosive::radialDamage(Env* env, int ignoreGroup, int team, Vec2 center, float radius, float damage,
                               std::string damageType)
{
    // Without an environment or a physical world the blast damages nothing and plays no sound.
    WoPhysical* world = env ? env->woPhysical() : nullptr;
    if (!world)
        return;
    std::vector<CircleQueryHit> hits;
    world->queryCircle(center, radius, ignoreGroup, hits);

    // Damage follows the order in which objects were first chosen, so the same blast kills the
    // same pieces in the same order from run to run. The strong pointers keep chosen objects
    // alive while the damage kills some of them.
    std::unordered_set<GameObject*> seen;
    std::vector<StrongPtr<GameObject>> chosen;
    // Each object is chosen at most once, however many of its fixtures or welds lead to it.
    auto choose = [&](GameObject* go) {
        if (seen.insert(go).second)
            chosen.emplace_back(go);
    };
    for (const CircleQueryHit& hit : hits) {
        GameObject* go = hit.object;
        if (!go || go->isDestroyed())
            continue;
        // A friend is spared unless the piece found above it exists and is no longer attached; a
        // friend with no piece above it is always spared.
        if (CoTeamOwned::teamOf(go) == team) {
            GameObject* pieceGo = go->findAncestorWithComponent("piece");
            CoPiece* piece = pieceGo ? componentOf<CoPiece>(pieceGo) : nullptr;
            if (!piece || piece->m_attached)
                continue;
        }
        // The damage goes to the ancestor that has health, so a hit on a fixture without health
        // still hurts the object above it that owns the hit points.
        GameObject* healthGo = go->findAncestorWithComponent("health");
        CoHealth* health = healthGo ? componentOf<CoHealth>(healthGo) : nullptr;
        if (!health)
            continue;
        // A damage spreader takes none of the blast itself: it only fires its damaged event and
        // hands the hit on to the welded pieces whose health does not spread. Ice skips this
        // branch, so a spreader takes ice damage itself.
        if (damageType != "ice" && health->m_damageSpreader) {
            health->m_damagedEvent->fire();
            CoPiece* piece = componentOf<CoPiece>(healthGo);
            if (!piece)
                continue;
            for (const StrongPtr<GameObject>& weldGo : piece->getWelds()) {
                CoWeld* weld = weldGo ? componentOf<CoWeld>(weldGo.get()) : nullptr;
                if (!weld)
                    continue;
                for (const StrongPtr<GameObject>& other : weld->m_pieces) {
                    // The spreader itself and destroyed pieces are not chosen through its welds.
                    if (!other || other->isDestroyed() || other.get() == healthGo)
                        continue;
                    CoHealth* otherHealth = componentOf<CoHealth>(other.get());
                    // Pieces that spread damage are not chosen this way, so the hit is passed on
                    // across only one weld.
                    if (otherHealth && !otherHealth->m_damageSpreader)
                        choose(other.get());
                }
            }
            continue;
        }
        choose(healthGo);
    }

    // The factor that applyDamage returns is averaged over the objects damaged. Example: factors
    // 1.0, 0.2 and 0.1 give 1.3 / 3 ≈ 0.43, below 0.5, so "damageWeak" plays; no damaged object
    // means no sound.
    float factorSum = 0;
    int damaged = 0;
    for (const StrongPtr<GameObject>& go : chosen) {
        CoHealth* health = componentOf<CoHealth>(go.get());
        if (!health)
            continue;
        factorSum += health->applyDamage(damage, damageType);
        ++damaged;
    }
    if (damaged > 0 && factorSum / float(damaged) < 0.5f)
        playSfx("damageWeak");
}

HV_DEFINE_COMPONENT(CoExplosive)
{
    requireComponent("piece", &CoExplosive::m_piece);
    requireComponent("placement", &CoExplosive::m_placement);
    requireComponent("body", &CoExplosive::m_body);
    addProperty("radius", &CoExplosive::m_radius);
    addProperty("maxDamage", &CoExplosive::m_maxDamage);
    addProperty("maxTime", &CoExplosive::m_maxTime);
    addProperty("effectTempl", &CoExplosive::setEffectTempl);
    addProperty("damageType", &CoExplosive::m_damageType);
    addProperty("friendlyFire", &CoExplosive::m_friendlyFire);
    addProperty("disconnectArm", &CoExplosive::m_disconnectArm);
    addProperty("soundExplode", &CoExplosive::m_soundExplode);
}

void CoExplosive::setEffectTempl(GoTempl* t)
{
    m_effectTempl = t;
}

void CoExplosive::start(int phase)
{
    // With disconnectArm the charge also arms when its piece is cut loose, besides the countdown
    // in think.
    if (m_disconnectArm) {
        if (m_piece) {
            m_piece->m_disconnectedEvent->connect(m_owner, [this] { arm(); });
        } else {
            // Nothing can cut it loose: it arms by its countdown alone.
            reportError(formatString("explosive %s arms at disconnection but has no piece", m_owner->templName()));
        }
    }
    registerThinker(2.0f);
}

void CoExplosive::think(float dt)
{
    // The countdown runs down by dt each pass. Example: with the default 0.1 and dt 0.04 it reads
    // 0.06, then 0.02, then -0.02, so the charge arms on the third pass.
    if (!m_armed) {
        m_armCountdown -= dt;
        if (m_armCountdown <= 0)
            arm();
    }
    // The fuse burns whether or not the charge is armed, and m_maxTime is used up in place: after
    // 10 seconds by default the charge explodes untouched.
    m_maxTime -= dt;
    if (m_maxTime <= 0)
        explode();
}

void CoExplosive::onKill()
{
    // The subscription holds this object: letting go of it breaks the cycle. The subscription
    // itself stays, as contacts of this pass may still be queued against it.
    if (m_contacts) {
        m_contacts->setActive(false);
        m_contacts->m_owner = nullptr;
    }
}

void CoExplosive::arm()
{
    // Once armed or exploded, a call does nothing, so only one subscription is ever made.
    if (m_armed || m_exploded)
        return;
    // The subscription is held by m_contacts; every contact it reports goes to onContact.
    m_contacts = new CollisionCallback(
        m_owner, 0xffffffffu, 0xffffffffu, m_owner,
        [this](GameObject* other, phContact* contact) { onContact(other, contact); }, CollisionCallback::Handler());
    m_armed = true;
}

void CoExplosive::onContact(GameObject* other, phContact* contact)
{
    // The first contact turns the subscription off, so later contacts of the charge do not run
    // this again.
    if (m_contacts)
        m_contacts->setActive(false);
    if (m_damageType == "ice") {
        GameObject* pieceGo = other ? other->findAncestorWithComponent("piece") : nullptr;
        if (CoPiece* piece = pieceGo ? componentOf<CoPiece>(pieceGo) : nullptr) {
            // Negative ice counts as none: its root is not a number.
            float factor = 1.0f + 0.4f * std::sqrt(std::max(0.0f, piece->m_freezeLevel));
            // Example: freeze level 1 gives a factor of 1.4, so a radius of 50 becomes 70 before
            // the blast.
            m_radius *= factor;
            logFormat("explosive", "ice rad x%.2f", double(factor));
        }
    }
    explode();
}

void CoExplosive::explode()
{
    // A fuse and a touch in the same pass set it off once.
    if (m_exploded || m_owner->isDestroyed())
        return;
    m_exploded = true;
    // The blast may kill whatever holds the last reference to this object.
    StrongPtr<GameObject> self(m_owner);
    if (!m_soundExplode.empty())
        playSfx(m_soundExplode);
    const Vec2 center = goPosition(m_owner);
    // Without friendly fire the charge's own team is the one that radialDamage spares.
    const int team = m_friendlyFire ? -10 : CoTeamOwned::teamOf(m_owner);
    // Fixtures in the charge's own filter group are left out of the blast query.
    const int group = m_body ? m_body->m_filterGroup : 0;
    radialDamage(env(), group, team, center, m_radius, m_maxDamage, m_damageType);
    if (m_effectTempl) {
        if (StrongPtr<GameObject> effect = m_effectTempl->instantiate(m_owner->m_envDir, false)) {
            if (CoPlacement* placement = effect->getPlacement())
                placement->setTransform(makeTranslation(center));
            effect->init();
        }
    }
    // Turned off before the kill, as onKill does too, so no queued contact starts a second
    // explode.
    if (m_contacts)
        m_contacts->setActive(false);
    m_owner->kill();
}
