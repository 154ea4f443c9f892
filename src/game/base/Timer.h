#pragma once
#include <cstdint>

// The program's clocks: raw counter ticks, and milliseconds since initTimer.
void initTimer();
int64_t perfCounter();
double perfCounterToMs(int64_t ticks);
// Wraps after about 49.7 days; callers only take differences.
uint32_t elapsedMilliseconds();
