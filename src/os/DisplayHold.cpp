#include "os/DisplayHold.h"

#include "os/RawXConnection.h"

#include <SDL.h>

namespace os {

namespace {

RawXConnection& hold()
{
    static RawXConnection connection;
    return connection;
}

std::string displayName()
{
    const char* name = SDL_getenv("DISPLAY");
    return name ? name : "";
}

int answerWaitMs(int attempt)
{
    return kDisplayFirstAnswerMs << attempt;
}

} // namespace

DisplayHoldResult holdDisplay(const std::function<void(const std::string& why)>& onRetry)
{
    if (hold().isOpen())
        return DisplayHoldResult::Held;
    const std::string name = displayName();
    if (name.empty() || SDL_WasInit(SDL_INIT_VIDEO))
        return DisplayHoldResult::Unheld;
    for (int attempt = 0; attempt < kDisplayAnswerTries; ++attempt) {
        switch (hold().open(name, answerWaitMs(attempt))) {
        case RawXConnection::Result::Open:
            return DisplayHoldResult::Held;
        case RawXConnection::Result::Refused:
        case RawXConnection::Result::NotLocal:
            return DisplayHoldResult::Unheld;
        case RawXConnection::Result::NoAnswer:
            if (onRetry)
                onRetry("the display at \"" + name + "\" did not answer in " +
                        std::to_string(answerWaitMs(attempt)) + " ms, asking again");
            break;
        }
    }
    return DisplayHoldResult::NoAnswer;
}

void releaseDisplayHold()
{
    hold().close();
}

bool displayHeld()
{
    return hold().isOpen();
}

std::string displayNoAnswerText()
{
    int totalMs = 0;
    for (int attempt = 0; attempt < kDisplayAnswerTries; ++attempt)
        totalMs += answerWaitMs(attempt);
    return "the display at \"" + displayName() + "\" answered none of " + std::to_string(kDisplayAnswerTries) +
           " connections in " + std::to_string(totalMs / 1000) + " s";
}

} // namespace os
