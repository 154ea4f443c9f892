#include "flow/CoLevelLogic.h"

#include "base/ErrorReport.h"
#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoPlayerData.h"
#include "platform/Sound.h"
#include "render/CoTextRender.h"
#include "ship/CoCrewMan.h"
#include "ship/CoPiece.h"
#include "ship/CoResourceManager.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "ui/CoUiButton.h"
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
    CoPlayerData* progress = CoPlayerData::of(env());
    if (progress) {
        std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(env());
        const int last = progress->m_lastLevel;
        if (last >= 0 && size_t(last) < levels.size())
            m_levelInfo = levels[size_t(last)];
        else if (!levels.empty())
            // Without a level nothing is marked, graded or limited; the battle itself goes on.
            reportError(formatString("Last level %d is not in the level list of %d levels", last, int(levels.size())));
    }
    registerThinker(2.0f);
}

void CoLevelLogic::think(float dt)
{
    Env* e = env();
    // The game object knows whether this is an attract battle only once every start has run.
    if (!m_startSeen) {
        m_startSeen = true;
        CoGame* game = CoGame::find(e);
        if (!(game && game->m_attractMode))
            if (CoLevelInfo* level = componentOf<CoLevelInfo>(m_levelInfo.get()))
                level->markStarted();
    }
    if (!m_battleStarted && CoDirector::isBattleRunning(e)) {
        logFormat("levelogic", "startBattle");
        m_battleStarted = true;
        captureUsage(false);
        // A piece the builder let stand apart (a gun dropped above a block, short of its rivets)
        // is no part of its ship: cut loose now, as a piece whose last weld goes is, it neither
        // fires for the ship nor holds the battle open. A gunless starting ship stays whole, and
        // a ship without a core has nothing to be joined to.
        for (const StrongPtr<GameObject>& ship : e->gosWithComponent("ship"))
            if (auto* s = ship && !ship->isDestroyed() ? componentOf<CoShip>(ship.get()) : nullptr)
                if (s->m_victoryPiece && !s->m_victoryPiece->isDestroyed())
                    s->checkConnectivity(true);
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
    Env* e = env();
    CoGame* game = CoGame::find(e);
    if (game && game->m_attractMode) {
        game->nextAttractShip();
        return;
    }
    playSfx(won ? "battleWon" : "battleLost");
    playMusic(won ? "mBattleWon" : "mBattleLost");

    const char* path = won ? "/templs/pauseMenus/victory/menu" : "/templs/pauseMenus/fail/menu";
    GoTempl* templ = e->findTempl(path);
    StrongPtr<GameObject> menu;
    if (templ)
        menu = templ->instantiate(m_owner->m_envDir, false);
    else
        // The result still counts: only the menu is missing.
        reportError(formatString("Missing menu template %s", path));

    CoLevelInfo* level = m_levelInfo ? m_levelInfo->getComponentOrWarn<CoLevelInfo>() : nullptr;
    if (won && level) {
        const int tier = level->tier(m_materialUsed, m_gunsUsed);
        const bool isNewBest = !level->isBeaten() || tier > level->bestTier();
        if (auto* victory = menu ? menu->getComponentOrWarn<CoUiVictoryMenu>() : nullptr)
            victory->m_isNewBest = isNewBest;
        level->recordResult(m_materialUsed, m_gunsUsed);
        logFormat("levelLogic", "%s score tier %d (%d %d) %s", level->m_displayName.c_str(), tier, m_materialUsed,
                  m_gunsUsed, isNewBest ? "new!" : "");
    }
    if (!menu)
        return;
    // The menu tells how the battle ended, in the player's words, where its template has a line
    // for it.
    if (GameObject* reason = menu->findDescendant("labelReason"))
        if (auto* text = reason->getComponentOrWarn<CoTextRender>())
            text->setText(reasonText(won, m_endCause));
    if (!won) {
        struct Button {
            const char* name;
            void (CoLevelLogic::*handler)();
        };
        for (const Button& b : {Button{"buttonRetry", &CoLevelLogic::retryLevel},
                                Button{"buttonQuit", &CoLevelLogic::quitLevel}}) {
            GameObject* go = menu->findDescendant(b.name);
            if (!go) {
                reportError(formatString("Fail menu without %s", b.name));
                continue;
            }
            if (auto* button = go->getComponentOrWarn<CoUiButton>()) {
                auto handler = b.handler;
                button->m_pressEvent->connect(m_owner, [this, handler] { (this->*handler)(); });
            }
        }
    }
    menu->init();
}

void CoLevelLogic::retryLevel()
{
    if (CoGame* game = CoGame::find(env())) {
        g_skipIntro = true;
        game->startLevel(-1, false);
    }
}

void CoLevelLogic::quitLevel()
{
    if (CoGame* game = CoGame::find(env()))
        game->gotoLevelSelect(false);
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
    decide(team, kEndVictoryPiece);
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
        // A gun without a piece (reported by the lookup) is on no ship: it does not count.
        CoPiece* piece = other->getComponentOrWarn<CoPiece>();
        if (piece && piece->isAttached())
            return;
    }
    // The beaten side's crew give up.
    std::vector<StrongPtr<GameObject>> crew = env()->gosWithComponent("crewMan");
    for (const StrongPtr<GameObject>& man : crew) {
        if (man && !man->isDestroyed() && CoTeamOwned::teamOf(man.get()) == team)
            if (auto* crewMan = componentOf<CoCrewMan>(man.get()))
                crewMan->surrender();
    }
    decide(team, kEndGuns);
}

const char* CoLevelLogic::reasonText(bool won, int cause)
{
    switch (cause) {
    case kEndVictoryPiece:
        return won ? "$(winCore)" : "$(failCore)";
    case kEndGuns:
        return won ? "$(winGuns)" : "$(failGuns)";
    default:
        return "";
    }
}

void CoLevelLogic::decide(int team, int cause)
{
    logFormat("levelogic", "end");
    killingBlow();
    m_battleOver = true;
    Env* e = env();
    double end = std::trunc(double(e ? e->m_time : 0.0f) + 2.0);
    m_endTime = int(end);
    m_loserTeam = team;
    m_endCause = cause;
}

void CoLevelLogic::killingBlow()
{
    playSfx("killingBlow");
    if (m_battleHud) {
        m_battleHud->kill();
        m_battleHud = nullptr;
    }
}
