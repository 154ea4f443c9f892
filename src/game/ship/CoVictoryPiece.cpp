#include "ship/CoVictoryPiece.h"

#include "core/Env.h"
#include "flow/CoLevelLogic.h"
#include "ship/CoHealth.h"

HV_DEFINE_COMPONENT(CoVictoryPiece)
{
    m_addToTypeList = true;
    requireComponent("health", &CoVictoryPiece::m_health);
}

void CoVictoryPiece::start(int phase)
{
    // The event keeps the handler; the subscription ends with the piece object.
    if (m_health)
        m_health->m_deathEvent->connect(m_owner, [this] { onDeath(); });
}

void CoVictoryPiece::onDeath()
{
    // Outside a battle level (a builder preview, a test bench) nobody referees.
    if (CoLevelLogic* logic = CoLevelLogic::find(env()))
        logic->onVictoryPieceDeath(m_owner);
}
