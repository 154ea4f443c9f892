#pragma once
// A display whose first connection goes one way and every later one is taken and never answered:
// the first is passed through to an X server of the test's own (the display answers it, then no
// more), or closed after its set-up request is read (as a server that resets closes a connection,
// which can then take the next and never answer it). It listens on the abstract socket of a display
// number of its own, where X clients knock first.
#include "support/DisplayListener.h"
#include "support/OwnXServer.h"
#include "support/PassThrough.h"

#include <memory>
#include <string>
#include <vector>

namespace ownx {

class OnceAnsweringDisplay {
public:
    enum class First { PassedThrough, Closed };
    explicit OnceAnsweringDisplay(First first) : m_first(first), m_listener(42000, 2000)
    {
        if (first == First::PassedThrough) {
            m_server = std::make_unique<OwnXServer>(std::vector<std::string>{"-noreset"});
            if (!m_server->up())
                return;
        }
        m_listener.serve(64, [this](int client) {
            take(client);
            return true;
        });
    }
    bool up() const { return m_listener.serving(); }
    std::string display() const { return m_listener.display(); }
    // Connections taken so far, the first among them.
    int taken() const { return m_listener.taken(); }
    // The server behind the first connection (PassedThrough).
    std::string serverDisplay() const { return m_server ? m_server->display() : ""; }

private:
    void take(int client)
    {
        const bool first = m_listener.taken() == 1;
        if (first && m_first == First::Closed) {
            DisplayListener::closeAfterItsRequest(client, 10000);
            return;
        }
        if (first)
            m_passed = PassThrough::to(*m_server, client);
        // One the server could not take is left unanswered too.
        if (!first || !m_passed)
            m_listener.keep(client);
    }

    const First m_first;
    std::unique_ptr<OwnXServer> m_server;
    std::unique_ptr<PassThrough> m_passed;
    // Last, so that it stops taking connections before what it hands them to goes.
    DisplayListener m_listener;
};

} // namespace ownx
