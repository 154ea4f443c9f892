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

namespace {

// A part of the cannon that has been killed fires nothing.
GameObject* liveChild(GameObject* go, const char* name)
{
    GameObject* child = go ? go->findChild(name) : nullptr;
    return child && !child->isDestroyed() ? child : nullptr;
}

} // namespace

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
    if (m_lobTargetSource)
        m_lobTargetSource->m_launchSpeed = m_fireVel;
    auto* joint = componentOf<CoRevoluteJoint>(m_owner->findChild("joint"));
    if (!joint)
        return;
    joint->setEnableLimit(false);
    joint->setEnableMotor(true);
    const bool mirrored = m_placement && m_placement->parallaxedTransform().isMirrored();
    joint->setTargetAngle(mirrored ? 0.05f : -0.05f);
    joint->setEnableTargetAngle(true);
    joint->setTargetAngleGain(30.0f);
}

void CoCannon::skipShot(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("cannon %s has no %s: it fires nothing", m_owner->templName(), what));
}

void CoCannon::onFire()
{
    GameObject* barrel = liveChild(m_owner, "barrel");
    GameObject* fireSpot = liveChild(barrel, "fireSpot");
    if (!barrel || !barrel->getPlacement())
        return skipShot("barrel");
    if (!fireSpot || !fireSpot->getPlacement())
        return skipShot("fireSpot");
    if (!liveChild(m_owner, "joint"))
        return skipShot("joint");
    if (!m_bulletTempl)
        return skipShot("bulletTempl");
    const Mat3 b = barrel->getPlacement()->parallaxedTransform();
    const Mat3 f = fireSpot->getPlacement()->parallaxedTransform();

    StrongPtr<GameObject> shot = m_bulletTempl->instantiate(m_owner->m_envDir, false);
    CoPlacement* placement = shot ? shot->getPlacement() : nullptr;
    auto* body = shot ? componentOf<CoBody>(shot.get()) : nullptr;
    auto* team = shot ? componentOf<CoTeamOwned>(shot.get()) : nullptr;
    auto* explosive = shot ? componentOf<CoExplosive>(shot.get()) : nullptr;
    if (!placement || !body || !team || !explosive) {
        // Never initialised, it never joins the level.
        if (shot)
            shot->kill();
        return skipShot("projectile with a placement, body, team and explosive");
    }
    placement->setTransform(f);
    Vec2 velocity(b(0, 0) * m_fireVel, b(1, 0) * m_fireVel);
    if (m_body)
        velocity = velocity + m_body->getLinearVelocity();
    body->setLinearVelocity(velocity);
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup2;
    if (m_teamOwned)
        team->m_teamId = m_teamOwned->m_teamId;
    // The ice factor scales dps and fire rate alike, so one shot carries dps / fireRate.
    if (m_gun) {
        const float rate = m_gun->effectiveFireRate();
        explosive->m_maxDamage = rate > 0 ? m_gun->effectiveDps() / rate : 0.0f;
    }
    if (auto* chaser = componentOf<CoLobChaser>(shot.get()))
        chaser->setShip(StrongPtr<GameObject>(m_owner->findAncestorWithComponent("ship")));
    shot->init();

    if (m_fireEffectTempl) {
        if (StrongPtr<GameObject> effect = m_fireEffectTempl->instantiate(m_owner->m_envDir, false)) {
            if (CoPlacement* effectPlacement = effect->getPlacement())
                effectPlacement->setTransform(f);
            effect->init();
        }
    }
}
