/*
 * Launches a homing rocket for each fire event of the gun. Start frees the barrel joint's limit,
 * turns on its motor, finds the gun manager ship above the launcher and hooks the event. onFire
 * checks for a live fire spot, a live gun manager and a rocket template. It then places the rocket
 * at the fire spot, gives it the launcher's team, ship and collision group, sets its speed and
 * damage, and starts it. Every refusal goes through skipShot.
 */
#include "weapons/CoRocketLauncher.h"

#include "ai/CoTargetChaser.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoExplosive.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/ProjectileShot.h"

HV_DEFINE_COMPONENT(CoRocketLauncher)
{
    requireComponent("gun", &CoRocketLauncher::m_gun);
    requireComponent("placement", &CoRocketLauncher::m_placement);
    requireComponent("body", &CoRocketLauncher::m_body);
    requireComponent("teamOwned", &CoRocketLauncher::m_teamOwned);
    addProperty("rocketTempl", &CoRocketLauncher::setRocketTempl);
}

CoRocketLauncher::CoRocketLauncher()
{
    logFormat("rocketLauncher", "create");
}

void CoRocketLauncher::start(int phase)
{
    // The barrel keeps the angle its template's joint holds; the launcher only frees and drives it.
    if (auto* joint = componentOf<CoRevoluteJoint>(m_owner->findChild("joint"))) {
        joint->setEnableLimit(false);
        joint->setEnableMotor(true);
    }
    m_gunManagerGo = m_owner->findAncestorWithComponent(CoGunManager::elementName());
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
}

void CoRocketLauncher::skipShot(const char* what)
{
    reportSkippedShot(m_reported, "rocket launcher", m_owner, what, "it launches nothing");
}

void CoRocketLauncher::onFire()
{
    GameObject* fireSpot = liveChild(liveChild(m_owner, "barrel"), "fireSpot");
    if (!fireSpot || !fireSpot->getPlacement())
        return skipShot("barrel with a fireSpot");
    // A rocket with no gun manager to follow would fly blind.
    if (!m_gunManagerGo || m_gunManagerGo->isDestroyed())
        return skipShot("gunManager above it");
    if (!m_rocketTempl)
        return skipShot("rocketTempl");
    const Mat3 f = fireSpot->getPlacement()->parallaxedTransform();

    Projectile made = makeProjectile(m_rocketTempl.get(), m_owner);
    auto* chaser = made.go ? componentOf<CoTargetChaser>(made.go.get()) : nullptr;
    auto* explosive = made.go ? componentOf<CoExplosive>(made.go.get()) : nullptr;
    // The rocket needs a chaser to steer and an explosive to carry damage; without either it is
    // discarded.
    if (!made.complete() || !chaser || !explosive) {
        made.discard();
        return skipShot("rocket with a placement, body, team, targetChaser and explosive");
    }
    StrongPtr<GameObject> rocket = made.go;
    CoPlacement* placement = made.placement;
    CoBody* body = made.body;
    placement->setTransform(f);
    if (m_teamOwned)
        made.team->m_teamId = m_teamOwned->m_teamId;
    // The chaser follows this ship's gun manager, so the launcher itself never picks a target.
    chaser->m_ship = m_gunManagerGo;
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup2;
    // The rocket starts at its top speed whatever the launcher's own motion.
    const float s = chaser->m_maxSpeed;
    // (f(0,0), f(1,0)) is the fire spot's x axis. Example: a fire spot turned 90 degrees has x
    // axis (0, 1), so a top speed of 900 gives a velocity of (0, 900).
    body->setLinearVelocity(Vec2(f(0, 0) * s, f(1, 0) * s));
    if (m_gun)
        explosive->m_maxDamage = damagePerShot(m_gun);
    rocket->init();
}
