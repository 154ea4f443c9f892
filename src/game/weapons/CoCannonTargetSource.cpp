#include "weapons/CoCannonTargetSource.h"

#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/ScoreShotInfo.h"
#include "weapons/ScoreShotPath.h"

#include <cmath>

HV_DEFINE_COMPONENT(CoCannonTargetSource)
{
    requireComponent("placement", &CoCannonTargetSource::m_placement);
    requireComponent("body", &CoCannonTargetSource::m_body);
}

void CoCannonTargetSource::start(int phase)
{
    m_shipGo = m_owner->findAncestorWithComponent(CoGunManager::elementName());
    if (auto* gun = componentOf<CoGun>(m_owner))
        gun->m_scoreShotEvent->connect(m_owner,
                                       [this](GameObject* target, ScoreShotInfo& info) { onScoreShot(target, info); });
    // Before the guns and weapons of the pass, so they fire along this pass's aim.
    registerThinker(0.12f);
}

void CoCannonTargetSource::think(float dt)
{
    auto* manager = componentOf<CoGunManager>(m_shipGo);
    GameObject* target = manager ? manager->m_target.get() : nullptr;
    if (!target)
        return;
    const Aim a = aim(target);
    if (auto* joint = componentOf<CoRevoluteJoint>(m_owner->findChild("joint")))
        joint->m_targetAngle = a.jointAngle;
}

Vec2 CoCannonTargetSource::pivot()
{
    GameObject* jointGo = m_owner->findChild("joint");
    return goPosition(jointGo && jointGo->getPlacement() ? jointGo : m_owner);
}

CoCannonTargetSource::Aim CoCannonTargetSource::aim(GameObject* target)
{
    Aim out;
    if (!target || !m_owner->getPlacement())
        return out;
    const Mat3 g = m_owner->getPlacement()->parallaxedTransform();
    const Vec2 j = pivot();
    GameObject* aimGo = target->findChild("aimSpot");
    const Vec2 p = goPosition(aimGo ? aimGo : target);

    // The barrel points a little below the spot (y grows downward).
    Vec2 d(p.m[0] - j.m[0], p.m[1] + 15.0f - j.m[1]);
    const bool mirrored = g.isMirrored();
    if (mirrored)
        d.m[0] = -d.m[0];
    float a = std::atan2(d.m[1], d.m[0]);
    if (mirrored)
        a = -a;
    // The gun's own rotation, read from its y axis so that mirroring leaves it alone.
    out.jointAngle = a - std::atan2(-g(0, 1), g(1, 1));
    out.direction = (p - j).normalized();
    return out;
}

void CoCannonTargetSource::onScoreShot(GameObject* target, ScoreShotInfo& info)
{
    const Aim a = aim(target);
    const Vec2 j = pivot();
    ScoreShotPath path(m_owner);
    path.m_shotType = "ballistic";
    path.m_target = target;
    // The first stretch from the pivot is inside the gun itself.
    path.m_points = {j + a.direction * 20.0f, j + a.direction * m_range};
    CoGun::scoreShot(path, info);
}
