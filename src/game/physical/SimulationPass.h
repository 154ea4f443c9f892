#pragma once
#include <cstdint>

class Env;

// Performance-counter ticks spent in the passes' thinking and physics, added up by the caller.
struct SimulationTicks {
    int64_t think = 0;
    int64_t physics = 0;
};

// One simulation pass of dt seconds over the environment: its objects think, its physics world
// steps, its clock advances. The frame loop runs it (several times a frame while fast-forwarding)
// and so do the tests that run a level.
void simulationPass(Env& env, float dt, SimulationTicks* ticks = nullptr);
