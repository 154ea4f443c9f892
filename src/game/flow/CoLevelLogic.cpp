#include "flow/CoLevelLogic.h"

#include "base/ErrorReport.h"
#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoPlayerData.h"
#include "platform/Sound.h"
#include "ship/CoCrewMan.h"
#include "ship/CoPiece.h"
#include "ship/CoResourceManager.h"
#include "ship/CoTeamOwned.h"
#include "ui/CoUiVictoryMenu.h"

#include <cmath>

HV_DEFINE_COMPONENT(CoLevelLogic)
{
    m_addToTypeList = true;
}

CoLevelLogic* CoLevelLogic::find(Env* env)
{
    GameObject* go = env ? env->findGoWithComponent(elementName()) : nullptr;
    return componentOf<CoLevelLogic>(go);
}

void CoLevelLogic::start(int phase)
{
    registerThinker(2.0f);
    // A last level outside the list leaves the level unknown: nothing is graded or limited.
    CoPlayerData* progress = CoPlayerData::of(env());
    if (!progress)
        return;
    std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(env());
    if (progress->m_lastLevel >= 0 && size_t(progress->m_lastLevel) < levels.size())
        m_levelInfo = levels[size_t(progress->m_lastLevel)];
}

void CoLevelLogic::think(float dt)
{
    Env* e = env();
    if (!m_battleStarted && CoDirector::isBattleRunning(e)) {
        logFormat("levelogic", "startBattle");
        m_battleStarted = true;
        captureUsage(false);
    }
    if (m_endTime > 0 && float(m_endTime) <= e->m_time) {
        m_endTime = 0;
        endBattle(m_loserTeam != 0);
    }
}

void CoLevelLogic::captureShipCosts()
{
    captureUsage(true);
}

void CoLevelLogic::captureUsage(bool last)
{
    for (const StrongPtr<GameObject>& ship : env()->gosWithComponent("ship")) {
        if (!ship || ship->isDestroyed() || CoTeamOwned::teamOf(ship.get()) != 0)
            continue;
        if (auto* usage = ship->getComponentOrWarn<CoResourceManager>()) {
            m_materialUsed = usage->m_usedMaterial;
            m_gunsUsed = usage->m_usedGuns;
        }
        if (!last)
            return;
    }
}

void CoLevelLogic::endBattle(bool won)
{
    // The lost battle's menu and the closing sounds come with the full flow of a level's end.
    if (!won)
        return;
    GoTempl* templ = env()->findTempl("/templs/pauseMenus/victory/menu");
    if (!templ) {
        reportError("Missing victory menu template /templs/pauseMenus/victory/menu");
        return;
    }
    StrongPtr<GameObject> menu = templ->instantiate(m_owner->m_envDir, false);
    if (!menu)
        return;
    CoLevelInfo* level = m_levelInfo ? m_levelInfo->getComponentOrWarn<CoLevelInfo>() : nullptr;
    if (level) {
        const int tier = level->tier(m_materialUsed, m_gunsUsed);
        const bool isNewBest = !level->isBeaten() || tier > level->bestTier();
        if (auto* victory = menu->getComponentOrWarn<CoUiVictoryMenu>())
            victory->m_isNewBest = isNewBest;
        level->recordResult(m_materialUsed, m_gunsUsed);
        logFormat("levelLogic", "%s score tier %d (%d %d) %s", level->m_displayName.c_str(), tier, m_materialUsed,
                  m_gunsUsed, isNewBest ? "new!" : "");
    }
    menu->init();
}

void CoLevelLogic::onVictoryPieceDeath(GameObject* piece)
{
    if (m_battleOver)
        return;
    int team = CoTeamOwned::teamOf(piece);
    // The dying piece is still listed: it is passed over by identity.
    for (const StrongPtr<GameObject>& other : env()->gosWithComponent("victoryPiece"))
        if (other.get() != piece && !other->isDestroyed() && CoTeamOwned::teamOf(other.get()) == team)
            return;
    decide(team);
}

void CoLevelLogic::onGunDeath(GameObject* gun)
{
    if (m_battleOver)
        return;
    int team = CoTeamOwned::teamOf(gun);
    for (const StrongPtr<GameObject>& other : env()->gosWithComponent("gun")) {
        if (!other || other.get() == gun || other->isDestroyed())
            continue;
        if (CoTeamOwned::teamOf(other.get()) != team)
            continue;
        // A gun without a piece cannot be cut off from a ship: it counts as working.
        CoPiece* piece = componentOf<CoPiece>(other.get());
        if (!piece || piece->m_attached)
            return;
    }
    // The beaten side's crew give up.
    std::vector<StrongPtr<GameObject>> crew = env()->gosWithComponent("crewMan");
    for (const StrongPtr<GameObject>& man : crew) {
        if (man && !man->isDestroyed() && CoTeamOwned::teamOf(man.get()) == team)
            if (auto* crewMan = componentOf<CoCrewMan>(man.get()))
                crewMan->surrender();
    }
    decide(team);
}

void CoLevelLogic::decide(int team)
{
    logFormat("levelogic", "end");
    playSfx("killingBlow");
    m_battleOver = true;
    Env* e = env();
    double end = std::trunc(double(e ? e->m_time : 0.0f) + 2.0);
    m_endTime = int(end);
    m_loserTeam = team;
}
