#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

// Every wait of the game's start on its display is made here, under one rule:
//
// - Every try to reach the display (the game's hold on it, the video start and the window, each
//   box shown before the window) runs under the start's one bound: 60 s from the start's first
//   try. The time a box is seen up on the display, waiting for its player, does not count.
// - A connection the display never answers is given up after a wait that doubles from 1 s (1, 2,
//   4, ... s, never past the bound) and made again, fresh. (A bare X server that resets as a
//   connection comes can take it and never answer it; a fresh one is answered.)
// - A connection the display closes before it answers, or that nothing takes (no server listens
//   there yet), is made again after a pause a tenth of a second longer each time (0.1, 0.2, ... s),
//   five times at most for one try: 1.5 s in all. (A server closes the connections made as it
//   resets.) A display that answers with a refusal (a cookie it does not take) is not asked
//   again: that is its last word, told in its own words.
// - Once the bound passes the display is silent for the rest of the run: the wait under way is
//   cut (DisplayWatch), and every later try fails at once with the same why. A quit signal
//   (QuitSignals) does the same at once.
//
// The X library waits for the display's answers without any bound of its own; DisplayWatch is how
// the game cuts such a wait. The start ends when the game's window is made: a box after it waits
// for its player as long as the player takes (a quit signal still closes it).
namespace os {

class DisplayWaits {
public:
    static constexpr int kBoundMs = 60000;
    static constexpr int kFirstAnswerWaitMs = 1000;
    static constexpr int kClosedRetries = 5;
    static constexpr int kClosedPauseStepMs = 100;

    static DisplayWaits& instance();

    // The start's bound: kBoundMs, or HALVOREEN_TEST_DISPLAY_BOUND_MS where a test sets it.
    int boundMs() const;
    // What is left of the bound; the first call starts the clock (the start's first try). 0 once
    // it has passed.
    int msLeft();
    // Whether the clock stands (a box is up, the time is its player's), and what is left then.
    bool paused() const;
    // A box seen up on the display, and gone again: the time between is the player's.
    void boxSeenUp();
    void boxGone();

    // Why a try must fail at once (the display is silent, or the game was asked to quit); empty
    // when the display may be tried.
    std::string whyNotTried() const;
    bool silent() const;
    // Marks the display silent (the bound passed); why it is.
    std::string becomeSilent();
    // "the display at ":0" did not answer the game's connections in 60 s"
    std::string silentWhy() const;

    // The start ends when the game's window is made.
    void startDone();
    bool started() const;

    // Hears of every try made again, and why (the game logs them). Runs on the calling thread.
    void setRetryHook(std::function<void(const std::string&)> hook);
    void tellRetry(const std::string& why);

    // The display's name as the environment gives it (DISPLAY, else WAYLAND_DISPLAY).
    static std::string displayName();
    // The drivers of the displays the environment names, as SDL's driver list reads them; empty
    // when it names none.
    static std::string namedDisplayDrivers();

    // A fresh run with the bound given (tests only).
    void resetForTests(int boundMs);

    // One try to reach the display (the hold, the video start, a box), with its own count of
    // retries after a close and of fresh connections after no answer.
    class Reach {
    public:
        // The wait for the answer on the next fresh connection: doubles from 1 s, never past what
        // is left of the bound (0 when nothing is).
        int answerWaitMs() const;
        // After a connection the display did not answer: true (make it again) while the bound
        // lasts; false once it passed, the display then silent.
        bool againAfterUnanswered(const std::string& what, int waitedMs);
        // After a connection the display closed or refused: pauses and answers true while retries
        // are left and the display may be tried; false: give up.
        bool againAfterClosed(const std::string& what);
        int closedRetries() const { return m_closed; }

    private:
        int m_unanswered = 0;
        int m_closed = 0;
    };

private:
    using Clock = std::chrono::steady_clock;
    DisplayWaits();
    int msLeftLocked(Clock::time_point now);

    mutable std::mutex m_mutex;
    int m_boundMs;
    bool m_clockRuns = false;
    Clock::time_point m_firstTry;
    Clock::duration m_playersTime{};
    bool m_boxUp = false;
    Clock::time_point m_boxUpSince;
    bool m_silent = false;
    bool m_started = false;
    std::function<void(const std::string&)> m_retryHook;
};

} // namespace os
