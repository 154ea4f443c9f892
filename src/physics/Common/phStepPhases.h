#pragma once

#include "Common/phSettings.h"

// Where a step's time goes, phase by phase. The timing is compiled in only where PH_PHASE_TIMERS is
// defined, which the physics benchmark's own build of the engine does; in every other build the
// calls below are empty and cost nothing.
//
// The step marks the end of each phase with phPhaseLap: the time since the previous mark is added
// to that phase, so the phases of a step add up to the step.
enum phStepPhase
{
	// Pair updates, and the proxies of solved bodies moved.
	e_phaseBroadPhase,
	// The contact update: manifolds, and the contacts that ended destroyed.
	e_phaseNarrowPhase,
	// The island search, and the flags taken off afterwards.
	e_phaseIslands,
	// Contact constraints built, warm start, joint set-up.
	e_phaseSolverSetup,
	e_phaseVelocityIterations,
	// Forces into velocities, and velocities into positions.
	e_phaseIntegration,
	e_phasePositionIterations,
	e_phaseSleep,
	// The pre-solve hook, the impulse report and the force clearing.
	e_phaseOther,
	e_phaseCount
};

struct phStepPhaseTimes
{
	double seconds[e_phaseCount];
	int32 steps;
};

#if defined(PH_PHASE_TIMERS)
// Adds the following steps' phase times to times (not cleared here); null stops the timing.
void phSetStepPhaseTimes(phStepPhaseTimes* times);
// The start of a step.
void phPhaseBegin();
// The end of a phase.
void phPhaseLap(phStepPhase phase);
// The end of a step.
void phPhaseEnd(phStepPhase phase);
#else
inline void phPhaseBegin() {}
inline void phPhaseLap(phStepPhase) {}
inline void phPhaseEnd(phStepPhase) {}
#endif
