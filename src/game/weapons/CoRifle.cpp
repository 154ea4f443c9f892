/*
 * Fires one cannon-shell bullet per gun fire event. Start sets the straight-shot aim's range,
 * hooks the event and rests the barrel. onFire builds the bullet and launches it from the fire
 * spot without the ship's motion. It then gives the bullet one shot's share of the gun's damage
 * and the rifle's collision group, and starts it and any fire effect at the fire spot. A shot with
 * a missing part is dropped, and only the first such problem is reported.
 */
#include "weapons/CoRifle.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoCannonShell.h"
#include "weapons/CoCannonTargetSource.h"
#include "weapons/CoGun.h"
#include "weapons/ProjectileShot.h"

HV_DEFINE_COMPONENT(CoRifle)
{
    requireComponent("cannonTargetSource", &CoRifle::m_cannonTargetSource);
    requireComponent("gun", &CoRifle::m_gun);
    requireComponent("placement", &CoRifle::m_placement);
    requireComponent("teamOwned", &CoRifle::m_teamOwned);
    requireComponent("body", &CoRifle::m_body);
    addProperty("bulletTempl", &CoRifle::setBulletTempl);
    addProperty("fireEffectTempl", &CoRifle::setFireEffectTempl);
    addProperty("fireVel", &CoRifle::m_fireVel);
}

// A null template is stored as is; onFire then reports it and fires nothing.
void CoRifle::setBulletTempl(GoTempl* t)
{
    m_bulletTempl = t;
}

void CoRifle::setFireEffectTempl(GoTempl* t)
{
    m_fireEffectTempl = t;
}

void CoRifle::start(int phase)
{
    if (m_cannonTargetSource)
        m_cannonTargetSource->m_range = kAimRange;
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    setBarrelRest(m_owner, m_placement);
}

void CoRifle::skipShot(const char* what)
{
    reportSkippedShot(m_reported, "rifle", m_owner, what, "it fires nothing");
}

void CoRifle::onFire()
{
    ShotFrames frames;
    if (const char* missing = findShotFrames(m_owner, frames))
        return skipShot(missing);
    if (!m_bulletTempl)
        return skipShot("bulletTempl");
    const Mat3& f = frames.fireSpot;

    Projectile made = makeProjectile(m_bulletTempl.get(), m_owner);
    auto* shell = made.go ? componentOf<CoCannonShell>(made.go.get()) : nullptr;
    // A bullet without a cannon shell is discarded rather than fired, since the shell is what
    // carries its damage.
    if (!made.complete() || !shell) {
        made.discard();
        return skipShot("bullet with a placement, body, team and cannon shell");
    }
    StrongPtr<GameObject> shot = made.go;
    CoBody* body = made.body;
    // A bullet is fast enough that the ship's own motion is left out: it flies where it points.
    launch(made, frames, m_fireVel, nullptr, m_teamOwned);
    // The ice factor scales dps and fire rate alike, so one shot carries dps / fireRate.
    if (m_gun)
        shell->m_maxDamage = damagePerShot(m_gun);
    // The rifle's own group keeps the bullet off its own ship's bodies that share it.
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup;
    shot->init();

    // The effect is optional and is placed only when it has a placement. f still refers to frames,
    // which lives for this call.
    if (m_fireEffectTempl) {
        if (StrongPtr<GameObject> effect = m_fireEffectTempl->instantiate(m_owner->m_envDir, false)) {
            if (CoPlacement* effectPlacement = effect->getPlacement())
                effectPlacement->setTransform(f);
            effect->init();
        }
    }
}
