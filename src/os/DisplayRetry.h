#pragma once
#include <chrono>
#include <string>
#include <thread>

// A display that is there can still refuse a connection for a moment: an X server resets when its
// last client leaves (a desktop tool that looked at the display, say), and closes the connections
// made meanwhile. What needs the display is then tried again this many times, waiting a tenth of a
// second longer before each: about a second and a half in all. The tries after the first are made
// on the drivers of the displays the environment names only, which fail rather than fall back to
// one that draws nowhere.
namespace os {

constexpr int kDisplayRetries = 5;
constexpr int kDisplayRetryMs = 100 * kDisplayRetries * (kDisplayRetries + 1) / 2;

inline void waitBeforeDisplayRetry(int retry)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * retry));
}

// The drivers of the displays the environment names, as SDL's driver list reads them; empty when
// it names none.
std::string namedDisplayDrivers();

} // namespace os
