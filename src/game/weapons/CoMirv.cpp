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

namespace {

// A part of the MIRV that has been killed fires nothing.
GameObject* liveChild(GameObject* go, const char* name)
{
    GameObject* child = go ? go->findChild(name) : nullptr;
    return child && !child->isDestroyed() ? child : nullptr;
}

} // namespace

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

void CoMirv::report(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("mirv %s has no %s", m_owner->templName(), what));
}

void CoMirv::onFire()
{
    GameObject* barrel = liveChild(m_owner, "barrel");
    GameObject* fireSpot = liveChild(barrel, "fireSpot");
    if (!barrel || !barrel->getPlacement())
        return report("barrel: it fires nothing");
    if (!fireSpot || !fireSpot->getPlacement())
        return report("fireSpot: it fires nothing");
    if (!liveChild(m_owner, "joint"))
        return report("joint: it fires nothing");
    if (!m_bulletTempl)
        return report("bulletTempl: it fires nothing");
    const Mat3 b = barrel->getPlacement()->parallaxedTransform();
    const Mat3 f = fireSpot->getPlacement()->parallaxedTransform();

    StrongPtr<GameObject> shot = m_bulletTempl->instantiate(m_owner->m_envDir, false);
    CoPlacement* placement = shot ? shot->getPlacement() : nullptr;
    auto* body = shot ? componentOf<CoBody>(shot.get()) : nullptr;
    auto* team = shot ? componentOf<CoTeamOwned>(shot.get()) : nullptr;
    auto* explosive = shot ? componentOf<CoExplosive>(shot.get()) : nullptr;
    auto* canister = shot ? componentOf<CoMirvCanister>(shot.get()) : nullptr;
    if (!placement || !body || !team || !explosive || !canister) {
        // Never initialised, it never joins the level.
        if (shot)
            shot->kill();
        return report("canister with a placement, body, team, explosive and mirvCanister: it fires nothing");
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
    float damage = 0;
    if (m_gun) {
        const float rate = m_gun->effectiveFireRate();
        damage = rate > 0 ? m_gun->effectiveDps() / rate : 0.0f;
    }
    explosive->m_maxDamage = damage;

    canister->m_target = m_lobTargetSource ? m_lobTargetSource->m_lastTarget : StrongPtr<GameObject>();
    canister->m_numSubBullets = m_numSubBullets;
    canister->m_subBulletTempl = m_subBulletTempl;
    // With no sub-bullets there is no share to divide.
    canister->m_subBulletDamage = m_numSubBullets > 0 ? damage / float(m_numSubBullets) : 0.0f;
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
