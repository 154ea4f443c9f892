#pragma once
#include <cstddef>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace os {

// A connection of the game's own to an X display, made without Xlib so that the wait for the
// display's answer is bounded: Xlib waits for the answer to its connection setup for as long as it
// takes, and a server that resets as a connection comes can take that connection and never answer
// it. The connection is set up (authorised as Xlib would, by the cookie of the user's authority
// file) and then held; it asks only to hear of the windows made on the display's screens, which
// tells that a box of the game's is up.
class RawXConnection {
public:
    enum class Result {
        Open,     // set up and held
        Refused,  // the display answered no (refusal() says why, in its words)
        Closed,   // closed before it answered, or nothing listens there
        NoAnswer, // no answer in the time given
        NotX,     // the name is not that of an X display (no connection made)
    };

    // Where a display's name ("[protocol/][host]:number[.screen]", as DISPLAY names one) leads.
    struct Address {
        bool tcp = false;      // else the local socket
        std::string host;      // tcp: the host, as getaddrinfo takes it
        std::string number;    // the display number, as written
        int port() const { return 6000 + std::stoi(number); }
    };
    // False when the name is not that of an X display the game can reach.
    static bool parseDisplayName(const std::string& name, Address& out);

    RawXConnection() = default;
    ~RawXConnection();
    RawXConnection(const RawXConnection&) = delete;
    RawXConnection& operator=(const RawXConnection&) = delete;

    // Connects to the display named and waits at most waitMs, connecting included, for the answer
    // to its setup. Anything open before is closed first.
    Result open(const std::string& displayName, int waitMs);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close();
    // The display's own words for its refusal ("Authorization required, but no authorization
    // protocol specified"), after Refused.
    const std::string& refusal() const { return m_refusal; }
    // Whether the connection hears of windows made (the request was sent).
    bool watchesWindows() const { return m_watchesWindows; }
    // Reads what the display sent, without waiting: true when it tells of a window made or
    // mapped since the last call. False too when the display closed the connection (closedByPeer()).
    bool windowMadeSince();
    bool closedByPeer() const { return m_peerClosed; }

    // The cookie the user's authority file holds for a connection to the display: for a local
    // socket, or a TCP connection to this machine's loopback, under this machine's name; for
    // another host, under the peer's address; else a wildcard entry (as Xlib's library finds it).
    // Empty name and data when it holds none.
    static void findCookie(int family, const std::string& address, const std::string& number, std::string& name,
                           std::string& data);
    // The family and address findCookie takes for a connected socket's peer.
    static void cookieAddressOf(const sockaddr* peer, int& family, std::string& address);

    // Sends all of it, or false: a peer that closed its end gives false, never SIGPIPE.
    static bool sendAll(int fd, const void* data, size_t size);

private:
    int m_fd = -1;
    std::string m_refusal;
    bool m_watchesWindows = false;
    bool m_peerClosed = false;
    std::vector<unsigned char> m_partialEvent;
};

} // namespace os
