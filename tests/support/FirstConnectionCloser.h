#pragma once
// An X server of its own that, once armed, takes the first connections made to its display before
// the server sees them: it closes each after reading its set-up request, as a server that resets
// does, or (unanswered) keeps each open and never answers it, as a server that resets can do with a
// connection made just then. The server runs without its abstract socket ("-nolisten local"),
// where X clients knock first: this holds that socket's name, and once armed takes the first
// connections there, then stops listening, so that later connections go on to the server's own
// socket. Before it is armed the name is held without listening: a client is refused there and
// goes on to the server's socket too. The display number is one whose abstract socket this could
// take (a server that runs without one makes no lock file, and another could otherwise take the
// same number).
#include "support/DisplayListener.h"
#include "support/OwnXServer.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ownx {

class FirstConnectionCloser {
public:
    enum class Takes { Closing, Unanswered };
    explicit FirstConnectionCloser(int connections = 1, Takes takes = Takes::Closing)
        : m_connections(connections), m_takes(takes), m_listener(1000, 1000)
    {
        if (m_listener.bound())
            m_server = std::make_unique<OwnXServer>(std::vector<std::string>{"-nolisten", "local"}, -1,
                                                    m_listener.number());
    }
    // Whether it listens now.
    bool arm()
    {
        return up() && m_listener.serve(4, [this](int connection) {
            if (m_takes == Takes::Unanswered) {
                m_listener.keep(connection);
                ++m_closed;
            } else if (DisplayListener::closeAfterItsRequest(connection, 60000)) {
                ++m_closed;
            }
            return m_closed < m_connections;
        });
    }

    // Its display's name held, and its server up.
    bool up() const { return m_listener.bound() && m_server && m_server->up(); }
    std::string display() const { return m_listener.display(); }
    // How many connections it has taken (closed after reading their set-up request, or kept
    // unanswered).
    int closed() const { return m_closed; }

private:
    const int m_connections;
    const Takes m_takes;
    std::unique_ptr<OwnXServer> m_server;
    std::atomic<int> m_closed{0};
    // Last, so that it stops taking connections before what it hands them to goes.
    DisplayListener m_listener;
};

} // namespace ownx
