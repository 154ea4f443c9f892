#pragma once
// A display in front of an X server of the test's own that, once cut, takes no more requests from
// its clients while the server's answers and events still reach them: each client's connection is
// shut down for reading at the display's end, as a display whose forwarding broke one way, or a
// server gone while a client was in the middle of sending. A client's next write then fails
// (EPIPE) before it can read that anything ended. Until the cut it passes everything through.
//
// The display's name is an abstract socket, where X clients knock first, of a display number of
// its own.
#include "support/DisplayListener.h"
#include "support/OwnXServer.h"
#include "support/PassThrough.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ownx {

class OneWayDisplay {
public:
    explicit OneWayDisplay(const OwnXServer& server) : m_server(server), m_listener(90000, 2000)
    {
        if (!m_server.up())
            return;
        m_listener.serve(16, [this](int client) {
            take(client);
            return true;
        });
    }
    ~OneWayDisplay()
    {
        m_listener.stop();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passes.clear();
    }
    OneWayDisplay(const OneWayDisplay&) = delete;
    OneWayDisplay& operator=(const OneWayDisplay&) = delete;

    bool up() const { return m_listener.serving(); }
    std::string display() const { return m_listener.display(); }

    // Takes no more requests from the clients connected now; how many were cut.
    int cut()
    {
        m_cut = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& pass : m_passes)
            shutdown(pass->client(), SHUT_RD);
        return int(m_passes.size());
    }

private:
    void take(int client)
    {
        // Up: what the client sends, until it ends or the cut; the cut leaves the server's side
        // open, so that the server goes on answering and the client is not told of an end.
        auto pass = PassThrough::to(m_server, client, [this](int from, int to) {
            if (PassThrough::copyUntilTheSenderEnds(from, to) && !m_cut)
                shutdown(to, SHUT_WR);
        });
        if (!pass) {
            close(client);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passes.push_back(std::move(pass));
    }

    const OwnXServer& m_server;
    std::atomic<bool> m_cut{false};
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PassThrough>> m_passes;
    // Last, so that it stops taking connections before what it hands them to goes.
    DisplayListener m_listener;
};

} // namespace ownx
