/*
 * Makes the cannon fire. At start it hooks onFire to its gun's fire event, gives the lob target
 * source its launch speed and rests the barrel. Each fire event then builds one charge from the
 * bullet template, launches it from the muzzle frames at m_fireVel, gives it the gun's damage per
 * shot and, when it chases, the ship above the cannon, and then places the fire effect at the fire
 * spot. Any missing part skips the shot through a report made once per cannon.
 */
#include "weapons/CoCannon.h"

#include "ai/CoLobChaser.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoExplosive.h"
#include "weapons/CoGun.h"
#include "weapons/CoLobTargetSource.h"
#include "weapons/ProjectileShot.h"

// Binds the sibling components the cannon reads; the two template setters keep their templates in
// strong pointers held by the cannon.
HV_DEFINE_COMPONENT(CoCannon)
{
    requireComponent("gun", &CoCannon::m_gun);
    requireComponent("lobTargetSource", &CoCannon::m_lobTargetSource);
    requireComponent("placement", &CoCannon::m_placement);
    requireComponent("body", &CoCannon::m_body);
    requireComponent("teamOwned", &CoCannon::m_teamOwned);
    addProperty("bulletTempl", &CoCannon::setBulletTempl);
    addProperty("fireEffectTempl", &CoCannon::setFireEffectTempl);
    addProperty("fireVel", &CoCannon::m_fireVel);
}

void CoCannon::setBulletTempl(GoTempl* t)
{
    m_bulletTempl = t;
}

void CoCannon::setFireEffectTempl(GoTempl* t)
{
    m_fireEffectTempl = t;
}

void CoCannon::start(int phase)
{
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    // Copied once at start, so the lob aim works out its arc with the same speed the charge leaves
    // at; a later change to m_fireVel does not reach the aim.
    if (m_lobTargetSource)
        m_lobTargetSource->m_launchSpeed = m_fireVel;
    setBarrelRest(m_owner, m_placement);
}

void CoCannon::skipShot(const char* what)
{
    reportSkippedShot(m_reported, "cannon", m_owner, what, "it fires nothing");
}

void CoCannon::onFire()
{
    ShotFrames frames;
    // findShotFrames returns the name of what it could not find, or null when the frames are
    // complete; that name goes into the report.
    if (const char* missing = findShotFrames(m_owner, frames))
        return skipShot(missing);
    if (!m_bulletTempl)
        return skipShot("bulletTempl");
    const Mat3& f = frames.fireSpot;

    Projectile made = makeProjectile(m_bulletTempl.get(), m_owner);
    auto* explosive = made.go ? componentOf<CoExplosive>(made.go.get()) : nullptr;
    // A charge without its placement, body, team or explosive is discarded before it is ever
    // initialised.
    if (!made.complete() || !explosive) {
        made.discard();
        return skipShot("projectile with a placement, body, team and explosive");
    }
    // Both are copied out before launch receives made, and are used after it.
    StrongPtr<GameObject> shot = made.go;
    CoBody* body = made.body;
    launch(made, frames, m_fireVel, m_body, m_teamOwned);
    // The charge takes the cannon's second filter group, so that group's filtering treats it like
    // the cannon.
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup2;
    // The ice factor scales dps and fire rate alike, so one shot carries dps / fireRate.
    if (m_gun)
        explosive->m_maxDamage = damagePerShot(m_gun);
    if (auto* chaser = componentOf<CoLobChaser>(shot.get()))
        chaser->setShip(StrongPtr<GameObject>(m_owner->findAncestorWithComponent("ship")));
    // Initialised only after its placement, team, damage and chase ship are all set.
    shot->init();

    if (m_fireEffectTempl) {
        if (StrongPtr<GameObject> effect = m_fireEffectTempl->instantiate(m_owner->m_envDir, false)) {
            // The effect takes the whole fire-spot frame, its rotation as well as its position.
            if (CoPlacement* effectPlacement = effect->getPlacement())
                effectPlacement->setTransform(f);
            effect->init();
        }
    }
}
