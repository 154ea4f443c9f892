#include "ui/CoShipReticle.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "swf/CoSwfRender.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"

#include <algorithm>

HV_DEFINE_COMPONENT(CoShipReticle)
{
    addProperty("minMove", &CoShipReticle::setMinMove);
    addProperty("lerpScale", &CoShipReticle::setLerpScale);
    requireComponent("placement", &CoShipReticle::m_placement);
    requireComponent("swfRender", &CoShipReticle::m_swfRender);
}

bool shipHasLiveGun(GameObject* ship)
{
    if (!ship || ship->isDestroyed())
        return false;
    if (auto* gun = componentOf<CoGun>(ship); gun && !gun->m_disabled)
        return true;
    for (const StrongPtr<GameObject>& child : ship->m_children)
        if (shipHasLiveGun(child.get()))
            return true;
    return false;
}

void CoShipReticle::start(int phase)
{
    registerThinker(2.0f);
}

void CoShipReticle::placeAtShip(GameObject* ship)
{
    GameObject* spot = ship->findDescendant("captainSpot");
    if (!spot)
        spot = ship->findDescendant("fireSpot");
    m_placement->setTransform(makeTranslation(goPosition(spot)));
    m_following = true;
}

void CoShipReticle::think(float)
{
    if (!m_placement)
        return;
    // Reticle templates always sit below a ship; one that does not has nothing to follow.
    GameObject* ship = m_owner->findAncestorWithComponent("gunManager");
    auto* manager = componentOf<CoGunManager>(ship);
    if (!manager)
        return;
    StrongPtr<GameObject> target = manager->m_target;
    const bool live = target && !target->isDestroyed() && shipHasLiveGun(ship);
    if (m_following && !live) {
        m_target = nullptr;
        m_following = false;
        return;
    }
    if (!m_following) {
        if (!live)
            return;
        placeAtShip(ship);
    }
    m_target = target;

    const Vec2 c = goPosition(m_owner);
    const Vec2 g = goPosition(target.get());
    Vec2 delta = g - c;
    const float dist = length(delta);
    if (dist > m_minMove)
        delta = delta * (1.0f / dist) * std::max(dist * m_lerpScale, m_minMove);
    m_placement->setTransform(makeTranslation(c + delta));
}
