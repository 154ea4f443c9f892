/*
 * Finds an object's team by walking up its parents to the nearest teamOwned; at start, a negative
 * team takes the team of the parent chain.
 */
#include "ship/CoTeamOwned.h"

#include "core/ComponentOf.h"

HV_DEFINE_COMPONENT(CoTeamOwned)
{
    addProperty("teamId", &CoTeamOwned::m_teamId);
}

int CoTeamOwned::teamOf(GameObject* go)
{
    for (; go; go = go->m_parent)
        if (auto* team = componentOf<CoTeamOwned>(go))
            return team->m_teamId;
    return -1;
}

void CoTeamOwned::start(int phase)
{
    if (m_teamId < 0)
        m_teamId = teamOf(m_owner ? m_owner->m_parent : nullptr);
}
