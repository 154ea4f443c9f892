#pragma once
// A display that answers every connection's setup, and the first few answers after it, and then
// nothing more, as a server that stands still after a client is set up does: each connection is
// passed through to an X server of the test's own, whose answers reach the client only as far as
// the end of the setup's answer and of the packets given (replies, events and errors, whose
// lengths are in their heads). A client then waits for a round trip without end: with no packet
// given, still inside Xlib's XOpenDisplay (it asks for big requests there); with a few, on a
// connection Xlib has opened. It listens on the abstract socket of a display number of its own,
// far above those servers choose for themselves.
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

class FreezingDisplay {
public:
    explicit FreezingDisplay(int packetsAfterSetup = 0)
        : m_packets(packetsAfterSetup), m_server(std::make_unique<OwnXServer>(std::vector<std::string>{"-noreset"}))
    {
        if (!m_server->up())
            return;
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return;
        const int first = 64000 + int(getpid() % 20000);
        for (int number = first; number < first + 2000 && m_number < 0; ++number) {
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
    ~FreezingDisplay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_open)
            shutdown(fd, SHUT_RDWR);
        for (std::thread& copy : m_copies)
            copy.join();
        for (int fd : m_open)
            close(fd);
        if (m_listener >= 0)
            close(m_listener);
    }
    FreezingDisplay(const FreezingDisplay&) = delete;
    FreezingDisplay& operator=(const FreezingDisplay&) = delete;

    bool up() const { return m_listener >= 0 && m_thread.joinable(); }
    std::string display() const { return ":" + std::to_string(m_number); }
    // Connections whose setup was answered so far.
    int setUp() const { return m_setUp; }

private:
    // Copies what the client sends, all of it.
    static void up(int from, int to)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n <= 0 || write(to, buffer, size_t(n)) != n)
                break;
        }
    }
    // The length of the packet at the start of bytes (0 while its head is not all there): the setup's
    // answer first, then replies and generic events (32 bytes and more), events and errors.
    static size_t packetLength(const std::vector<char>& bytes, size_t at, bool setup)
    {
        const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(bytes[at + i])); };
        if (setup)
            return bytes.size() - at >= 8 ? 8 + (byte(6) | byte(7) << 8) * 4 : 0;
        if (bytes.size() - at < 32)
            return 0;
        if (byte(0) == 1 || (byte(0) & 0x7f) == 35)
            return 32 + (byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24) * 4;
        return 32;
    }
    // Copies the server's answer to the setup and the packets given, then reads on and passes
    // nothing more.
    void down(int from, int to)
    {
        std::vector<char> got;
        size_t passed = 0;
        int packets = -1; // the setup's answer is the first
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n <= 0)
                break;
            if (packets >= m_packets)
                continue;
            got.insert(got.end(), buffer, buffer + n);
            size_t length = 0;
            size_t upTo = passed;
            while (packets < m_packets && (length = packetLength(got, upTo, packets < 0)) &&
                   got.size() - upTo >= length) {
                upTo += length;
                if (packets++ < 0)
                    ++m_setUp;
            }
            if (upTo > passed && write(to, got.data() + passed, upTo - passed) != ssize_t(upTo - passed))
                break;
            passed = upTo;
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
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(m_server->number());
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.data(), path.size());
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.push_back(client);
            if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                if (server >= 0)
                    close(server);
                continue;
            }
            m_open.push_back(server);
            m_copies.emplace_back([client, server] { up(client, server); });
            m_copies.emplace_back([this, client, server] { down(server, client); });
        }
    }

    const int m_packets;
    std::unique_ptr<OwnXServer> m_server;
    int m_listener = -1;
    int m_number = -1;
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_copies;
    std::atomic<int> m_setUp{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace ownx
