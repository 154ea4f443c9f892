#pragma once
#include <cstdint>

namespace os {

// A monotonic high-resolution counter: ticks and ticks per second.
int64_t perfCounter();
int64_t perfFrequency();

} // namespace os
