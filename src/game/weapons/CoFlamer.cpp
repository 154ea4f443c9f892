/*
 * Runs the flamer's bursts. Start gives the lob aim the launch speed, hooks onFire to the gun's
 * fire event, rests the barrel and registers the thinker. onFire only arms a burst: it sets the
 * shot count and timer, loops the barrel's fire animation and caps the joint's turn speed. think
 * then fires the burst's shots one by one, spaced by totalBurstTime / bulletsInBurst, and on the
 * last one idles the barrel and sets the cap to 0. fireShot builds and launches each charge much
 * as the cannon does, with its damage split over the burst.
 */
#include "weapons/CoFlamer.h"

#include "ai/CoLobChaser.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/AnimPlayParams.h"
#include "core/ComponentOf.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoExplosive.h"
#include "weapons/CoGun.h"
#include "weapons/CoLobTargetSource.h"
#include "weapons/ProjectileShot.h"

HV_DEFINE_COMPONENT(CoFlamer)
{
    requireComponent("gun", &CoFlamer::m_gun);
    requireComponent("placement", &CoFlamer::m_placement);
    requireComponent("teamOwned", &CoFlamer::m_teamOwned);
    requireComponent("body", &CoFlamer::m_body);
    requireComponent("lobTargetSource", &CoFlamer::m_lobTargetSource);
    addProperty("bulletTempl", &CoFlamer::setBulletTempl);
    addProperty("totalBurstTime", &CoFlamer::m_totalBurstTime);
    addProperty("bulletsInBurst", &CoFlamer::m_bulletsInBurst);
    addProperty("fireVel", &CoFlamer::m_fireVel);
}

void CoFlamer::start(int phase)
{
    if (m_lobTargetSource)
        m_lobTargetSource->m_launchSpeed = m_fireVel;
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    setBarrelRest(m_owner, m_placement);
    registerThinker(2.0f);
}

void CoFlamer::playOnBarrel(const char* anim, bool loop)
{
    auto* animator = componentOf<CoAnimator>(m_owner->findChild("barrel"));
    if (!animator)
        return;
    // A new request is built for each call and handed to the barrel's animator; loop and its
    // override are set together.
    StrongPtr<AnimPlayParams> request(new AnimPlayParams(anim));
    request->loop = loop;
    request->loopOverride = loop;
    animator->m_play(request.get());
}

void CoFlamer::setTurnCap(float cap)
{
    // A flamer without a joint child simply keeps its turn speed.
    if (auto* joint = componentOf<CoRevoluteJoint>(m_owner->findChild("joint")))
        joint->setMaxTargetAngleSpeed(cap);
}

void CoFlamer::onFire()
{
    playOnBarrel("fire", true);
    // A fire event during a burst starts it afresh.
    m_shotTimer = 0;
    // The timer at 0 makes the very next think fire the first shot.
    m_shotsLeft = m_bulletsInBurst;
    setTurnCap(1.0f);
}

void CoFlamer::think(float dt)
{
    // No burst pending: the flamer does nothing between bursts.
    if (m_shotsLeft <= 0)
        return;
    if (m_shotTimer > 0) {
        // What dt takes below 0 is not carried over: the next pass fires.
        m_shotTimer -= dt;
        return;
    }
    // A shot whose parts are missing still counts against the burst, so the burst always ends.
    fireShot();
    --m_shotsLeft;
    if (m_shotsLeft == 0) {
        // The last shot ends the burst: the barrel idles and the turn cap goes back to 0.
        playOnBarrel("idle", false);
        setTurnCap(0.0f);
    } else {
        // Example: 0.8 s over 5 shots gives 0.16 s, so the five shots fire with four gaps of at
        // least 0.16 s, since a shot fires only on the pass after the timer reaches 0.
        m_shotTimer = m_totalBurstTime / float(m_bulletsInBurst);
    }
}

void CoFlamer::skipShot(const char* what)
{
    reportSkippedShot(m_reported, "flamer", m_owner, what, "its burst fires nothing");
}

void CoFlamer::fireShot()
{
    ShotFrames frames;
    // Each shot looks up the muzzle frames afresh, so shots follow the barrel as it turns during
    // the burst.
    if (const char* missing = findShotFrames(m_owner, frames))
        return skipShot(missing);
    if (!m_bulletTempl)
        return skipShot("bulletTempl");

    Projectile made = makeProjectile(m_bulletTempl.get(), m_owner);
    auto* explosive = made.go ? componentOf<CoExplosive>(made.go.get()) : nullptr;
    if (!made.complete() || !explosive) {
        made.discard();
        return skipShot("shot with a placement, body, team and explosive");
    }
    StrongPtr<GameObject> shot = made.go;
    CoBody* body = made.body;
    launch(made, frames, m_fireVel, m_body, m_teamOwned);
    // The shot takes the flamer's second filter group, so that group's filtering treats it like
    // the flamer.
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup2;
    // A whole burst carries the damage of one shot of the gun, whatever the ice.
    if (m_gun)
        explosive->m_maxDamage = damagePerShot(m_gun) / float(m_bulletsInBurst);
    if (auto* chaser = componentOf<CoLobChaser>(shot.get()))
        chaser->setShip(StrongPtr<GameObject>(m_owner->findAncestorWithComponent("ship")));
    // Initialised only after its placement, team, damage and chase ship are set.
    shot->init();
}
