#pragma once
#include <string>

namespace os {

// A connection of the game's own to a local X display, made without Xlib so that the wait for the
// display's answer is bounded: Xlib waits for the answer to its connection setup for as long as it
// takes, and a server that resets as a connection comes can take that connection and never answer
// it. The connection is set up (authorised as Xlib would, by the cookie of the user's authority
// file) and then held idle; it asks nothing of the server.
class RawXConnection {
public:
    enum class Result {
        Open,       // set up and held
        Refused,    // the display said no, or closed the connection: it is there, but not held
        NoAnswer,   // no answer in the time given
        NotLocal,   // the name is not that of a local X display (no connection made)
    };

    RawXConnection() = default;
    ~RawXConnection();
    RawXConnection(const RawXConnection&) = delete;
    RawXConnection& operator=(const RawXConnection&) = delete;

    // Connects to the display named as DISPLAY names one (":0", "unix:0.1") and waits at most
    // waitMs for the answer to its setup. Anything open before is closed first.
    Result open(const std::string& displayName, int waitMs);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // The display number of a local display's name (":12.0" gives "12"); empty when the name is
    // not that of a local display.
    static std::string localDisplayNumber(const std::string& displayName);

private:
    int m_fd = -1;
};

} // namespace os
