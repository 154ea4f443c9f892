/*
 * Fires one canister for each fire event of the gun. Start hooks the event. onFire builds the shot
 * from bulletTempl and launches it from the barrel's fire spot. It then gives the canister the lob
 * aim's last target, the sub-bullet template and count, and each sub-bullet's share of the shot's
 * damage, then starts the shot and any fire effect. A shot that cannot be made whole is discarded,
 * and only the first problem of any kind is reported.
 */
#include "weapons/CoMirv.h"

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
#include "weapons/CoMirvCanister.h"
#include "weapons/ProjectileShot.h"

#include <string>

HV_DEFINE_COMPONENT(CoMirv)
{
    requireComponent("gun", &CoMirv::m_gun);
    requireComponent("lobTargetSource", &CoMirv::m_lobTargetSource);
    requireComponent("placement", &CoMirv::m_placement);
    requireComponent("body", &CoMirv::m_body);
    requireComponent("teamOwned", &CoMirv::m_teamOwned);
    addProperty("bulletTempl", &CoMirv::setBulletTempl);
    addProperty("subBulletTempl", &CoMirv::setSubBulletTempl);
    addProperty("numSubBullets", &CoMirv::m_numSubBullets);
    addProperty("fireEffectTempl", &CoMirv::setFireEffectTempl);
    addProperty("fireVel", &CoMirv::m_fireVel);
}

void CoMirv::start(int phase)
{
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    // The lob aim is given the same speed the shot is launched at, m_fireVel.
    if (m_lobTargetSource)
        m_lobTargetSource->m_launchSpeed = m_fireVel;
    setBarrelRest(m_owner, m_placement);
}

void CoMirv::report(const char* what)
{
    // m_reported is shared by every cause, so after the first report of any kind no other is made.
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("mirv %s has no %s", m_owner->templName(), what));
}

void CoMirv::onFire()
{
    ShotFrames frames;
    if (const char* missing = findShotFrames(m_owner, frames))
        return report((std::string(missing) + ": it fires nothing").c_str());
    if (!m_bulletTempl)
        return report("bulletTempl: it fires nothing");
    const Mat3& f = frames.fireSpot;

    Projectile made = makeProjectile(m_bulletTempl.get(), m_owner);
    auto* explosive = made.go ? componentOf<CoExplosive>(made.go.get()) : nullptr;
    auto* canister = made.go ? componentOf<CoMirvCanister>(made.go.get()) : nullptr;
    // A shot lacking its explosive or canister component is discarded whole rather than fired
    // half-built.
    if (!made.complete() || !explosive || !canister) {
        made.discard();
        return report("canister with a placement, body, team, explosive and mirvCanister: it fires nothing");
    }
    StrongPtr<GameObject> shot = made.go;
    CoBody* body = made.body;
    // The MIRV's own body is passed here, where the rifle passes null.
    launch(made, frames, m_fireVel, m_body, m_teamOwned);
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup2;
    // The ice factor scales dps and fire rate alike, so one shot carries dps / fireRate.
    const float damage = damagePerShot(m_gun);
    explosive->m_maxDamage = damage;

    // The canister reads m_target in its start to time its split, so these fields must all be set
    // before shot->init() below.
    canister->m_target = m_lobTargetSource ? m_lobTargetSource->m_lastTarget : StrongPtr<GameObject>();
    canister->m_numSubBullets = m_numSubBullets;
    canister->m_subBulletTempl = m_subBulletTempl;
    // With no sub-bullets there is no share to divide.
    canister->m_subBulletDamage = m_numSubBullets > 0 ? damage / float(m_numSubBullets) : 0.0f;
    // This is only reported: the canister is still fired and bursts without sub-bullets.
    if (m_numSubBullets > 0 && !m_subBulletTempl)
        report("subBulletTempl: its canisters burst without sub-bullets");
    shot->init();

    if (m_fireEffectTempl) {
        if (StrongPtr<GameObject> effect = m_fireEffectTempl->instantiate(m_owner->m_envDir, false)) {
            if (CoPlacement* effectPlacement = effect->getPlacement())
                effectPlacement->setTransform(f);
            effect->init();
        }
    }
}
