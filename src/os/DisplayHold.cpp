#include "os/DisplayHold.h"

#include "os/DisplayWatch.h"
#include "os/RawXConnection.h"

#include <SDL.h>

namespace os {

namespace {

RawXConnection& hold()
{
    static RawXConnection connection;
    return connection;
}

std::string& refusal()
{
    static std::string words;
    return words;
}

std::string x11DisplayName()
{
    const char* name = SDL_getenv("DISPLAY");
    return name ? name : "";
}

} // namespace

DisplayHoldResult holdDisplay(DisplayWaits::Reach& reach)
{
    if (hold().isOpen())
        return DisplayHoldResult::Held;
    const std::string name = x11DisplayName();
    if (name.empty() || SDL_WasInit(SDL_INIT_VIDEO))
        return DisplayHoldResult::Unheld;
    DisplayWaits& waits = DisplayWaits::instance();
    // A quit signal cuts the connection under way; the bound ends the waits by itself.
    DisplayWatch watch(DisplayWatch::Kind::Connection);
    for (;;) {
        if (!waits.whyNotTried().empty())
            return DisplayHoldResult::Stopped;
        const int waitMs = reach.answerWaitMs();
        if (waitMs <= 0) {
            waits.becomeSilent();
            return DisplayHoldResult::Stopped;
        }
        switch (hold().open(name, waitMs)) {
        case RawXConnection::Result::Open:
            refusal().clear();
            return DisplayHoldResult::Held;
        case RawXConnection::Result::Refused:
            // Xlib may hold an authorisation the hold does not offer: what needs the display
            // still tries it, and tells the display's words if it fails too.
            refusal() = hold().refusal();
            return DisplayHoldResult::Unheld;
        case RawXConnection::Result::NotX:
            return DisplayHoldResult::Unheld;
        case RawXConnection::Result::Closed:
            if (!reach.againAfterClosed("the display at \"" + name + "\" closed the game's connection"))
                return waits.whyNotTried().empty() ? DisplayHoldResult::Unheld : DisplayHoldResult::Stopped;
            break;
        case RawXConnection::Result::NoAnswer:
            if (!reach.againAfterUnanswered("the display at \"" + name + "\"", waitMs))
                return DisplayHoldResult::Stopped;
            break;
        }
    }
}

void releaseDisplayHold()
{
    hold().close();
}

bool displayHeld()
{
    return hold().isOpen();
}

RawXConnection* displayHoldConnection()
{
    return hold().isOpen() ? &hold() : nullptr;
}

std::string displayRefusal()
{
    return refusal();
}

} // namespace os
