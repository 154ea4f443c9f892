/*
 * Runs one simulation step of dt seconds: the objects think, then any physics world steps, then
 * the environment clock advances.
 */
#include "physical/SimulationPass.h"

#include "base/Timer.h"
#include "core/Env.h"
#include "core/WoThinker.h"
#include "physical/WoPhysical.h"

void simulationPass(Env& env, float dt, SimulationTicks* ticks)
{
    int64_t t = perfCounter();
    env.m_woThinker->think(dt);
    if (ticks)
        ticks->think += perfCounter() - t;
    t = perfCounter();
    if (WoPhysical* physics = env.woPhysical())
        physics->update(dt);
    if (ticks)
        ticks->physics += perfCounter() - t;
    env.m_time += dt;
}
