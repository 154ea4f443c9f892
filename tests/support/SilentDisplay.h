#pragma once
// A display that takes every connection made to it and never answers one, as a server that stands
// still (or a forwarded display whose far end is gone) does: on the local socket of a display
// number of its own, or on TCP, 127.0.0.1 port 6000 + N, named "localhost:N" as ssh forwarding
// names one. The number is one this could take (the abstract socket's name, or the port, bound
// here), far above those servers choose for themselves: tests running side by side each get their
// own.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ownx {

class SilentDisplay {
public:
    enum class Transport { Local, Tcp };
    explicit SilentDisplay(Transport transport = Transport::Local) : m_transport(transport)
    {
        m_listener = socket(transport == Transport::Tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return;
        const int first = 20000 + int(getpid() % 20000);
        for (int number = first; number < first + 2000 && m_number < 0; ++number)
            if (bindNumber(number))
                m_number = number;
        if (m_number < 0 || listen(m_listener, 64) != 0) {
            close(m_listener);
            m_listener = -1;
            return;
        }
        m_thread = std::thread([this] {
            pollfd p{m_listener, POLLIN, 0};
            while (!m_stop) {
                if (poll(&p, 1, 50) != 1)
                    continue;
                const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                    continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_taken.push_back(connection);
                ++m_count;
            }
        });
    }
    ~SilentDisplay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
        for (int connection : m_taken)
            close(connection);
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    bool up() const { return m_listener >= 0 && m_thread.joinable(); }
    std::string display() const
    {
        return (m_transport == Transport::Tcp ? "localhost:" : ":") + std::to_string(m_number);
    }
    int number() const { return m_number; }
    // Connections taken so far.
    int taken() const { return m_count; }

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
            return bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        return bind(m_listener, reinterpret_cast<sockaddr*>(&address),
                    socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
    }

    const Transport m_transport;
    int m_listener = -1;
    int m_number = -1;
    std::mutex m_mutex;
    std::vector<int> m_taken;
    std::atomic<int> m_count{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace ownx
