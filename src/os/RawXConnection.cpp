#include "os/RawXConnection.h"

#include <X11/Xauth.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

int connectUnix(const std::string& path, bool abstract)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// The cookie the user's authority file holds for this machine's display, as Xlib finds it; empty
// name and data when it holds none (a server without access control takes that).
void findCookie(const std::string& number, std::string& name, std::string& data)
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    char cookieName[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {cookieName};
    const int lengths[] = {int(sizeof cookieName - 1)};
    if (Xauth* auth = XauGetBestAuthByAddr(FamilyLocal, static_cast<unsigned short>(std::strlen(host)), host,
                                           static_cast<unsigned short>(number.size()), number.c_str(), 1, names,
                                           lengths)) {
        name.assign(auth->name, auth->name_length);
        data.assign(auth->data, auth->data_length);
        XauDisposeAuth(auth);
    }
}

void putCard16(std::vector<unsigned char>& out, size_t at, uint16_t value)
{
    // The request says it is little-endian ('l'), whatever this machine is.
    out[at] = static_cast<unsigned char>(value & 0xff);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
}

void appendPadded(std::vector<unsigned char>& out, const std::string& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.resize(out.size() + (4 - bytes.size() % 4) % 4, 0);
}

// Reads exactly size bytes by the deadline; false on the connection's end, an error or the deadline.
bool readBy(int fd, unsigned char* into, size_t size, std::chrono::steady_clock::time_point deadline, bool& timedOut)
{
    size_t got = 0;
    while (got < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            timedOut = true;
            return false;
        }
        if (ready < 0)
            return false;
        const ssize_t n = read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

} // namespace

RawXConnection::~RawXConnection()
{
    close();
}

void RawXConnection::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string RawXConnection::localDisplayNumber(const std::string& displayName)
{
    // "[protocol/][host]:number[.screen]": local when neither protocol nor host names anything
    // but "unix".
    const size_t colon = displayName.rfind(':');
    if (colon == std::string::npos)
        return "";
    std::string host = displayName.substr(0, colon);
    const size_t slash = host.find('/');
    if (slash != std::string::npos) {
        if (host.substr(0, slash) != "unix")
            return "";
        host.erase(0, slash + 1);
    }
    if (!host.empty() && host != "unix")
        return "";
    std::string number = displayName.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return "";
    return number;
}

RawXConnection::Result RawXConnection::open(const std::string& displayName, int waitMs)
{
    close();
    const std::string number = localDisplayNumber(displayName);
    if (number.empty())
        return Result::NotLocal;
    // Where Xlib knocks: the abstract socket first, then the socket file.
    const std::string path = "/tmp/.X11-unix/X" + number;
    int fd = connectUnix(path, true);
    if (fd < 0)
        fd = connectUnix(path, false);
    if (fd < 0)
        return Result::Refused;

    std::string authName, authData;
    findCookie(number, authName, authData);
    // The connection setup: byte order, protocol 11.0, the authorisation's name and data.
    std::vector<unsigned char> request(12, 0);
    request[0] = 'l';
    putCard16(request, 2, 11);
    putCard16(request, 4, 0);
    putCard16(request, 6, static_cast<uint16_t>(authName.size()));
    putCard16(request, 8, static_cast<uint16_t>(authData.size()));
    appendPadded(request, authName);
    appendPadded(request, authData);
    // A display that closed the connection at once must not end the game with SIGPIPE.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        ::close(fd);
        return Result::Refused;
    }

    // The answer: a status byte, then the length of what follows in four-byte units.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    unsigned char head[8];
    bool timedOut = false;
    if (!readBy(fd, head, sizeof head, deadline, timedOut)) {
        ::close(fd);
        return timedOut ? Result::NoAnswer : Result::Refused;
    }
    std::vector<unsigned char> rest(size_t(head[6] | (head[7] << 8)) * 4);
    if (!rest.empty() && !readBy(fd, rest.data(), rest.size(), deadline, timedOut)) {
        ::close(fd);
        return timedOut ? Result::NoAnswer : Result::Refused;
    }
    if (head[0] != 1) {
        ::close(fd);
        return Result::Refused;
    }
    m_fd = fd;
    return Result::Open;
}

} // namespace os
