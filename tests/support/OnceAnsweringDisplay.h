#pragma once
// A display whose first connection goes one way and every later one is taken and never answered:
// the first is passed through to an X server of the test's own (the display answers it, then no
// more), or closed after its set-up request is read (as a server that resets closes a connection,
// which can then take the next and never answer it). It listens on the abstract socket of a display
// number of its own, where X clients knock first, far above those servers choose for themselves.
#include "support/OwnXServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ownx {

class OnceAnsweringDisplay {
public:
    enum class First { PassedThrough, Closed };
    explicit OnceAnsweringDisplay(First first) : m_first(first)
    {
        if (first == First::PassedThrough) {
            m_server = std::make_unique<OwnXServer>(std::vector<std::string>{"-noreset"});
            if (!m_server->up())
                return;
        }
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return;
        const int first0 = 42000 + int(getpid() % 20000);
        for (int number = first0; number < first0 + 2000 && m_number < 0; ++number) {
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            if (bind(m_listener, reinterpret_cast<sockaddr*>(&address),
                     socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0)
                m_number = number;
        }
        if (m_number < 0 || listen(m_listener, 64) != 0) {
            close(m_listener);
            m_listener = -1;
            return;
        }
        m_thread = std::thread([this] { acceptLoop(); });
    }
    ~OnceAnsweringDisplay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_open)
            shutdown(fd, SHUT_RDWR);
        for (std::thread& copy : m_copies)
            copy.join();
        for (int fd : m_open)
            close(fd);
        if (m_listener >= 0)
            close(m_listener);
    }
    OnceAnsweringDisplay(const OnceAnsweringDisplay&) = delete;
    OnceAnsweringDisplay& operator=(const OnceAnsweringDisplay&) = delete;

    bool up() const { return m_listener >= 0 && m_thread.joinable(); }
    std::string display() const { return ":" + std::to_string(m_number); }
    // Connections taken so far, the first among them.
    int taken() const { return m_count; }
    // The server behind the first connection (PassedThrough).
    std::string serverDisplay() const { return m_server ? m_server->display() : ""; }

private:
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

    void acceptLoop()
    {
        pollfd p{m_listener, POLLIN, 0};
        while (!m_stop) {
            if (poll(&p, 1, 50) != 1)
                continue;
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const bool first = m_count++ == 0;
            if (first && m_first == First::Closed) {
                // Read first: a client still writing to a closed connection would be ended by
                // SIGPIPE, where a server's close lets it read that the connection is gone.
                pollfd q{client, POLLIN, 0};
                char request[4096];
                if (poll(&q, 1, 10000) == 1)
                    (void)!read(client, request, sizeof request);
                close(client);
                continue;
            }
            m_open.push_back(client);
            if (!first)
                continue;
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(m_server->number());
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.data(), path.size());
            if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                if (server >= 0)
                    close(server);
                continue;
            }
            m_open.push_back(server);
            m_copies.emplace_back([client, server] { copy(client, server); });
            m_copies.emplace_back([client, server] { copy(server, client); });
        }
    }

    const First m_first;
    std::unique_ptr<OwnXServer> m_server;
    int m_listener = -1;
    int m_number = -1;
    std::vector<int> m_open;
    std::vector<std::thread> m_copies;
    std::atomic<int> m_count{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace ownx
