#pragma once
#include <functional>
#include <string>

// A bare X server resets when its last client leaves, and closes the connections made as it does;
// it can even take such a connection and never answer it, its client (Xlib, under SDL) then
// waiting forever. So the game holds the display by a connection of its own whenever a client of
// its comes and goes while the game has no window: from its first box before the window (the box
// is drawn over a connection of its own, whose leaving would otherwise be the last) up to its video
// start, and across the video start itself, whose connections are made while the hold keeps the
// display from resetting. The hold is made without Xlib and waits for the display's answer a
// bounded time, asking again on a fresh connection when none comes: the wait for a display that
// lost a connection is bounded by the game.
namespace os {

enum class DisplayHoldResult {
    Held,       // held (now or already)
    Unheld,     // not held, but the display is there (it refused the connection, or is not a
                // local X display, or video runs already): what needs it may go on
    NoAnswer,   // the display answered none of the connections made to it
};

// How long the hold waits for the display's answer, each time longer, before it asks again on a
// fresh connection: about a minute in all, for a loaded server that answers late.
constexpr int kDisplayAnswerTries = 6;
constexpr int kDisplayFirstAnswerMs = 1000;

// Takes the hold on the display DISPLAY names, unless one is held, video runs or none is named.
// onRetry hears of each connection given up for want of an answer.
DisplayHoldResult holdDisplay(const std::function<void(const std::string& why)>& onRetry = {});
// Lets the hold go (the video start's own connection keeps the display from then on).
void releaseDisplayHold();
bool displayHeld();
// The text for a display that answered none of the hold's connections.
std::string displayNoAnswerText();

} // namespace os
