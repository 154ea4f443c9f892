/*
 * When PH_PHASE_TIMERS is defined, adds wall-clock time per step phase into a record the caller
 * supplies. Each lap charges the time since the previous mark to the named phase.
 */
#include "Common/phStepPhases.h"

#if defined(PH_PHASE_TIMERS)
#include <chrono>

namespace
{
typedef std::chrono::steady_clock phPhaseClock;

// The stepping thread alone marks phases.
phStepPhaseTimes* s_times = nullptr;
phPhaseClock::time_point s_last;
}

void phSetStepPhaseTimes(phStepPhaseTimes* times)
{
	s_times = times;
}

void phPhaseBegin()
{
	if (s_times != nullptr)
	{
		s_last = phPhaseClock::now();
	}
}

void phPhaseLap(phStepPhase phase)
{
	if (s_times != nullptr)
	{
		const phPhaseClock::time_point now = phPhaseClock::now();
		s_times->seconds[phase] += std::chrono::duration<double>(now - s_last).count();
		s_last = now;
	}
}

void phPhaseEnd(phStepPhase phase)
{
	if (s_times != nullptr)
	{
		// The last phase is charged before the step is counted.
		phPhaseLap(phase);
		++s_times->steps;
	}
}
#endif
