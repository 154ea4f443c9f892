#pragma once
#include "base/Log.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace os {
class TcpSocket;
}

// The connection to the developer log console: a 1 MiB ring of records filled by the threads that
// log and emptied by one sender thread that streams them to the console over TCP. The console is
// only ever written to. Until it is connected, and again once it has gone away, lines go to the
// fallback stream as "[%s] %s\n".
class ConsoleLink {
public:
    static constexpr uint32_t kRingSize = 1u << 20;
    static constexpr uint32_t kRingMask = kRingSize - 1;
    static constexpr uint32_t kMaxPayload = 1020;
    static constexpr uint16_t kDefaultPort = 7897;

    explicit ConsoleLink(std::FILE* fallback = stdout);
    // Stops and joins the sender (the process-wide link is never destroyed).
    ~ConsoleLink();
    ConsoleLink(const ConsoleLink&) = delete;
    ConsoleLink& operator=(const ConsoleLink&) = delete;

    // Connects to 127.0.0.1:port, sends ["MsgConnect"] and starts the sender thread. False when no
    // console listens; the link then prints to the fallback stream for good.
    bool connect(uint16_t port);
    bool isConnected() const;
    void log(const char* category, const char* text);

    // Records dropped because the ring was full (the console fell more than 1 MiB behind).
    uint64_t droppedRecords() const { return m_dropped.load(); }

    // Builds one message (length-prefixed payload of length-prefixed strings) into out; strings
    // that do not fit the payload limit are cut, never written malformed. Returns its size.
    static size_t buildMessage(uint8_t (&out)[4 + kMaxPayload], const std::string* strings, int count);

private:
    void senderLoop();
    bool sendAll(const uint8_t* data, size_t len);
    void ringWrite(uint32_t& pos, const void* data, uint32_t len);
    void ringRead(uint32_t& pos, void* data, uint32_t len);
    uint32_t ringReadU32(uint32_t& pos);
    void print(const char* category, const char* text);

    std::FILE* m_fallback;
    std::unique_ptr<uint8_t[]> m_ring;
    std::atomic<uint32_t> m_readPos{0};
    uint32_t m_workPos = 0;
    std::atomic<uint32_t> m_publishedPos{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::unique_ptr<os::TcpSocket> m_sock;
    bool m_connected = false; // under m_mutex
    bool m_stop = false;      // under m_mutex
    std::thread m_sender;
    std::atomic<uint64_t> m_dropped{0};
};

// The log sink of the program: the process-wide console link.
class ConsoleLogImpl : public LogImpl {
public:
    explicit ConsoleLogImpl(ConsoleLink* link = nullptr);
    void log(const char* category, const char* text) override;

private:
    ConsoleLink* m_link;
};

// The process-wide link, made on first use and never destroyed, so its sender can run until exit.
ConsoleLink& consoleLink();

// Installs the console sink (held lines go to standard output), then tries the console at the
// port in HALVOREEN_CONSOLE_PORT (default 7897). Called once at start-up.
void consoleConnect();
