#include "flow/CoLevelLogic.h"

#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoPlayerData.h"
#include "platform/Sound.h"
#include "ship/CoCrewMan.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"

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
    // A last level outside the list leaves the level unknown: nothing is graded or limited.
    CoPlayerData* progress = CoPlayerData::of(env());
    if (!progress)
        return;
    std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(env());
    if (progress->m_lastLevel >= 0 && size_t(progress->m_lastLevel) < levels.size())
        m_levelInfo = levels[size_t(progress->m_lastLevel)];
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
