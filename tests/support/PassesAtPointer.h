#pragma once
// Passes as the frame loop runs them, with the pointer where the test puts it: for tests in a
// hidden window, whose own pointer is not the player's (a shown window reads the display's, see
// PlayerInput.h).
#include "core/Env.h"
#include "flow/CoGame.h"
#include "physical/SimulationPass.h"
#include "platform/Input.h"

// One pass with the pointer at p (design units): the requested level change, the poll (the
// presses queued since land where they were queued), then the simulation.
inline void passAt(const Vec2& p, float dt = 1.0f / 60)
{
    CoGame::tick();
    onPointerMove(p);
    pollInput();
    mousePosition = p;
    simulationPass(*g_currentEnv, dt);
}

// The left button pressed at p, and the pass that takes the press.
inline void pressAt(const Vec2& p)
{
    onPointerMove(p);
    onMouseDown(1);
    passAt(p);
}
