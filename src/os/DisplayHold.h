#pragma once
#include "os/DisplayWaits.h"

#include <string>

// A bare X server resets when its last client leaves, and closes the connections made as it does;
// it can even take such a connection and never answer it, its client (Xlib, under SDL) then
// waiting forever. So the game holds the display by a connection of its own whenever a client of
// its comes and goes while the game has no window: from its first box before the window (the box
// is drawn over a connection of its own, whose leaving would otherwise be the last) up to its video
// start, and across the video start itself, whose connections are made while the hold keeps the
// display from resetting. The hold is made without Xlib, its waits under DisplayWaits' rule, and
// it hears of the windows made on the display, which tells a box of the game's up (DisplayWatch).
namespace os {

class RawXConnection;

enum class DisplayHoldResult {
    Held,    // held (now or already)
    Unheld,  // not held, but what needs the display may try it (it refused the connection, or is
             // not an X display, or video runs already, or it closed every connection)
    Stopped, // the display may not be tried: DisplayWaits::whyNotTried() says why
};

// Takes the hold on the display DISPLAY names, unless one is held, video runs or none is named;
// its tries are the reach's.
DisplayHoldResult holdDisplay(DisplayWaits::Reach& reach);
// Lets the hold go (the video start's own connection keeps the display from then on).
void releaseDisplayHold();
bool displayHeld();
// The hold's connection, or null when none is held.
RawXConnection* displayHoldConnection();
// The display's own words when it refused the hold's connection (a cookie it does not take); empty
// when it did not.
std::string displayRefusal();

} // namespace os
