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

namespace {

// A part of the launcher that has been killed launches nothing.
GameObject* liveChild(GameObject* go, const char* name)
{
    GameObject* child = go ? go->findChild(name) : nullptr;
    return child && !child->isDestroyed() ? child : nullptr;
}

} // namespace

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
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("rocket launcher %s has no %s: it launches nothing", m_owner->templName(), what));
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

    StrongPtr<GameObject> rocket = m_rocketTempl->instantiate(m_owner->m_envDir, false);
    CoPlacement* placement = rocket ? rocket->getPlacement() : nullptr;
    auto* body = rocket ? componentOf<CoBody>(rocket.get()) : nullptr;
    auto* team = rocket ? componentOf<CoTeamOwned>(rocket.get()) : nullptr;
    auto* chaser = rocket ? componentOf<CoTargetChaser>(rocket.get()) : nullptr;
    auto* explosive = rocket ? componentOf<CoExplosive>(rocket.get()) : nullptr;
    if (!placement || !body || !team || !chaser || !explosive) {
        // Never initialised, it never joins the level.
        if (rocket)
            rocket->kill();
        return skipShot("rocket with a placement, body, team, targetChaser and explosive");
    }
    placement->setTransform(f);
    if (m_teamOwned)
        team->m_teamId = m_teamOwned->m_teamId;
    chaser->m_ship = m_gunManagerGo;
    if (m_body)
        body->m_filterGroup2 = m_body->m_filterGroup2;
    // The rocket starts at its top speed whatever the launcher's own motion.
    const float s = chaser->m_maxSpeed;
    body->setLinearVelocity(Vec2(f(0, 0) * s, f(1, 0) * s));
    if (m_gun) {
        const float rate = m_gun->effectiveFireRate();
        explosive->m_maxDamage = rate > 0 ? m_gun->effectiveDps() / rate : 0.0f;
    }
    rocket->init();
}
