/*
 * Builds a path that takes its team from the shooter through teamOf.
 */
#include "weapons/ScoreShotPath.h"

#include "ship/CoTeamOwned.h"

ScoreShotPath::ScoreShotPath(GameObject* shooter) : m_team(CoTeamOwned::teamOf(shooter)), m_shooter(shooter) {}
