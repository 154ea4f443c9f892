/*
 * Counts monotonic-clock nanoseconds, so ticks per second is always one billion.
 */
#include "os/Clock.h"

#include <time.h>

namespace os {

int64_t perfCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t perfFrequency()
{
    return 1000000000LL;
}

} // namespace os
