#pragma once
#include <string>

// The system's requests that the game quit: TERM (what a session ending or kill sends), INT (Ctrl-C
// in a terminal) and HUP (the terminal closed). The game's own handler takes them, installed before
// SDL's (SDL installs its own only where it finds the default): it notes the signal and wakes the
// watch on the display (DisplayWatch), which cuts a wait on the display at once, and the frame loop
// reads it as the system's quit request (pollEvent gives EventType::Quit once). A child the game
// forked (the window system's box) that gets one just ends.
namespace os {

class QuitSignals {
public:
    // Installs the handler for TERM, INT and HUP in this process. Called once, first thing.
    static void install();
    // The signal that asked the game to quit, or 0.
    static int pending();
    // A reading end that becomes readable when a quit signal comes (-1 before install).
    static int wakeFd();
    // "SIGTERM", "SIGINT", "SIGHUP".
    static std::string name(int signal);
    // What a wait cut by the signal says: "the game was asked to quit (SIGTERM)".
    static std::string why();
    // Whether the frame loop has had its quit request; it is given once.
    static bool takeQuitRequest();
};

} // namespace os
