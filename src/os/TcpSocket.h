#pragma once
#include <cstddef>
#include <cstdint>

namespace os {

// A blocking TCP client socket. Sending never raises SIGPIPE: a peer that went away only makes
// send fail.
class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Connects to 127.0.0.1:port; false (and closed) on failure.
    bool connectLoopback(uint16_t port);
    bool isOpen() const { return m_fd >= 0; }
    // Blocks until the socket can take more bytes (or has failed).
    void waitWritable();
    // One send call: the number of bytes taken, or -1 on error.
    long sendSome(const void* data, size_t len);
    void close();
    // Ends both directions without releasing the handle: wakes a thread blocked on the socket.
    void shutdownBoth();

private:
    int m_fd = -1;
};

} // namespace os
