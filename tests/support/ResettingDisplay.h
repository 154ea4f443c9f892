#pragma once
// A display that resets as its last client leaves, as a bare X server does, but every time: once
// the last connection made to it has closed, the next connection made to it is closed after its
// set-up request is read, as a server resetting closes the connections made meanwhile. It stands
// in front of an X server of the test's own that never resets (-noreset), passing every other
// connection through to it; the test's own looks go to that server directly (serverDisplay()), so
// that only the clients of the display under test count.
//
// The display's name is an abstract socket, where X clients knock first, of a display number of
// its own.
#include "support/DisplayListener.h"
#include "support/OwnXServer.h"
#include "support/PassThrough.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ownx {

class ResettingDisplay {
public:
    ResettingDisplay()
        : m_server(std::make_unique<OwnXServer>(std::vector<std::string>{"-noreset"})), m_listener(3000, 1000)
    {
        if (!m_server->up())
            return;
        m_listener.serve(16, [this](int client) {
            take(client);
            return true;
        });
    }
    ~ResettingDisplay()
    {
        m_listener.stop();
        std::vector<std::unique_ptr<Link>> links;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            links.swap(m_links);
        }
        // Outside the lock: a link's copy up takes it as it ends.
        links.clear();
    }

    bool up() const { return m_listener.serving(); }
    // The display under test, and the server behind it.
    std::string display() const { return m_listener.display(); }
    std::string serverDisplay() const { return m_server->display(); }
    // Connections closed because the display reset as they came.
    int closedByReset() const { return m_closedByReset; }
    // Times the last client left.
    int resets() const { return m_resets; }

private:
    // One client passed through to the server, and whether it has gone.
    struct Link {
        std::atomic<bool> gone{false};
        std::unique_ptr<PassThrough> passed;
    };

    // A client that has closed its end is gone; the last one gone resets the display. Called with
    // the lock held.
    void noteGone(Link& link)
    {
        if (link.gone.exchange(true))
            return;
        if (--m_live == 0) {
            ++m_resets;
            m_resetting = true;
        }
    }

    // Clients whose end has closed by now, read before a new connection is taken: a client that
    // closed before the next one connected (a box's process that ended before the game went on)
    // has left by then, whichever thread would have seen it first.
    void noteClosedClients()
    {
        for (const auto& link : m_links) {
            if (link->gone)
                continue;
            pollfd p{link->passed->client(), POLLRDHUP, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                noteGone(*link);
        }
    }

    void take(int client)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        noteClosedClients();
        if (m_resetting) {
            m_resetting = false;
            DisplayListener::closeAfterItsRequest(client, 10000);
            ++m_closedByReset;
            return;
        }
        auto link = std::make_unique<Link>();
        Link* raw = link.get();
        // The client's copy up ends as the client leaves.
        link->passed = PassThrough::to(*m_server, client, [this, raw](int from, int to) {
            PassThrough::copyAll(from, to);
            std::lock_guard<std::mutex> held(m_mutex);
            noteGone(*raw);
        });
        if (!link->passed) {
            close(client);
            return;
        }
        ++m_live;
        m_links.push_back(std::move(link));
    }

    std::unique_ptr<OwnXServer> m_server;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
    int m_live = 0;
    bool m_resetting = false;
    std::atomic<int> m_closedByReset{0};
    std::atomic<int> m_resets{0};
    // Last, so that it stops taking connections before what it hands them to goes.
    DisplayListener m_listener;
};

} // namespace ownx
