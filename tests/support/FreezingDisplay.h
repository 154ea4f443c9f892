#pragma once
// A display that answers every connection's setup, and the first few answers after it, and then
// nothing more, as a server that stands still after a client is set up does: each connection is
// passed through to an X server of the test's own, whose answers reach the client only as far as
// the end of the setup's answer and of the packets given (replies, events and errors, whose
// lengths are in their heads). A client then waits for a round trip without end: with no packet
// given, still inside Xlib's XOpenDisplay (it asks for big requests there); with a few, on a
// connection Xlib has opened. It listens on the abstract socket of a display number of its own.
#include "support/DisplayListener.h"
#include "support/OwnXServer.h"
#include "support/PassThrough.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ownx {

class FreezingDisplay {
public:
    explicit FreezingDisplay(int packetsAfterSetup = 0)
        : m_packets(packetsAfterSetup), m_server(std::make_unique<OwnXServer>(std::vector<std::string>{"-noreset"})),
          m_listener(64000, 2000)
    {
        if (!m_server->up())
            return;
        m_listener.serve(64, [this](int client) {
            auto passed = PassThrough::to(*m_server, client, PassThrough::copyAll,
                                          [this](int from, int to) { down(from, to); });
            if (passed)
                m_passed.push_back(std::move(passed));
            else
                m_listener.keep(client);
            return true;
        });
    }
    ~FreezingDisplay()
    {
        // The copies down count what they pass.
        m_listener.stop();
        m_passed.clear();
    }

    bool up() const { return m_listener.serving(); }
    std::string display() const { return m_listener.display(); }
    // Connections whose setup was answered so far.
    int setUp() const { return m_setUp; }

private:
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

    const int m_packets;
    std::unique_ptr<OwnXServer> m_server;
    std::vector<std::unique_ptr<PassThrough>> m_passed;
    std::atomic<int> m_setUp{0};
    // Last, so that it stops taking connections before what it hands them to goes.
    DisplayListener m_listener;
};

} // namespace ownx
