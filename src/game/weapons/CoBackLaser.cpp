/*
 * Runs the laser's beam cycles. The gun's fire event pauses the gun and arms a cycle; each think
 * casts a ray along the barrel's fire spot and keeps the beam, impact effect and looping sound on
 * the first enemy with health. Once the beam has stayed on that target past the warm-up, it burns
 * it every tick interval. The cycle ends when the on time passes maxOnTime, which restarts the
 * gun, or when the piece comes loose, which leaves the gun paused.
 */
#include "weapons/CoBackLaser.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/AnimPlayParams.h"
#include "core/ComponentOf.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "effects/CoTileLineBetween.h"
#include "physical/WoPhysical.h"
#include "platform/Sound.h"
#include "render/CoRenderLayer.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoCannonTargetSource.h"
#include "weapons/CoGun.h"
#include "weapons/ProjectileShot.h"

#include <cmath>
#include <vector>

namespace {

// One list for every laser's beam, kept for the program's life, so that a pass allocates none.
std::vector<RayCastHit>& beamHits()
{
    // Shared by every laser; think clears it before and after each cast, so no hits outlive a
    // pass.
    static std::vector<RayCastHit> hits;
    return hits;
}

Mat3 impactTransform(Vec2 at)
{
    Mat3 t = makeRotation(CoBackLaser::kImpactAngle);
    t.setTranslation(at);
    return t;
}

} // namespace

HV_DEFINE_COMPONENT(CoBackLaser)
{
    requireComponent("gun", &CoBackLaser::m_gun);
    addProperty("lineTempl", &CoBackLaser::setLineTempl);
    addProperty("fireEffectTempl", &CoBackLaser::setFireEffectTempl);
    addProperty("maxRange", &CoBackLaser::m_maxRange);
    addProperty("maxOnTime", &CoBackLaser::m_maxOnTime);
    addProperty("warmupTime", &CoBackLaser::m_warmupTime);
}

float CoBackLaser::tickDamage(float dps, float fireRate, float maxOnTime, float warmupTime)
{
    // A gun without a fire rate never fires, and a cycle no longer than its warm-up never reaches
    // a tick: the formula's division would store an infinite or negative value for them.
    if (!(fireRate > 0) || !(maxOnTime > warmupTime))
        return 0.0f;
    // For example, dps 10, fireRate 0.5, maxOnTime 4 and warmupTime 0.5 give (2 + 4) / 3.5 * 10 *
    // 0.5, about 8.57 per tick.
    const float damage = (1.0f / fireRate + maxOnTime) / (maxOnTime - warmupTime) * dps * 0.5f;
    return std::isfinite(damage) ? damage : 0.0f;
}

void CoBackLaser::reportOnce(const char* what)
{
    // One report per laser for its whole life: after the first, any other missing part goes
    // unreported.
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("laser %s has no %s", m_owner->templName(), what));
}

void CoBackLaser::start(int phase)
{
    // The gun's own values, not slowed by ice: the ticks keep their size.
    if (m_gun) {
        // Computed once here, so later changes to the gun's dps or fire rate leave the tick size
        // as it was.
        m_tickDamage = tickDamage(m_gun->m_dps, m_gun->m_fireRate, m_maxOnTime, m_warmupTime);
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    }
    // A straight aim on the piece scores the beam's reach.
    if (auto* aim = componentOf<CoCannonTargetSource>(m_owner))
        aim->m_range = m_maxRange;
    registerThinker(2.0f);
}

void CoBackLaser::onFire()
{
    // The gun stays paused for the whole cycle; only the end of maxOnTime in think calls
    // startFiring again.
    if (m_gun)
        m_gun->pause();
    m_onTime = 0;
    m_targetTime = 0;
    // The team is read at fire time, so a laser whose side changes during a cycle keeps telling
    // friend from foe by its old side until it next fires.
    m_team = CoTeamOwned::teamOf(m_owner);
    m_firing = true;
}

bool CoBackLaser::findTargetOwner(const RayCastHit& hit, GameObject*& out) const
{
    if (!hit.object || CoTeamOwned::teamOf(hit.object) == m_team)
        return false;
    out = hit.object->findAncestorWithComponent(CoHealth::elementName());
    return out != nullptr;
}

