#pragma once
// The listening side of a test's own display: the name of a display number of its own (the
// abstract socket "/tmp/.X11-unix/X<N>", where X clients knock first, or TCP 127.0.0.1 port
// 6000 + N, named "localhost:N" as ssh forwarding names one), and a thread that takes the
// connections made to it. The number is the first free one of a range far above those servers
// choose for themselves (they start at 0); each kind of display has a range of its own, moved by the
// process id, so that tests running side by side each get their own. The connections it is given to
// keep stay open, unanswered, as long as it lasts.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ownx {

class DisplayListener {
public:
    enum class Transport { Local, Tcp };
    // Binds the first free number of the count numbers from first + (process id % 20000) on.
    DisplayListener(int first, int count, Transport transport = Transport::Local) : m_transport(transport)
    {
        m_fd = socket(transport == Transport::Tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        const int from = first + int(getpid() % 20000);
        for (int number = from; number < from + count && m_number < 0; ++number)
            if (bindNumber(number))
                m_number = number;
        if (m_number < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~DisplayListener()
    {
        stop();
        if (m_fd >= 0 && !m_served)
            close(m_fd);
        for (int connection : m_kept)
            close(connection);
    }
    DisplayListener(const DisplayListener&) = delete;
    DisplayListener& operator=(const DisplayListener&) = delete;

    // Its display's name held.
    bool bound() const { return m_fd >= 0; }
    int number() const { return m_number; }
    std::string display() const
    {
        return (m_transport == Transport::Tcp ? "localhost:" : ":") + std::to_string(m_number);
    }

    // Listens, and hands each connection taken to take (the connection is take's) on a thread of its
    // own, until take answers false or stop(); then it stops listening, and later clients knock in
    // vain (or, on the abstract socket, go on to a server's own socket). Whether it listens.
    // Without take, it keeps every connection.
    bool serve(int backlog, std::function<bool(int connection)> take = {})
    {
        if (!bound() || m_served || listen(m_fd, backlog) != 0)
            return false;
        m_served = true;
        m_thread = std::thread([this, take = std::move(take)] {
            pollfd p{m_fd, POLLIN, 0};
            bool more = true;
            while (more && !m_stop) {
                if (poll(&p, 1, 50) != 1)
                    continue;
                const int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                    continue;
                ++m_taken;
                if (take)
                    more = take(connection);
                else
                    keep(connection);
            }
            close(m_fd);
        });
        return true;
    }
    // Whether serve() has begun.
    bool serving() const { return m_served; }
    // Connections taken so far.
    int taken() const { return m_taken; }
    // Keeps a connection taken (on the thread that takes them), never answering it.
    void keep(int connection) { m_kept.push_back(connection); }
    // Ends the thread that takes the connections, once it is done with the one in hand.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Closes a connection taken as a server that resets closes the connections made meanwhile: after
    // reading its set-up request (waiting up to waitMs for it), since a client still writing to a
    // closed connection would be ended by SIGPIPE, where a server's close lets it read that the
    // connection is gone. Whether the request was read.
    static bool closeAfterItsRequest(int connection, int waitMs)
    {
        pollfd p{connection, POLLIN, 0};
        char request[4096];
        const bool got = poll(&p, 1, waitMs) == 1 && read(connection, request, sizeof request) > 0;
        close(connection);
        return got;
    }

private:
    bool bindNumber(int number)
    {
        if (m_transport == Transport::Tcp) {
            if (6000 + number > 65535)
                return false;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        return bind(m_fd, reinterpret_cast<sockaddr*>(&address),
                    socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
    }

    const Transport m_transport;
    int m_fd = -1;
    int m_number = -1;
    std::atomic<bool> m_served{false};
    std::atomic<int> m_taken{0};
    std::vector<int> m_kept;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace ownx
