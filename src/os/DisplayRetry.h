#pragma once
#include <chrono>
#include <thread>

// A display that is there can still refuse a connection for a moment: an X server resets when its
// last client leaves (a box of the game's, drawn over a connection of its own, or a desktop tool
// that looked at the display), and closes the connections made meanwhile. What needs the display
// is then tried again this many times, waiting a tenth of a second longer before each: about a
// second and a half in all.
namespace os {

constexpr int kDisplayRetries = 5;
constexpr int kDisplayRetryMs = 100 * kDisplayRetries * (kDisplayRetries + 1) / 2;

inline void waitBeforeDisplayRetry(int retry)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * retry));
}

} // namespace os