void CoBackLaser::think(float dt)
{
    if (!m_firing)
        return;
    auto* piece = componentOf<CoPiece>(m_owner);
    // Without a piece, the laser never learns it came loose and keeps firing.
    if (!piece)
        reportOnce("piece: it cannot tell when it comes loose");
    if (piece && !piece->m_attached) {
        // Cut loose, it never fires again: its gun stays paused.
        stopBeam();
        m_firing = false;
        return;
    }

    GameObject* fireSpot = liveChild(liveChild(m_owner, "barrel"), "fireSpot");
    if (!fireSpot || !fireSpot->getPlacement()) {
        reportOnce("barrel with a fireSpot: it shows no beam");
        stopBeam();
        return;
    }
    const Mat3& w = fireSpot->getPlacement()->parallaxedTransform();
    // The fire spot's translation column is where the beam starts, and its first column is the
    // beam's direction.
    const Vec2 from(w(0, 2), w(1, 2));
    // A scaled fire spot scales the reach of the ray, not the beam's range.
    const Vec2 far = from + Vec2(w(0, 0), w(1, 0)) * m_maxRange;

    std::vector<RayCastHit>& hits = beamHits();
    hits.clear();
    if (Env* e = env())
        if (WoPhysical* physical = e->woPhysical())
            physical->rayCast(from, far, hits);
    GameObject* target = nullptr;
    float distance = 0;
    // Hits are taken in the order rayCast returns them; the first one on an enemy with health
    // wins.
    for (const RayCastHit& hit : hits) {
        if (findTargetOwner(hit, target)) {
            distance = hit.distance;
            break;
        }
    }
    hits.clear();
    // A scaled fire spot can make the ray reach past maxRange; a hit beyond it counts as no
    // target.
    if (!target || distance > m_maxRange) {
        // The cycle waits, its clocks stopped, until something crosses the beam's line.
        stopBeam();
        return;
    }
    // Uses the unit direction, so the end point lies at the hit distance whatever the fire spot's
    // scale.
    const Vec2 at = from + (far - from).normalized() * distance;
    // Both clocks advance only on frames with a target; a new target restarts the warm-up through
    // m_targetTime but not m_onTime.
    m_targetTime += dt;
    m_onTime += dt;
    if (target != m_target.get()) {
        m_target = target;
        m_targetTime = 0;
        removeImpact();
    }
    // For example, with maxOnTime 4 at 60 frames per second, the cycle ends after about 240 frames
    // with a target, however long the gaps between them.
    if (m_onTime > m_maxOnTime) {
        stopBeam();
        m_firing = false;
        if (m_gun)
            m_gun->startFiring();
        return;
    }
    updateBeam(from, at);
}

void CoBackLaser::playOnBarrel(const char* anim, bool loop)
{
    auto* animator = componentOf<CoAnimator>(m_owner->findChild("barrel"));
    if (!animator)
        return reportOnce("animator on its barrel: the barrel does not glow");
    StrongPtr<AnimPlayParams> request(new AnimPlayParams(anim));
    if (loop) {
        request->loop = true;
        request->loopOverride = true;
    }
    animator->m_play(request.get());
}

void CoBackLaser::updateBeam(Vec2 from, Vec2 to)
{
    // On the first frame of a beam, this creates the line, clears its layer parent, and starts the
    // barrel's looping glow and the sounds.
    if (!m_beam) {
        if (!m_lineTempl)
            reportOnce("lineTempl: it shows no beam");
        else
            m_beam = m_lineTempl->instantiateChild(m_owner, true);
        if (m_beam) {
            if (auto* layer = componentOf<CoRenderLayer>(m_beam.get()))
                layer->setLayerParent(nullptr);
            playOnBarrel("fire", true);
            playSfx("laserFireStart");
            m_loopSound = playSfx("laserFireLoop");
        }
    }
    if (m_beam) {
        if (auto* line = componentOf<CoTileLineBetween>(m_beam.get())) {
            line->m_p0 = from;
            line->m_p1 = to;
        } else {
            reportOnce("tileLineBetween in its lineTempl: it shows no beam");
        }
    }

    // The impact effect is created on first need and moved to the end point on every frame after.
    if (!m_impact) {
        Env* e = env();
        GoTempl* templ = e ? e->findTempl(kImpactTempl) : nullptr;
        if (!templ) {
            reportOnce("impact effect template /templs/vfx/dumbFire: its beam ends without one");
        } else if ((m_impact = templ->instantiateChild(m_owner, false))) {
            if (CoPlacement* placement = m_impact->getPlacement())
                placement->setTransform(impactTransform(to));
            if (auto* layer = componentOf<CoRenderLayer>(m_impact.get()))
                layer->setLayerParent(nullptr);
            m_impact->init();
        }
    }
    if (m_impact)
        if (CoPlacement* placement = m_impact->getPlacement())
            placement->setTransform(impactTransform(to));

    Env* e = env();
    // A tick needs the warm-up on the current target and the clock past m_nextTickTime, which is
    // kept per laser and never reset, so ticks stay at least kTickInterval apart even across
    // targets.
    if (e && m_targetTime > m_warmupTime && e->m_time > m_nextTickTime) {
        m_nextTickTime = e->m_time + kTickInterval;
        // The burn may kill the target.
        StrongPtr<GameObject> target = m_target;
        if (auto* health = componentOf<CoHealth>(target.get())) {
            const float factor = health->takeDamage(m_tickDamage, "fire");
            if (factor < 0.5f)
                playSfx("damageWeak");
        }
    }
}

void CoBackLaser::stopBeam()
{
    // Only a live beam resets the barrel to idle, so stopping with no beam leaves the barrel's
    // animation alone.
    if (m_beam) {
        m_beam->kill();
        playOnBarrel("idle", false);
        m_beam = nullptr;
    }
    removeImpact();
}

void CoBackLaser::removeImpact()
{
    if (m_impact) {
        m_impact->kill();
        m_impact = nullptr;
    }
    if (m_loopSound) {
        if (m_loopSound->m_platformPlay)
            m_loopSound->m_platformPlay->stop();
        m_loopSound = nullptr;
    }
}

void CoBackLaser::onKill()
{
    removeImpact();
    // The beam goes with this object; the target is no longer this laser's to hold.
    m_beam = nullptr;
    m_target = nullptr;
}
