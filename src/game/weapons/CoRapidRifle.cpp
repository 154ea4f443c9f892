#include "weapons/CoRapidRifle.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGun.h"
#include "weapons/ProjectileShot.h"

#include <cmath>
#include <limits>

namespace {

CoRevoluteJoint* jointOf(GameObject* go)
{
    return componentOf<CoRevoluteJoint>(liveChild(go, "joint"));
}

} // namespace

HV_DEFINE_COMPONENT(CoRapidRifle)
{
    requireComponent("gun", &CoRapidRifle::m_gun);
    requireComponent("teamOwned", &CoRapidRifle::m_teamOwned);
    requireComponent("body", &CoRapidRifle::m_body);
    addProperty("bulletTempl", &CoRapidRifle::setBulletTempl);
    addProperty("fireVel", &CoRapidRifle::m_fireVel);
    addProperty("maxAngleOffset", &CoRapidRifle::m_maxAngleOffset);
    addProperty("shotsInBurst", &CoRapidRifle::m_shotsInBurst);
    addProperty("burstLength", &CoRapidRifle::m_burstLength);
}

void CoRapidRifle::start(int phase)
{
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    // Raised forwards; the joint's template keeps its own drive settings.
    if (CoRevoluteJoint* joint = jointOf(m_owner))
        joint->setTargetAngle(std::atan2(-1.0f, 1.0f));
    m_burstLeft = 0;
    registerThinker(1.0f);
}

void CoRapidRifle::onFire()
{
    CoRevoluteJoint* joint = jointOf(m_owner);
    const float t0 = joint ? joint->targetAngle() : 0.0f;
    m_sweepEnd = t0 + m_maxAngleOffset;
    m_sweepSpan = m_maxAngleOffset * 2;
    m_burstLeft = 1.0f;
    m_shotTimer = 0;
}

void CoRapidRifle::think(float dt)
{
    if (m_burstLeft <= 0)
        return;
    m_burstLeft -= dt / m_burstLength;
    if (CoRevoluteJoint* joint = jointOf(m_owner))
        joint->setTargetAngle(m_sweepEnd - m_burstLeft * m_sweepSpan);
    m_shotTimer -= dt;
    // A burst of fewer than one shot only sweeps.
    if (m_shotTimer < 0 && m_shotsInBurst >= 1) {
        shoot();
        // The overshoot below 0 is dropped. A single-shot burst never comes round again.
        m_shotTimer = m_shotsInBurst > 1 ? m_burstLength / float(m_shotsInBurst - 1)
                                         : std::numeric_limits<float>::infinity();
    }
}

void CoRapidRifle::skipShot(const char* what)
{
    reportSkippedShot(m_reported, "rapid rifle", m_owner, what, "it fires nothing");
}

void CoRapidRifle::shoot()
{
    ShotFrames frames;
    if (const char* missing = findShotFrames(m_owner, frames))
        return skipShot(missing);
    if (!m_bulletTempl)
        return skipShot("bulletTempl");

    Projectile made = makeProjectile(m_bulletTempl.get(), m_owner);
    if (!made.complete()) {
        made.discard();
        return skipShot("bullet with a placement, body and team");
    }
    StrongPtr<GameObject> shot = made.go;
    CoBody* body = made.body;
    // Along the barrel as the sweep has it now; the ship's own motion is left out.
    launch(made, frames, m_fireVel, nullptr, m_teamOwned);
    // The rifle's own group keeps the bullet off its own ship's bodies that share it.
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup;
    shot->init();
}
