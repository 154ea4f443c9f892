#pragma once
#include <chrono>
#include <string>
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

// The drivers of the displays the environment names, as SDL's driver list reads them; empty when
// it names none.
std::string namedDisplayDrivers();

// A box shown before the game has its window holds the display by a connection of the game's
// own, up to the game's video start, which then lets that hold go: the box's connection leaving
// is then not the display's last client leaving, so the display does not reset under the
// game's first connection (a bare X server can even lose a connection made as it resets, and
// that client then waits forever).
void holdDisplayBeforeWindow();
void releaseDisplayHold();

} // namespace os
