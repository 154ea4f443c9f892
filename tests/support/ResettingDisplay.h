#pragma once
// A display that resets as its last client leaves, as a bare X server does, but every time: once
// the last connection made to it has closed, the next connection made to it is closed after its
// set-up request is read, as a server resetting closes the connections made meanwhile. It stands
// in front of an X server of the test's own that never resets (-noreset), passing every other
// connection through to it; the test's own looks go to that server directly (serverDisplay()), so
// that only the clients of the display under test count.
//
// The display's name is an abstract socket, where X clients knock first; its number is one no
// server uses, far above those servers choose for themselves.
#include "support/OwnXServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ownx {

class ResettingDisplay {
public:
    ResettingDisplay() : m_server(std::make_unique<OwnXServer>(std::vector<std::string>{"-noreset"}))
    {
        if (!m_server->up())
            return;
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return;
        const int first = 3000 + int(getpid() % 20000);
        for (int number = first; number < first + 1000 && m_number < 0; ++number) {
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            if (bind(m_listener, reinterpret_cast<sockaddr*>(&address),
                     socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0)
                m_number = number;
        }
        if (m_number < 0 || listen(m_listener, 16) != 0) {
            close(m_listener);
            m_listener = -1;
            return;
        }
        m_accepting = std::thread([this] { acceptLoop(); });
    }
    ~ResettingDisplay()
    {
        m_stop = true;
        if (m_accepting.joinable())
            m_accepting.join();
        std::vector<std::shared_ptr<Link>> links;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            links.swap(m_links);
        }
        for (const auto& link : links) {
            shutdown(link->client, SHUT_RDWR);
            shutdown(link->server, SHUT_RDWR);
        }
        for (const auto& link : links)
            link->join();
        if (m_listener >= 0)
            close(m_listener);
    }
    ResettingDisplay(const ResettingDisplay&) = delete;
    ResettingDisplay& operator=(const ResettingDisplay&) = delete;

    bool up() const { return m_listener >= 0 && m_accepting.joinable(); }
    // The display under test, and the server behind it.
    std::string display() const { return ":" + std::to_string(m_number); }
    std::string serverDisplay() const { return m_server->display(); }
    // Connections closed because the display reset as they came.
    int closedByReset() const { return m_closedByReset; }
    // Times the last client left.
    int resets() const { return m_resets; }

private:
    // One client's connection and its own to the server, copied each way by a thread of its own
    // (a client and the server each read while they write, so a blocked write ends).
    struct Link {
        int client = -1;
        int server = -1;
        std::atomic<bool> gone{false};
        std::thread up, down;
        void join()
        {
            if (up.joinable())
                up.join();
            if (down.joinable())
                down.join();
            close(client);
            close(server);
        }
    };

    static void copy(int from, int to)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(to, buffer + done, size_t(n - done));
                if (w <= 0)
                    return;
                done += w;
            }
        }
        shutdown(to, SHUT_WR);
    }

    int connectToServer() const
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(m_server->number());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }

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
            pollfd p{link->client, POLLRDHUP, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                noteGone(*link);
        }
    }

    void acceptLoop()
    {
        pollfd p{m_listener, POLLIN, 0};
        while (!m_stop) {
            if (poll(&p, 1, 50) != 1)
                continue;
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            noteClosedClients();
            if (m_resetting) {
                // Read first: a client still writing to a closed connection would be ended by
                // SIGPIPE, where a server's close lets it read that the connection is gone.
                m_resetting = false;
                pollfd q{client, POLLIN, 0};
                char request[4096];
                if (poll(&q, 1, 10000) == 1)
                    (void)!read(client, request, sizeof request);
                close(client);
                ++m_closedByReset;
                continue;
            }
            const int server = connectToServer();
            if (server < 0) {
                close(client);
                continue;
            }
            auto link = std::make_shared<Link>();
            link->client = client;
            link->server = server;
            ++m_live;
            Link* raw = link.get();
            link->up = std::thread([this, raw] {
                copy(raw->client, raw->server);
                std::lock_guard<std::mutex> lock(m_mutex);
                noteGone(*raw);
            });
            link->down = std::thread([raw] { copy(raw->server, raw->client); });
            m_links.push_back(std::move(link));
        }
    }

    std::unique_ptr<OwnXServer> m_server;
    int m_listener = -1;
    int m_number = -1;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Link>> m_links;
    int m_live = 0;
    bool m_resetting = false;
    std::atomic<int> m_closedByReset{0};
    std::atomic<int> m_resets{0};
    std::atomic<bool> m_stop{false};
    std::thread m_accepting;
};

} // namespace ownx
