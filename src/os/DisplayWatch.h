#pragma once
#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Bounds a wait of the main thread on the display. The X library waits for the display's answers
// in poll without a timeout (its connection setup, every round trip), and the window system's box
// waits for the process that draws it: neither can be given a bound. While a DisplayWatch lives, a
// thread of its own watches the wait, and cuts it when the start's bound passes (DisplayWaits) or a
// quit signal comes (QuitSignals):
//
// - a wait on a connection: every socket of the process whose peer is the display is shut down
//   (found in /proc/self/fd by the peer's address: the display's local socket, or its host's
//   addresses and port 6000 + N), so the X library's poll returns and it fails: a connection being
//   set up is not made, an open one calls the X library's IO-error handler (DisplayLoss);
// - a wait on a box: the processes the game forked during the wait (the box's) are killed.
//
// A box before the window may be up, waiting for its player, whose time is not the bound's: the
// game's hold on the display (RawXConnection) hears of every window made there, and a window made
// while the box waits means the display answered the box. Without a hold that hears of windows (a
// display that refused the hold but took Xlib's cookie, Wayland) nothing tells a box up from a
// box the display never answered: such a box is cut only by a quit signal, never by the bound, so
// that a box the player may be reading is not taken from them.
//
// A main thread that has not come back some seconds after a cut (a connect to a host that drops
// the packets, which the cut cannot reach) is not waited for: the watch says why on the standard
// error and ends the process itself, as the quit signal would have by default, or with status 1.
namespace os {

class RawXConnection;

class DisplayWatch {
public:
    enum class Kind { Connection, Box };
    // A box's watch takes the hold on the display that tells it a box is up (null: none).
    explicit DisplayWatch(Kind kind, RawXConnection* hold = nullptr);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // Whether it cut the wait (read after the wait came back).
    bool cut() const { return m_cut; }

    // The main thread came back from the wait by another way than the watch's scope (the X
    // library's IO-error handler, on a connection the watch cut, which ends the game from there):
    // the watch under way stops, so that it neither outlives the game's own end nor ends the
    // process under it.
    static void mainThreadCameBack();

    // Shuts down every socket of this process whose peer is the display named; how many.
    static int cutConnectionsTo(const std::string& displayName);
    // The processes this process forked (those of all its threads).
    static std::vector<pid_t> children();

private:
    void run();
    void cutNow(bool bySignal, const std::string& why);
    void stop();

    Kind m_kind;
    RawXConnection* m_hold;
    bool m_active = false;
    bool m_bounded = false;
    std::vector<pid_t> m_childrenBefore;
    int m_stop[2] = {-1, -1};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

} // namespace os
