/*
 * Kills its own object on its first think, run at order 200.
 */
#include "ship/CoShipDetritus.h"

HV_DEFINE_COMPONENT(CoShipDetritus) {}

void CoShipDetritus::start(int phase)
{
    registerThinker(kThinkOrder);
}

void CoShipDetritus::think(float dt)
{
    m_owner->kill();
}
