/*
 * Tests ConsoleLink against a loopback Listener that plays the console: it accepts one connection
 * and decodes each frame as a 4-byte little-endian payload length followed by strings, each a
 * 4-byte length then its bytes. The tests cover falling back to a FILE stream when no console
 * answers, the exact bytes of the first messages, cutting an overlong line to a well-formed
 * message, falling back after the peer closes, and dropping records instead of blocking when the
 * peer never reads. Each connected test runs accept on its own thread while connect is called.
 */
#include "base/ConsoleLog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A loopback console on a free port: accepts one connection and reads what arrives.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port; getsockname then reads back the port it
        // chose.
        addr.sin_port = 0;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(m_fd, 1), 0);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~Listener()
    {
        closeClient();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    uint16_t port() const { return m_port; }
    void accept() { m_client = ::accept(m_fd, nullptr, nullptr); }
    void closeClient()
    {
        if (m_client >= 0)
            ::close(m_client);
        m_client = -1;
    }
    // Reads exactly n bytes (or fails after a few seconds).
    std::vector<uint8_t> read(size_t n)
    {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{m_client, POLLIN, 0};
            // A 5-second timeout or a closed peer ends the loop early, so callers compare the
            // returned size with n to detect a short read.
            if (::poll(&p, 1, 5000) <= 0)
                break;
            uint8_t buf[4096];
            // Asking for no more than the bytes still missing keeps recv from consuming the start
            // of the next message.
            ssize_t got = ::recv(m_client, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // One message: its strings.
    std::vector<std::string> readMessage()
    {
        std::vector<uint8_t> head = read(4);
        if (head.size() != 4)
            return {};
        uint32_t len = u32(head.data());
        EXPECT_LE(len, 1020u);
        std::vector<uint8_t> body = read(len);
        EXPECT_EQ(body.size(), len);
        std::vector<std::string> strings;
        size_t p = 0;
        // The loop stops once fewer than 4 bytes remain, and the check after it fails if any
        // trailing bytes were left unparsed.
        while (p + 4 <= body.size()) {
            uint32_t n = u32(body.data() + p);
            p += 4;
            EXPECT_LE(p + n, body.size()) << "string runs past its message";
            if (p + n > body.size())
                break;
            strings.emplace_back(reinterpret_cast<const char*>(body.data() + p), n);
            p += n;
        }
        EXPECT_EQ(p, body.size());
        return strings;
    }
    // b[3] is widened before the 24-bit shift because a promoted int shifted that far would
    // overflow when the byte's top bit is set.
    static uint32_t u32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }

private:
    int m_fd = -1;
    int m_client = -1;
    uint16_t m_port = 0;
};

std::string readAll(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

TEST(ConsoleLink, WithoutConsoleLinesGoToTheFallbackStream)
{
    std::FILE* out = std::tmpfile();
    {
        ConsoleLink link(out);
        uint16_t port;
        {
            // The Listener closes its socket at the end of this scope, so the port was free a
            // moment ago but nothing listens on it and connect must fail.
            Listener closed;
            port = closed.port();
        }
        EXPECT_FALSE(link.connect(port));
        link.log("startup", "begin");
        link.log("fs", "save path /x");
    }
    EXPECT_EQ(readAll(out), "[startup] begin\n[fs] save path /x\n");
    std::fclose(out);
}

TEST(ConsoleLink, StreamsConnectThenEachLineInOrder)
{
    std::FILE* out = std::tmpfile();
    Listener console;
    ConsoleLink link(out);
    std::thread acceptor([&] { console.accept(); });
    ASSERT_TRUE(link.connect(console.port()));
    acceptor.join();

    // The first message is exactly the 18-byte ["MsgConnect"].
    std::vector<uint8_t> hello = console.read(18);
    // 18 bytes are a payload length of 14 (4 for the string length 10, plus the 10 characters of
    // "MsgConnect") and the 4-byte length prefix.
    const uint8_t expected[18] = {14, 0, 0, 0, 10, 0, 0, 0, 'M', 's', 'g', 'C', 'o', 'n', 'n', 'e', 'c', 't'};
    ASSERT_EQ(hello.size(), 18u);
    EXPECT_EQ(std::memcmp(hello.data(), expected, 18), 0);

    link.log("abc", "xy");
    for (int i = 0; i < 50; ++i)
        link.log("n", std::to_string(i).c_str());

    // Payload 30 = (4+13 for "MsgConsoleLog") + (4+3 for "abc") + (4+2 for "xy"). The 25 in the
    // comment is that fixed tag and three length prefixes.
    std::vector<uint8_t> first = console.read(34); // 25 + 3 + 2 payload plus the length
    ASSERT_EQ(first.size(), 34u);
    EXPECT_EQ(Listener::u32(first.data()), 30u);
    for (int i = 0; i < 50; ++i) {
        auto msg = console.readMessage();
        ASSERT_EQ(msg, (std::vector<std::string>{"MsgConsoleLog", "n", std::to_string(i)}));
    }
    // While the link is connected, nothing may reach the fallback stream.
    EXPECT_EQ(readAll(out), "");
    std::fclose(out);
}

TEST(ConsoleLink, OverlongLineIsCutToOneWellFormedMessage)
{
    Listener console;
    ConsoleLink link;
    std::thread acceptor([&] { console.accept(); });
    ASSERT_TRUE(link.connect(console.port()));
    acceptor.join();
    console.readMessage();

    std::string big(5000, 'q');
    link.log("cat", big.c_str());
    link.log("cat", "after");
    auto msg = console.readMessage();
    ASSERT_EQ(msg.size(), 3u);
    EXPECT_EQ(msg[1], "cat");
    // 992 = the 1020-byte payload cap minus the 25 bytes of tag and prefixes minus the 3 bytes of
    // "cat". The later "after" message must still parse on its own.
    EXPECT_EQ(msg[2], std::string(1020 - 25 - 3, 'q'));
    EXPECT_EQ(console.readMessage(), (std::vector<std::string>{"MsgConsoleLog", "cat", "after"}));
}

TEST(ConsoleLink, BuildMessageNeverWritesAMalformedString)
{
    uint8_t buf[4 + ConsoleLink::kMaxPayload];
    // 4+13+4+600+4+600 = 1225 payload bytes exceed the cap, so buildMessage must cut. The loop
    // below follows each length prefix and checks that none points past len.
    std::string strings[3] = {"MsgConsoleLog", std::string(600, 'a'), std::string(600, 'b')};
    size_t len = ConsoleLink::buildMessage(buf, strings, 3);
    ASSERT_LE(len, 4u + 1020u);
    uint32_t payload = Listener::u32(buf);
    EXPECT_EQ(payload + 4, len);
    size_t p = 4;
    while (p < len) {
        uint32_t n = Listener::u32(buf + p);
        p += 4 + n;
        EXPECT_LE(p, len);
    }
}

TEST(ConsoleLink, VanishedConsoleFallsBackToTheStreamAndKeepsRunning)
{
    std::FILE* out = std::tmpfile();
    {
        Listener console;
        ConsoleLink link(out);
        std::thread acceptor([&] { console.accept(); });
        ASSERT_TRUE(link.connect(console.port()));
        acceptor.join();
        console.readMessage();
        console.closeClient();

        // Sends to a closed peer fail after a round trip or two; keep logging until the link
        // notices and prints instead.
        for (int i = 0; i < 2000 && link.isConnected(); ++i) {
            link.log("loop", "line");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(link.isConnected());
        link.log("after", "still here");
    }
    // find is used because some "loop" lines may also have gone to the stream before the link
    // noticed the closed peer.
    EXPECT_NE(readAll(out).find("[after] still here\n"), std::string::npos);
    std::fclose(out);
}

TEST(ConsoleLink, StuckConsoleNeverBlocksTheLogger)
{
    Listener console; // accepts but never reads
    ConsoleLink link;
    std::thread acceptor([&] { console.accept(); });
    ASSERT_TRUE(link.connect(console.port()));
    acceptor.join();
    std::string line(900, 'z');
    // Far more than the socket buffers and the ring hold together.
    for (int i = 0; i < 6000; ++i)
        link.log("flood", line.c_str());
    // 6000 lines of 900 bytes is about 5.4 MB. The loop can only finish if log returns while the
    // peer reads nothing, and records that could not be queued are counted as dropped.
    EXPECT_GT(link.droppedRecords(), 0u);
}

} // namespace
