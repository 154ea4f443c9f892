/*
 * Wraps the platform performance counter and measures milliseconds from the moment initTimer runs.
 */
#include "base/Timer.h"

#include "os/Clock.h"

namespace {
// A frequency of 1 keeps the division defined before initTimer.
int64_t g_frequency = 1;
int64_t g_start = 0;
} // namespace

void initTimer()
{
    g_frequency = os::perfFrequency();
    g_start = os::perfCounter();
}

int64_t perfCounter()
{
    return os::perfCounter();
}

double perfCounterToMs(int64_t ticks)
{
    return double((long double)ticks / (long double)os::perfFrequency() * 1000.0L);
}

uint32_t elapsedMilliseconds()
{
    return uint32_t((os::perfCounter() - g_start) * 1000 / g_frequency);
}
