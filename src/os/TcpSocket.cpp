/*
 * Holds one blocking IPv4 stream socket to the loopback address: connectLoopback opens it,
 * waitWritable and sendSome push bytes in pieces, and shutdownBoth wakes a thread blocked on it
 * before close releases the handle. Interrupted connect, select and send calls are restarted.
 */
#include "os/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace os {

TcpSocket::~TcpSocket()
{
    close();
}

bool TcpSocket::connectLoopback(uint16_t port)
{
    close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int r;
    do {
        r = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        close();
        return false;
    }
    return true;
}

void TcpSocket::waitWritable()
{
    // select's fd_set can hold only descriptors below FD_SETSIZE; for a larger one the wait is
    // skipped and the next send tells.
    if (m_fd < 0 || m_fd >= FD_SETSIZE)
        return;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(m_fd, &set);
    // Errors and a closed peer also report the socket writable; send then tells.
    while (::select(m_fd + 1, nullptr, &set, nullptr, nullptr) < 0 && errno == EINTR) {
        // A failed select may leave the set changed, so it is rebuilt before each retry.
        FD_ZERO(&set);
        FD_SET(m_fd, &set);
    }
}

long TcpSocket::sendSome(const void* data, size_t len)
{
    if (m_fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::send(m_fd, data, len, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return long(n);
}

void TcpSocket::shutdownBoth()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void TcpSocket::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace os
