/*
 * Drives a ship along x to hold a stand-off distance from the gun target and optionally lets
 * target flags choose that target. Each think measures the x distance from the ship's victory
 * piece to the gun manager's target. It picks a direction from the current drive's sign, sizes it
 * with the enemy ship's drive, and writes throttle and throttle sign into the power manager. Flag
 * picking runs on the gun manager's target-changed event.
 */
#include "ai/CoPlayerShipAi.h"

#include "base/Log.h"
#include "builder/CoTargetFlag.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "ship/CoPowerManager.h"
#include "ship/CoShip.h"
#include "weapons/CoGunManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

HV_DEFINE_COMPONENT(CoPlayerShipAi)
{
    requireComponent("placement", &CoPlayerShipAi::m_placement);
    requireComponent("gunManager", &CoPlayerShipAi::m_gunManager);
    requireComponent("powerManager", &CoPlayerShipAi::m_powerManager);
    addProperty("drivingOnly", &CoPlayerShipAi::m_drivingOnly);
    addProperty("forwardThrottle", &CoPlayerShipAi::m_forwardThrottle);
    addProperty("backwardThrottle", &CoPlayerShipAi::m_backwardThrottle);
}

namespace {

// The centre of the idle band 2000 to 2600 used by chooseDirection and of the scaling in driveFor.
constexpr float kStandOff = 2300.0f;

int signOf(float v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace

void CoPlayerShipAi::start(int phase)
{
    // The handler runs before the gun manager settles its target, so the flag's piece wins.
    if (!m_drivingOnly && m_gunManager)
        m_gunManager->m_targetChangedEvent->connect(m_owner, [this] { pickFlagTarget(); });
    registerThinker(2.0f);
}

float CoPlayerShipAi::currentDrive(CoPlacement* placement, CoPowerManager* power)
{
    // Mirroring flips the throttle sign's meaning so that the result is along world x.
    float mirror = placement->parallaxedTransform().isMirrored() ? -1.0f : 1.0f;
    return mirror * power->m_throttleSign * power->m_throttle;
}

void CoPlayerShipAi::applyThrottle(CoPlacement* placement, CoPowerManager* power, float x, float forward,
                                   float backward)
{
    if (!placement || !power)
        return;
    float mirror = placement->parallaxedTransform().isMirrored() ? -1.0f : 1.0f;
    // Example: a mirrored ship given x = 0.5 gets sign -1 and throttle 0.5 times backward;
    // currentDrive then reads back +0.5 times backward.
    float a = mirror * x < 0 ? -1.0f : 1.0f;
    power->m_throttle = std::fabs(x * (a < 0 ? backward : forward));
    power->m_throttleSign = a;
}

void CoPlayerShipAi::setThrottle(float x)
{
    applyThrottle(m_placement, m_powerManager, x, m_forwardThrottle, m_backwardThrottle);
}

int CoPlayerShipAi::chooseDirection(int c, float d, int w)
{
    // An idle ship only starts beyond 2600 or within 2000, a band that keeps it from twitching
    // around the stand-off.
    if (c == 0) {
        if (d > 2600.0f)
            return w;
        if (d < 2000.0f)
            return -w;
        return 0;
    }
    // Moving toward the target, it stops once within the stand-off; moving away, it stops once
    // beyond it. Example: c = 1, w = 1, d = 2200 gives 0.
    if (c * w > 0)
        return d < kStandOff ? 0 : c;
    return d > kStandOff ? 0 : c;
}

float CoPlayerShipAi::driveFor(int n, float d, float m)
{
    if (n == 0)
        return 0;
    // The drive grows with the gap from the stand-off beyond a 200-unit margin. Example: d = 3300
    // gives g = 800 and u = n.
    float p = std::fabs(d - kStandOff) - 200.0f;
    float g = p > 0.05f ? p : 0.05f;
    float u = float(n) * g * 0.00125f;
    // The enemy's drive is added only when its sign matches. Example: n = 1, d = 2600, m = 0 gives
    // 0.125, raised to the 0.2 floor.
    float y = ((u < 0 && m < 0) || (u >= 0 && m >= 0)) ? u + m : u;
    float magnitude = std::max(0.2f, std::min(std::fabs(y), 1.0f));
    return y < 0 ? -magnitude : magnitude;
}

void CoPlayerShipAi::think(float dt)
{
    // A cleared m_enabled leaves the throttle as last written.
    if (!m_enabled || !m_placement || !m_powerManager)
        return;
    auto* ship = componentOf<CoShip>(m_owner);
    // Distance is measured from the victory piece, not from the ship's own placement.
    GameObject* v = ship ? ship->m_victoryPiece.get() : nullptr;
    if (!v || v->isDestroyed())
        return;
    auto* guns = m_owner->getComponentOrWarn<CoGunManager>();
    GameObject* t = guns ? guns->m_target.get() : nullptr;
    if (!t || t->isDestroyed())
        return;

    int c = signOf(currentDrive(m_placement, m_powerManager));
    float dx = goPosition(t).m[0] - goPosition(v).m[0];
    float d = std::fabs(dx);
    int w = dx >= 0 ? 1 : -1;
    // The direction is settled before the enemy lookup, but it is only applied when the enemy's
    // drive can be read.
    int n = chooseDirection(c, d, w);

    // Without the enemy's ship there is no drive of its to match: the ship keeps its throttle.
    GameObject* enemy = t->findAncestorWithComponent("ship");
    if (!enemy)
        return;
    auto* enemyPlacement = enemy->getComponentOrWarn<CoPlacement>();
    auto* enemyPower = enemy->getComponentOrWarn<CoPowerManager>();
    if (!enemyPlacement || !enemyPower)
        return;
    float m = currentDrive(enemyPlacement, enemyPower);
    setThrottle(driveFor(n, d, m));
}

void CoPlayerShipAi::pickFlagTarget()
{
    Env* e = env();
    if (!e || !m_gunManager)
        return;
    GameObject* chosen = nullptr;
    CoTargetFlag* flag = nullptr;
    // The flag with the lowest id wins; on equal ids the first one listed is kept.
    for (const StrongPtr<GameObject>& go : e->gosWithComponent("targetFlag")) {
        auto* f = componentOf<CoTargetFlag>(go.get());
        if (f && (!flag || f->m_id < flag->m_id)) {
            flag = f;
            chosen = go.get();
        }
    }
    // Logs the chosen object's address and the flag id, with -5 when no flag exists.
    logFormat("flaggen", "%x %d", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(chosen)), flag ? flag->m_id : -5);
    // Written only when it differs, so an unchanged choice is not rewritten.
    if (flag && m_gunManager->m_target != flag->m_targetPiece)
        m_gunManager->m_target = flag->m_targetPiece;
}
