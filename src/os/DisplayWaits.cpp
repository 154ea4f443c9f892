/*
 * Keeps the start's one bound on display waits in a process-wide singleton whose state one mutex
 * guards. The clock starts at the first msLeft call, and the time between boxSeenUp and boxGone
 * goes to the player rather than to the bound. Once the bound runs out, becomeSilent marks the
 * display silent for the rest of the run, and whyNotTried reports that after any pending quit
 * signal. Each Reach keeps one try's counts and asks the singleton what is left.
 */
#include "os/DisplayWaits.h"

#include "os/QuitSignals.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace os {

namespace {

int boundFromEnvironment()
{
    // Tests run the game with a shorter bound of their own; nothing else sets it.
    const char* text = std::getenv("HALVOREEN_TEST_DISPLAY_BOUND_MS");
    if (!text || !*text)
        return DisplayWaits::kBoundMs;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // Only a whole decimal from 1 ms to a day is taken; "1500ms", "0" or "-5" fall back to
    // kBoundMs.
    return end && *end == '\0' && ms > 0 && ms <= 24L * 3600 * 1000 ? int(ms) : DisplayWaits::kBoundMs;
}

std::string secondsText(int ms)
{
    char text[32];
    // 60000 gives "60 s", and 1500 gives "1.5 s".
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%d s", ms / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

} // namespace

DisplayWaits::DisplayWaits() : m_boundMs(boundFromEnvironment()) {}

DisplayWaits& DisplayWaits::instance()
{
    static DisplayWaits waits;
    return waits;
}

int DisplayWaits::boundMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boundMs;
}

int DisplayWaits::msLeftLocked(Clock::time_point now)
{
    // A silent display has nothing left, whatever the clock says.
    if (m_silent)
        return 0;
    if (!m_clockRuns) {
        m_clockRuns = true;
        m_firstTry = now;
    }
    // While a box is up, spent time is frozen at its coming up. Example: bound 60000, first try at
    // 0 s, a box up from 10 s to 40 s, now 50 s: spent is 50 - 0 - 30 = 20 s, so 40000 is left.
    const Clock::time_point counted = m_boxUp ? m_boxUpSince : now;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(counted - m_firstTry - m_playersTime);
    return int(std::max<long long>(0, m_boundMs - spent.count()));
}

int DisplayWaits::msLeft()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return msLeftLocked(Clock::now());
}

bool DisplayWaits::paused() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxUp;
}

void DisplayWaits::boxSeenUp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_boxUp || m_silent)
        return;
    // Starts the clock when no try has yet, so m_firstTry is set before the box's time is counted
    // against it.
    msLeftLocked(Clock::now());
    m_boxUp = true;
    m_boxUpSince = Clock::now();
}

void DisplayWaits::boxGone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second call, or one after a box never counted (the display silent), adds no time.
    if (!m_boxUp)
        return;
    m_boxUp = false;
    m_playersTime += Clock::now() - m_boxUpSince;
}

std::string DisplayWaits::whyNotTried() const
{
    // A quit signal wins over silence, so its why is the one told.
    if (QuitSignals::pending())
        return QuitSignals::why();
    return silent() ? silentWhy() : std::string();
}

bool DisplayWaits::silent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_silent;
}

std::string DisplayWaits::becomeSilent()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_silent = true;
    }
    // Called outside the lock because silentWhy takes it again through boundMs, and std::mutex
    // does not allow that.
    return silentWhy();
}

std::string DisplayWaits::silentWhy() const
{
    return "the display at \"" + displayName() + "\" did not answer the game's connections in " +
           secondsText(boundMs());
}

void DisplayWaits::startDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_started = true;
}

bool DisplayWaits::started() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

void DisplayWaits::setRetryHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retryHook = std::move(hook);
}

void DisplayWaits::tellRetry(const std::string& why)
{
    // The hook is copied under the lock and called outside it, so a hook that calls back into
    // DisplayWaits does not block on the mutex.
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_retryHook;
    }
    if (hook)
        hook(why);
}

std::string DisplayWaits::displayName()
{
    const char* x11 = SDL_getenv("DISPLAY");
    if (x11 && *x11)
        return x11;
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    return wayland && *wayland ? wayland : "";
}

std::string DisplayWaits::namedDisplayDrivers()
{
    std::string drivers;
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* x11 = SDL_getenv("DISPLAY");
    if (wayland && *wayland)
        drivers = "wayland";
    if (x11 && *x11)
        drivers += drivers.empty() ? "x11" : ",x11";
    return drivers;
}

void DisplayWaits::resetForTests(int boundMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boundMs = boundMs;
    m_clockRuns = false;
    m_playersTime = {};
    m_boxUp = false;
    m_silent = false;
    m_started = false;
}

int DisplayWaits::Reach::answerWaitMs() const
{
    // Waits 1000, 2000, 4000 ms after 0, 1, 2 unanswered connections; the shift stops at 16, so
    // the value stays within int.
    const int doubled = kFirstAnswerWaitMs << std::min(m_unanswered, 16);
    return std::min(doubled, instance().msLeft());
}

bool DisplayWaits::Reach::againAfterUnanswered(const std::string& what, int waitedMs)
{
    // Counted first, so a later try waits twice as long even when this one gives up.
    ++m_unanswered;
    if (!instance().whyNotTried().empty())
        return false;
    if (instance().msLeft() <= 0) {
        instance().becomeSilent();
        return false;
    }
    instance().tellRetry(what + " did not answer in " + std::to_string(waitedMs) + " ms, asking again");
    return true;
}

bool DisplayWaits::Reach::againAfterClosed(const std::string& what)
{
    // The sixth close gives up at once, with no pause.
    if (m_closed >= kClosedRetries || !instance().whyNotTried().empty())
        return false;
    ++m_closed;
    const int left = instance().msLeft();
    if (left <= 0) {
        instance().becomeSilent();
        return false;
    }
    instance().tellRetry(what + ", trying again");
    // Pauses 100 ms times the closes so far, never past what is left: 100 to 500 ms, 1.5 s over
    // five.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kClosedPauseStepMs * m_closed, left)));
    // A quit signal or silence that came during the pause ends the retries.
    return instance().whyNotTried().empty();
}

} // namespace os
