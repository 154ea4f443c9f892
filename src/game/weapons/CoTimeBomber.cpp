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

namespace {

// A part of the bomber that has been killed throws nothing.
GameObject* liveChild(GameObject* go, const char* name)
{
    GameObject* child = go ? go->findChild(name) : nullptr;
    return child && !child->isDestroyed() ? child : nullptr;
}

} // namespace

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

void CoTimeBomber::skipShot(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("time bomber %s has no %s: it throws nothing", m_owner->templName(), what));
}

void CoTimeBomber::onFire()
{
    GameObject* barrel = liveChild(m_owner, "barrel");
    GameObject* fireSpot = liveChild(barrel, "fireSpot");
    if (!barrel || !barrel->getPlacement())
        return skipShot("barrel");
    if (!fireSpot || !fireSpot->getPlacement())
        return skipShot("fireSpot");
    if (!m_bulletTempl)
        return skipShot("bulletTempl");
    const Mat3 b = barrel->getPlacement()->parallaxedTransform();
    const Mat3 f = fireSpot->getPlacement()->parallaxedTransform();

    StrongPtr<GameObject> bomb = m_bulletTempl->instantiate(m_owner->m_envDir, false);
    CoPlacement* placement = bomb ? bomb->getPlacement() : nullptr;
    auto* body = bomb ? componentOf<CoBody>(bomb.get()) : nullptr;
    auto* team = bomb ? componentOf<CoTeamOwned>(bomb.get()) : nullptr;
    auto* explosive = bomb ? componentOf<CoExplosive>(bomb.get()) : nullptr;
    if (!placement || !body || !team || !explosive) {
        // Never initialised, it never joins the level.
        if (bomb)
            bomb->kill();
        return skipShot("bomb with a placement, body, team and explosive");
    }
    placement->setTransform(f);
    Vec2 velocity(b(0, 0) * m_fireVel, b(1, 0) * m_fireVel);
    if (m_body)
        velocity = velocity + m_body->getLinearVelocity();
    body->setLinearVelocity(velocity);
    // The bomb keeps its template's collision group and whatever chaser its template gives it.
    if (m_teamOwned)
        team->m_teamId = m_teamOwned->m_teamId;
    // The ice factor scales dps and fire rate alike, so one bomb carries dps / fireRate.
    if (m_gun) {
        const float rate = m_gun->effectiveFireRate();
        explosive->m_maxDamage = rate > 0 ? m_gun->effectiveDps() / rate : 0.0f;
    }
    bomb->init();
}
