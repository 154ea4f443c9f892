/*
 * Turns each fire event of the piece's gun into one launched lightning rod. start hooks onFire to
 * the gun's fire event, sets the barrel's rest and, when the piece has a straight aim, that aim's
 * range. onFire finds the shot frames and builds the rod from bulletTempl. It then launches the
 * rod along the barrel at fireVel, hands it the gun's damage per shot and initializes it. A
 * missing part skips the shot, and the gun reports it only once.
 */
#include "weapons/CoLightningGun.h"

#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoCannonTargetSource.h"
#include "weapons/CoGun.h"
#include "weapons/CoLightningRod.h"
#include "weapons/ProjectileShot.h"

HV_DEFINE_COMPONENT(CoLightningGun)
{
    requireComponent("gun", &CoLightningGun::m_gun);
    requireComponent("teamOwned", &CoLightningGun::m_teamOwned);
    requireComponent("body", &CoLightningGun::m_body);
    requireComponent("placement", &CoLightningGun::m_placement);
    addProperty("fireVel", &CoLightningGun::m_fireVel);
    addProperty("bulletTempl", &CoLightningGun::setBulletTempl);
}

void CoLightningGun::start(int phase)
{
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    setBarrelRest(m_owner, m_placement);
    // The rod flies straight, so a straight aim on the piece scores the same reach as a rifle's.
    if (auto* aim = componentOf<CoCannonTargetSource>(m_owner))
        aim->m_range = kAimRange;
}

void CoLightningGun::skipShot(const char* what)
{
    reportSkippedShot(m_reported, "lightning gun", m_owner, what, "it fires nothing");
}

void CoLightningGun::onFire()
{
    ShotFrames frames;
    // findShotFrames returns the name of what is missing, or null when all the frames were found.
    if (const char* missing = findShotFrames(m_owner, frames))
        return skipShot(missing);
    if (!m_bulletTempl)
        return skipShot("bulletTempl");

    Projectile made = makeProjectile(m_bulletTempl.get(), m_owner);
    auto* rod = made.go ? componentOf<CoLightningRod>(made.go.get()) : nullptr;
    if (!made.complete() || !rod) {
        made.discard();
        return skipShot("rod with a placement, body, team and lightning rod");
    }
    // The rod flies where the barrel points, whatever the ship's own motion.
    launch(made, frames, m_fireVel, nullptr, m_teamOwned);
    rod->setDamage(damagePerShot(m_gun));
    if (m_body)
        made.body->m_filterGroup2 = m_body->m_filterGroup2;
    // Initialized last, once its damage and filter group are set.
    made.go->init();
}
