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

namespace {

// A part of the rifle that has been killed fires nothing.
GameObject* liveChild(GameObject* go, const char* name)
{
    GameObject* child = go ? go->findChild(name) : nullptr;
    return child && !child->isDestroyed() ? child : nullptr;
}

} // namespace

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

void CoRifle::skipShot(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("rifle %s has no %s: it fires nothing", m_owner->templName(), what));
}

void CoRifle::onFire()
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
    auto* shell = shot ? componentOf<CoCannonShell>(shot.get()) : nullptr;
    if (!placement || !body || !team || !shell) {
        // Never initialised, it never joins the level.
        if (shot)
            shot->kill();
        return skipShot("bullet with a placement, body, team and cannon shell");
    }
    placement->setTransform(f);
    // A bullet is fast enough that the ship's own motion is left out: it flies where it points.
    body->setLinearVelocity(Vec2(b(0, 0) * m_fireVel, b(1, 0) * m_fireVel));
    if (m_teamOwned)
        team->m_teamId = m_teamOwned->m_teamId;
    // The ice factor scales dps and fire rate alike, so one shot carries dps / fireRate.
    if (m_gun) {
        const float rate = m_gun->effectiveFireRate();
        shell->m_maxDamage = rate > 0 ? m_gun->effectiveDps() / rate : 0.0f;
    }
    // The rifle's own group keeps the bullet off its own ship's bodies that share it.
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup;
    shot->init();

    if (m_fireEffectTempl) {
        if (StrongPtr<GameObject> effect = m_fireEffectTempl->instantiate(m_owner->m_envDir, false)) {
            if (CoPlacement* effectPlacement = effect->getPlacement())
                effectPlacement->setTransform(f);
            effect->init();
        }
    }
}
