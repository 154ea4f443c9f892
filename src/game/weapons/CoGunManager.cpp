/*
 * Keeps a ship's guns, its live gun count and its target, and starts the guns once. think runs
 * only after the build phase. It prunes destroyed guns, recounts the rest and replaces a target
 * that died or came loose. While the guns are unstarted, it picks a target and starts them once
 * the battle runs. chooseTarget lets the event's handlers set a target first, then falls back to
 * the first attached enemy victory piece.
 */
#include "weapons/CoGunManager.h"

#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoDirector.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGun.h"

HV_DEFINE_COMPONENT(CoGunManager) {}

CoGunManager::CoGunManager() : m_targetChangedEvent(new Event) {}

void CoGunManager::start(int phase)
{
    registerThinker(2.0f);
}

void CoGunManager::onKill()
{
    m_targetChangedEvent->m_handlers.clear();
    m_guns.clear();
    m_target = nullptr;
}

void CoGunManager::think(float dt)
{
    Env* e = env();
    if (!CoDirector::isBuildOver(e))
        return;
    // Null entries stay in the list but are not counted. Destroyed ones are erased, and i is not
    // advanced after an erase because the next gun slides into slot i.
    m_gunCount = 0;
    for (size_t i = 0; i < m_guns.size();) {
        if (m_guns[i] && m_guns[i]->isDestroyed()) {
            m_guns.erase(m_guns.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (m_guns[i])
            ++m_gunCount;
        ++i;
    }
    if (m_target) {
        auto* piece = componentOf<CoPiece>(m_target.get());
        if (m_target->isDestroyed() || (piece && !piece->m_attached)) {
            m_target = nullptr;
            chooseTarget();
        }
    }
    if (m_gunsStarted)
        return;
    if (!m_target)
        chooseTarget();
    if (CoDirector::isBattleRunning(e))
        startGuns();
}

void CoGunManager::chooseTarget()
{
    m_targetChangedEvent->fire();
    if (m_target)
        return;
    Env* e = env();
    if (!e)
        return;
    int team = CoTeamOwned::teamOf(m_owner);
    for (const StrongPtr<GameObject>& go : e->gosWithComponent("victoryPiece")) {
        auto* piece = componentOf<CoPiece>(go.get());
        if (piece && piece->m_attached && CoTeamOwned::teamOf(go.get()) != team) {
            m_target = go;
            return;
        }
    }
}

void CoGunManager::startGuns()
{
    m_gunsStarted = true;
    if (!m_target)
        chooseTarget();
    std::vector<GameObject*> found;
    m_owner->collectWithComponent(CoGun::elementName(), found);
    std::vector<StrongPtr<GameObject>> guns(found.begin(), found.end());
    for (const StrongPtr<GameObject>& go : guns)
        if (auto* gun = componentOf<CoGun>(go.get()))
            gun->startFiring();
}
