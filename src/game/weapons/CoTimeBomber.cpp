/*
 * Throws one bomb per fire event of the gun. It gets the barrel and fire-spot frames, makes a bomb
 * from bulletTempl, and launches it at fireVel plus the bomber's own velocity, on the bomber's
 * team. start gives fireVel to the lob target source, so the aim and the throw use one speed, and
 * sets the barrel at rest.
 */
#include "weapons/CoTimeBomber.h"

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

HV_DEFINE_COMPONENT(CoTimeBomber)
{
    requireComponent("gun", &CoTimeBomber::m_gun);
    requireComponent("lobTargetSource", &CoTimeBomber::m_lobTargetSource);
    requireComponent("placement", &CoTimeBomber::m_placement);
    requireComponent("body", &CoTimeBomber::m_body);
    requireComponent("teamOwned", &CoTimeBomber::m_teamOwned);
    addProperty("bulletTempl", &CoTimeBomber::setBulletTempl);
    addProperty("fireEffectTempl", &CoTimeBomber::setFireEffectTempl);
    addProperty("fireVel", &CoTimeBomber::m_fireVel);
}

void CoTimeBomber::start(int phase)
{
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    if (m_lobTargetSource)
        m_lobTargetSource->m_launchSpeed = m_fireVel;
    setBarrelRest(m_owner, m_placement);
}

void CoTimeBomber::skipShot(const char* what)
{
    reportSkippedShot(m_reported, "time bomber", m_owner, what, "it throws nothing");
}

// Any missing part ends the shot with a single report. An incomplete bomb is killed before init,
// so it never joins the level.
void CoTimeBomber::onFire()
{
    ShotFrames frames;
    if (const char* missing = findShotFrames(m_owner, frames))
        return skipShot(missing);
    if (!m_bulletTempl)
        return skipShot("bulletTempl");

    Projectile made = makeProjectile(m_bulletTempl.get(), m_owner);
    auto* explosive = made.go ? componentOf<CoExplosive>(made.go.get()) : nullptr;
    if (!made.complete() || !explosive) {
        made.discard();
        return skipShot("bomb with a placement, body, team and explosive");
    }
    StrongPtr<GameObject> bomb = made.go;
    launch(made, frames, m_fireVel, m_body, m_teamOwned);
    // The bomb keeps its template's collision group and whatever chaser its template gives it.
    // The ice factor scales dps and fire rate alike, so one bomb carries dps / fireRate.
    if (m_gun)
        explosive->m_maxDamage = damagePerShot(m_gun);
    bomb->init();
}
