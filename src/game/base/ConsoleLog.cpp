/*
 * Sends log lines to a console over a loopback TCP socket, or prints them to a fallback stream
 * while there is no connection. log frames each line into a ring buffer as a count-prefixed
 * category and text, under m_mutex, then publishes the write position. A sender thread started by
 * connect waits on m_cond, copies records out, frees their space through m_readPos and sends each
 * one as a length-prefixed message. A failed send marks the link disconnected.
 */
#include "base/ConsoleLog.h"

#include "os/TcpSocket.h"
#include "base/ErrorReport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Little-endian, the byte order of every count in the ring and on the wire.
void putU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
size_t utf8Prefix(const std::string& s, size_t max)
{
    if (s.size() <= max)
        return s.size();
    size_t n = max;
    // Backs off over continuation bytes so the cut lands before a lead byte: "é" is C3 A9, and a
    // limit of 1 gives 0.
    while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

ConsoleLink::ConsoleLink(std::FILE* fallback)
    : m_fallback(fallback), m_ring(new uint8_t[kRingSize]), m_sock(new os::TcpSocket)
{
}

ConsoleLink::~ConsoleLink()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the sender's wait predicate cannot miss it.
        m_stop = true;
    }
    m_cond.notify_all();
    if (m_sender.joinable()) {
        // Wake a sender blocked on a console that stopped reading.
        m_sock->shutdownBoth();
        m_sender.join();
    }
}

bool ConsoleLink::connect(uint16_t port)
{
    ZIB_ASSERT(!isConnected());
    if (!m_sock->connectLoopback(port))
        return false;
    uint8_t msg[4 + kMaxPayload];
    std::string hello = "MsgConnect";
    size_t len = buildMessage(msg, &hello, 1);
    if (!sendAll(msg, len)) {
        m_sock->close();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Marked before the sender starts, so lines logged from here on go into the ring.
        m_connected = true;
    }
    m_sender = std::thread([this] { senderLoop(); });
    return true;
}

bool ConsoleLink::isConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

void ConsoleLink::print(const char* category, const char* text)
{
    std::fprintf(m_fallback, "[%s] %s\n", category, text);
    std::fflush(m_fallback);
}

void ConsoleLink::log(const char* category, const char* text)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_connected) {
        lock.unlock();
        print(category, text);
        return;
    }
    // Cut the line here so that every record fits one console message: the payload holds
    // "MsgConsoleLog" and both strings with their counts.
    std::string cat(category), txt(text);
    // The 4 + 13 are the count and the bytes of "MsgConsoleLog", the two 4s the counts of category
    // and text; the category is cut first and the text gets what is left.
    const size_t room = kMaxPayload - (4 + 13) - 4 - 4;
    cat.resize(utf8Prefix(cat, room));
    txt.resize(utf8Prefix(txt, room - cat.size()));

    uint32_t need = 8 + uint32_t(cat.size() + txt.size());
    // Positions are free-running counters, so readPos + kRingSize - workPos is the free space even
    // after they wrap.
    if (m_readPos.load(std::memory_order_acquire) + kRingSize - m_workPos < need) {
        // The console is far behind or stuck: drop the line rather than wait or overwrite.
        m_dropped.fetch_add(1);
        return;
    }
    uint8_t count[4];
    putU32(count, uint32_t(cat.size()));
    ringWrite(m_workPos, count, 4);
    ringWrite(m_workPos, cat.data(), uint32_t(cat.size()));
    putU32(count, uint32_t(txt.size()));
    ringWrite(m_workPos, count, 4);
    ringWrite(m_workPos, txt.data(), uint32_t(txt.size()));
    // Release pairs with the sender's acquire, so a record's bytes are visible before its end
    // position is.
    m_publishedPos.store(m_workPos, std::memory_order_release);
    lock.unlock();
    m_cond.notify_one();
}

void ConsoleLink::ringWrite(uint32_t& pos, const void* data, uint32_t len)
{
    const uint8_t* src = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < len; ++i)
        m_ring[(pos + i) & kRingMask] = src[i];
    pos += len;
}

void ConsoleLink::ringRead(uint32_t& pos, void* data, uint32_t len)
{
    uint8_t* dst = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < len; ++i)
        dst[i] = m_ring[(pos + i) & kRingMask];
    pos += len;
}

uint32_t ConsoleLink::ringReadU32(uint32_t& pos)
{
    uint8_t b[4];
    ringRead(pos, b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

size_t ConsoleLink::buildMessage(uint8_t (&out)[4 + kMaxPayload], const std::string* strings, int count)
{
    size_t used = 0;
    uint8_t* payload = out + 4;
    for (int i = 0; i < count; ++i) {
        // A string that cannot even get its count is left out; one that does not fit whole is cut
        // at a UTF-8 boundary.
        if (used + 4 > kMaxPayload)
            break;
        size_t n = utf8Prefix(strings[i], kMaxPayload - used - 4);
        putU32(payload + used, uint32_t(n));
        std::memcpy(payload + used + 4, strings[i].data(), n);
        used += 4 + n;
    }
    putU32(out, uint32_t(used));
    return 4 + used;
}

bool ConsoleLink::sendAll(const uint8_t* data, size_t len)
{
    while (len > 0) {
        m_sock->waitWritable();
        // At most 1024 bytes per send; a result of zero or less ends the whole send as failed.
        long n = m_sock->sendSome(data, len < 1024 ? len : 1024);
        if (n <= 0)
            return false;
        data += n;
        len -= size_t(n);
    }
    return true;
}

void ConsoleLink::senderLoop()
{
    uint8_t msg[4 + kMaxPayload];
    std::string parts[3] = {"MsgConsoleLog", {}, {}};
    for (;;) {
        uint32_t published;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cond.wait(lock, [&] { return m_stop || m_readPos.load() != m_publishedPos.load(); });
            if (m_stop)
                return;
            published = m_publishedPos.load(std::memory_order_acquire);
        }
        uint32_t pos = m_readPos.load();
        while (pos != published) {
            for (int s = 1; s <= 2; ++s) {
                uint32_t n = ringReadU32(pos);
                parts[s].resize(n);
                ringRead(pos, parts[s].data(), n);
            }
            // Space is freed before the send, so log can reuse it while the message goes out.
            m_readPos.store(pos, std::memory_order_release);
            size_t len = buildMessage(msg, parts, 3);
            if (!sendAll(msg, len)) {
                // The console went away: from now on lines go to the fallback stream.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_connected = false;
                return;
            }
        }
    }
}

// A null link means the process-wide one.
ConsoleLogImpl::ConsoleLogImpl(ConsoleLink* link) : m_link(link ? link : &consoleLink()) {}

void ConsoleLogImpl::log(const char* category, const char* text)
{
    m_link->log(category, text);
}

ConsoleLink& consoleLink()
{
    // Never destroyed: the sender thread may still be running while the process exits.
    static ConsoleLink* link = new ConsoleLink(stdout);
    return *link;
}

void consoleConnect()
{
    // The sink goes in before connecting, so when connect fails every line is printed to stdout.
    setLogImpl(StrongPtr<LogImpl>(new ConsoleLogImpl(&consoleLink())));
    uint16_t port = ConsoleLink::kDefaultPort;
    if (const char* env = std::getenv("HALVOREEN_CONSOLE_PORT")) {
        long p = std::strtol(env, nullptr, 10);
        // Only ports 1 to 65535 are taken; anything else keeps kDefaultPort.
        if (p > 0 && p < 65536)
            port = uint16_t(p);
    }
    consoleLink().connect(port);
}
