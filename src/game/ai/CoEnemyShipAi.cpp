/*
 * A per-ship state machine that steps from NotBegun through Advance and Hold to Retreat, moving
 * only while the opposing ship's gun manager targets this ship. When that ship targets anything
 * else, the player ship AI is switched back on and the state is kept, so the sequence resumes
 * where it stopped. enterState changes the throttle only on a state change, through the player
 * ship AI's throttle helper. isHurt lets Advance and Hold end early.
 */
#include "ai/CoEnemyShipAi.h"

#include "ai/CoPlayerShipAi.h"
#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "ship/CoPowerManager.h"
#include "flow/CoDirector.h"
#include "ship/CoHealth.h"
#include "ship/CoShip.h"
#include "weapons/CoGunManager.h"

HV_DEFINE_COMPONENT(CoEnemyShipAi)
{
    requireComponent("placement", &CoEnemyShipAi::m_placement);
    requireComponent("powerManager", &CoEnemyShipAi::m_powerManager);
    requireComponent("playerShipAi", &CoEnemyShipAi::m_playerShipAi);
    addProperty("forwardThrottle", &CoEnemyShipAi::m_forwardThrottle);
    addProperty("backwardThrottle", &CoEnemyShipAi::m_backwardThrottle);
    addProperty("startDirection", &CoEnemyShipAi::m_startDirection);
}

void CoEnemyShipAi::start(int phase)
{
    if (m_playerShipAi) {
        m_playerShipAi->m_enabled = false;
        m_playerShipAi->m_forwardThrottle = m_forwardThrottle;
        m_playerShipAi->m_backwardThrottle = m_backwardThrottle;
    }
    // Resetting state and timer means the first think in which this ship is aimed at starts a
    // fresh Advance.
    m_state = NotBegun;
    m_timer = 0;
    std::vector<GameObject*> guns;
    m_owner->collectWithComponent("gun", guns);
    // The gun list is fixed here; guns destroyed later stay in it and count against the working
    // share in isHurt.
    m_guns.assign(guns.begin(), guns.end());
    registerThinker(2.0f);
}

void CoEnemyShipAi::setThrottle(float x)
{
    // The throttle scales are read on every call, so property changes take effect at the next
    // state change.
    CoPlayerShipAi::applyThrottle(m_placement, m_powerManager, x, m_forwardThrottle, m_backwardThrottle);
}

void CoEnemyShipAi::enterState(int s)
{
    logFormat("enemyShipAi", "state %d", s);
    switch (s) {
    case Advance:
        setThrottle(m_startDirection);
        // A start direction of zero counts as backward (direction -1, limit -5000), although the
        // throttle it sets is 0.
        m_direction = m_startDirection > 0 ? 1.0f : -1.0f;
        // think compares x times direction with the limit times direction, so one test serves both
        // sides: with direction -1, x = -5200 gives 5200 > 5000 and ends the advance.
        m_limitX = m_direction < 0 ? -5000.0f : 7000.0f;
        m_state = Advance;
        break;
    case Hold:
        setThrottle(0);
        m_state = Hold;
        // think counts this down by dt while holding.
        m_timer = 8.0f;
        break;
    case Retreat:
        // Retreat has no way out: think's default case leaves it as it is until the next start.
        setThrottle(-m_startDirection);
        m_state = Retreat;
        break;
    // NotBegun and unknown values change neither the throttle nor the state.
    default:
        break;
    }
}

bool CoEnemyShipAi::isHurt()
{
    // Example: with 100 maximum hit points, 89 counts as hurt and 90 does not.
    if (auto* health = componentOf<CoHealth>(m_victoryPiece.get()))
        if (health->m_hp < 0.9f * health->m_maxHp)
            return true;
    // With no guns collected, only the victory piece's health can make the ship hurt.
    if (m_guns.empty())
        return false;
    size_t working = 0;
    for (const StrongPtr<GameObject>& gun : m_guns)
        if (gun && !gun->isDestroyed())
            ++working;
    // Example: 4 guns with 2 working gives 0.5 and counts as hurt; 3 working gives 0.75 and does
    // not.
    return float(working) / float(m_guns.size()) <= 0.5f;
}

void CoEnemyShipAi::think(float dt)
{
    // Outside a running battle nothing changes, including which AI drives.
    if (!CoDirector::isBattleRunning(env()))
        return;
    // The victory piece is taken from the ship lazily and kept once found.
    if (!m_victoryPiece)
        if (auto* ship = componentOf<CoShip>(m_owner))
            m_victoryPiece = ship->m_victoryPiece;
    // Because the piece is kept, a destroyed victory piece stops this AI on every later think.
    if (!m_victoryPiece || m_victoryPiece->isDestroyed())
        return;
    auto* guns = m_owner->getComponentOrWarn<CoGunManager>();
    GameObject* target = guns ? guns->m_target.get() : nullptr;
    if (!target || target->isDestroyed())
        return;

    // Who the enemy ship aims at decides who drives; a target outside any ship tells nothing,
    // and the driving stays as it is.
    GameObject* enemy = target->findAncestorWithComponent("ship");
    if (!enemy)
        return;
    auto* enemyGuns = componentOf<CoGunManager>(enemy);
    GameObject* enemyTarget = enemyGuns ? enemyGuns->m_target.get() : nullptr;
    // An opposing ship with no target leaves this null, which counts as aiming elsewhere and hands
    // the driving back.
    GameObject* aimedShip = nullptr;
    if (enemyTarget) {
        aimedShip = enemyTarget->findAncestorWithComponent("ship");
        if (!aimedShip)
            return;
    }
    // The state is left alone here, so an interrupted Hold resumes with its remaining timer.
    if (aimedShip != m_owner) {
        if (m_playerShipAi)
            m_playerShipAi->m_enabled = true;
        return;
    }
    if (m_playerShipAi)
        m_playerShipAi->m_enabled = false;

    switch (m_state) {
    case NotBegun:
        enterState(Advance);
        break;
    case Advance:
        // Being hurt skips straight to Hold even before the limit is reached.
        if (goPosition(m_victoryPiece.get()).m[0] * m_direction > m_limitX * m_direction || isHurt())
            enterState(Hold);
        break;
    case Hold:
        m_timer -= dt;
        // Damage taken while holding ends the hold early and starts the retreat.
        if (m_timer <= 0 || isHurt())
            enterState(Retreat);
        break;
    default:
        break;
    }
}
