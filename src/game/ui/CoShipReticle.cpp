/*
 * Drives a reticle below a ship. Each think asks the enclosing gun manager for its target. While
 * the battle is undecided, the target lives and the ship still has a working gun, it shows the
 * reticle and moves it toward the target; otherwise it hides the reticle by zeroing its alpha.
 */
#include "ui/CoShipReticle.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "flow/CoLevelLogic.h"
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
    // Children are searched depth first, so a working gun anywhere in the ship's tree counts.
    for (const StrongPtr<GameObject>& child : ship->m_children)
        if (shipHasLiveGun(child.get()))
            return true;
    return false;
}

void CoShipReticle::start(int phase)
{
    registerThinker(2.0f);
    // Taken before any think writes the colour, so show(true) restores the template's alpha after
    // a hide.
    if (m_swfRender)
        m_shownColor = m_swfRender->m_colorScale;
}

void CoShipReticle::show(bool shown)
{
    if (!m_swfRender)
        return;
    // Written every think: the ship's own tints reach it as one of its objects.
    Vec4 color = m_shownColor;
    if (!shown)
        color.m[3] = 0;
    m_swfRender->m_colorScale = color;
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
    // Once a side has lost, nothing is aimed at any more.
    CoLevelLogic* logic = CoLevelLogic::find(env());
    const bool decided = logic && logic->m_battleOver;
    const bool live = !decided && target && !target->isDestroyed() && shipHasLiveGun(ship);
    // Dropping out of following means the next live target restarts the reticle from the ship.
    if (m_following && !live) {
        m_target = nullptr;
        m_following = false;
    }
    if (!m_following) {
        if (!live) {
            show(false);
            return;
        }
        placeAtShip(ship);
    }
    show(true);
    m_target = target;

    const Vec2 c = goPosition(m_owner);
    const Vec2 g = goPosition(target.get());
    Vec2 delta = g - c;
    const float dist = length(delta);
    // Steps a fraction of the distance but never less than m_minMove. With the defaults, a target
    // 1000 away gives a step of 50, one 100 away a step of 20, and one 15 away is reached at once.
    if (dist > m_minMove)
        delta = delta * (1.0f / dist) * std::max(dist * m_lerpScale, m_minMove);
    m_placement->setTransform(makeTranslation(c + delta));
}
