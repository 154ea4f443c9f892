/*
 * Opens an X11 connection by hand. It parses a display name into a Unix socket or TCP address,
 * connects within one deadline, looks up an MIT-MAGIC-COOKIE-1 entry for the peer's address and
 * sends the protocol setup request. A refusal keeps the server's reason in m_refusal. On success
 * the descriptor stays open and every screen root is asked for SubstructureNotify events, so
 * windowMadeSince can later check, without blocking, whether windows were created or mapped. close
 * resets all per-connection state, and open calls it first, so one object can be opened again.
 */
#include "os/RawXConnection.h"

#include <X11/Xauth.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// The address families of the X protocol (X.h, which clashes with the game's names).
constexpr int kFamilyInternet = 0;
// These codes and FamilyLocal from Xauth.h are the families cookieAddressOf picks for the
// Xauthority lookup.
constexpr int kFamilyInternet6 = 6;

// Clamped to 0 once the deadline has passed, so poll never gets a negative, endless timeout; a 0
// timeout only checks.
int msUntil(Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// With abstract set, the name follows a leading zero byte (left by the zeroed address) and the
// length counts no terminator; a file path's length includes its trailing NUL. Returns the
// descriptor or -1.
int connectUnix(const std::string& path, bool abstract)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // The >= keeps one spare byte, for the abstract name's leading zero or a file path's
    // terminator.
    if (path.size() + offset >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // For "/tmp/.X11-unix/X0" (17 characters), both forms give offset + 18: one leading byte plus
    // 17 for the abstract name, or 17 plus the NUL for the file.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// Connects to one of the host's addresses by the deadline, in the order the resolver gives them.
// timedOut is set when an address took the time without answering.
int connectTcp(const std::string& host, int port, Deadline deadline, bool& timedOut)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    // The loop stops at the first address that connects; each failed socket is closed before the
    // next is tried.
    for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        // A nonblocking connect usually answers EINPROGRESS; any other error fails this address at
        // once.
        int error = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            // A host that drops the packets would keep connect waiting for minutes.
            pollfd p{fd, POLLOUT, 0};
            int ready = 0;
            // On EINTR the poll restarts with the time recomputed, so interruptions never stretch
            // the deadline.
            while ((ready = poll(&p, 1, msUntil(deadline))) < 0 && errno == EINTR) {
            }
            socklen_t size = sizeof error;
            // Writability means the attempt ended, and SO_ERROR tells whether it succeeded; a poll
            // timeout or a poll error both count as timed out.
            if (ready == 1)
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            else {
                error = ETIMEDOUT;
                timedOut = true;
            }
        }
        if (error == 0) {
            // The socket goes back to blocking mode like the Unix one; readBy still bounds its
            // waits with poll.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            connected = fd;
        } else {
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    return connected;
}

// size - 1 keeps a terminator even when the name is cut; a failure gives an empty name.
std::string hostName()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return host;
}

uint16_t card16(const unsigned char* at)
{
    // The setup said its byte order is little-endian ('l'), whatever this machine is.
    return uint16_t(at[0] | (at[1] << 8));
}

// Little-endian as well: bytes 01 02 03 04 give 0x04030201.
uint32_t card32(const unsigned char* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// Writes into bytes that already exist, in the little-endian order the setup announces.
void putCard16(std::vector<unsigned char>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<unsigned char>(value & 0xff);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
}

void appendCard32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void appendPadded(std::vector<unsigned char>& out, const std::string& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
    // The outer % 4 gives no padding to whole words: 18 bytes get 2 zeros, 16 get none.
    out.resize(out.size() + (4 - bytes.size() % 4) % 4, 0);
}

enum class ReadEnd { Read, Closed, TimedOut };

// Reads exactly size bytes by the deadline.
ReadEnd readBy(int fd, unsigned char* into, size_t size, Deadline deadline)
{
    // A poll error other than EINTR, a read of 0 bytes (end of stream) or a failing read all
    // report Closed.
    size_t got = 0;
    while (got < size) {
        const int left = msUntil(deadline);
        if (left <= 0)
            return ReadEnd::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return ReadEnd::TimedOut;
        if (ready < 0)
            return ReadEnd::Closed;
        const ssize_t n = read(fd, into + got, size - got);
        // EINTR and EAGAIN go back to the poll rather than failing.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return ReadEnd::Closed;
        got += size_t(n);
    }
    return ReadEnd::Read;
}

// The roots of the screens a successful setup's answer lists (what follows its first 8 bytes).
std::vector<uint32_t> rootsOf(const std::vector<unsigned char>& setup)
{
    std::vector<uint32_t> roots;
    // Fewer than 32 bytes cannot hold the fixed fields, so no roots are returned.
    if (setup.size() < 32)
        return roots;
    // Offsets count from the answer after its 8-byte head: vendor length at 16, screen count at
    // 20, format count at 21.
    const size_t vendorLength = card16(&setup[16]);
    const size_t screens = setup[20];
    const size_t formats = setup[21];
    // Screens start after 32 fixed bytes, the vendor padded to four bytes and 8 bytes per format:
    // vendor 20 and 7 formats give 32 + 20 + 56 = 108.
    size_t at = 32 + (vendorLength + 3) / 4 * 4 + formats * 8;
    // Each screen has 40 fixed bytes, its root first and its depth count at byte 39; the bounds
    // checks stop at a truncated answer instead of reading past it.
    for (size_t screen = 0; screen < screens && at + 40 <= setup.size(); ++screen) {
        roots.push_back(card32(&setup[at]));
        const size_t depths = setup[at + 39];
        at += 40;
        // Each depth takes 8 bytes plus 24 per visual, the visual count sitting at its offset 2.
        for (size_t depth = 0; depth < depths && at + 8 <= setup.size(); ++depth)
            at += 8 + size_t(card16(&setup[at + 2])) * 24;
    }
    return roots;
}

} // namespace

bool RawXConnection::parseDisplayName(const std::string& name, Address& out)
{
    // "[protocol/][host]:number[.screen]", as the X library reads it.
    std::string rest = name;
    std::string protocol;
    // The protocol ends at the last slash.
    const size_t slash = rest.rfind('/');
    if (slash != std::string::npos) {
        protocol = rest.substr(0, slash);
        rest.erase(0, slash + 1);
    }
    const size_t colon = rest.rfind(':');
    // The last colon separates host and number; a second colon just before it marks a DECnet name.
    if (colon == std::string::npos || (colon > 0 && rest[colon - 1] == ':'))
        return false; // no number, or a DECnet name
    std::string host = rest.substr(0, colon);
    std::string number = rest.substr(colon + 1);
    // A screen part such as ".1" is dropped, so ":0.1" gives number "0".
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    Address address;
    address.number = number;
    // No protocol with no host or host "unix" means the local socket: ":1" is local, "localhost:1"
    // goes over TCP.
    if (protocol == "unix" || protocol == "local" || (protocol.empty() && (host.empty() || host == "unix"))) {
        address.tcp = false;
    } else if (protocol.empty() || protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
        address.tcp = true;
        address.host = host.empty() ? "localhost" : host;
        // IPv6 addresses may stand in brackets.
        if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']')
            address.host = address.host.substr(1, address.host.size() - 2);
        // A number whose port would pass 65535 is rejected.
        if (address.port() > 65535)
            return false;
    } else {
        return false;
    }
    // out is written only on success.
    out = address;
    return true;
}

RawXConnection::~RawXConnection()
{
    close();
}

// The closed flag and a half-read event are cleared as well, so a reopened object starts fresh.
void RawXConnection::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_watchesWindows = false;
    m_peerClosed = false;
    m_partialEvent.clear();
}

void RawXConnection::cookieAddressOf(const sockaddr* peer, int& family, std::string& address)
{
    // As Xlib's library does: this machine by its name for a local socket and for its loopback.
    family = FamilyLocal;
    address = hostName();
    // A loopback peer (IPv4 first byte 127, IPv6 ::1, or a v4-mapped 127 address) keeps
    // FamilyLocal and the host name; other peers use their raw bytes, 4 for IPv4, 16 for IPv6.
    if (peer->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(peer);
        const auto* bytes = reinterpret_cast<const char*>(&in->sin_addr);
        if (static_cast<unsigned char>(bytes[0]) != 127) {
            family = kFamilyInternet;
            address.assign(bytes, 4);
        }
    } else if (peer->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(peer);
        const auto* bytes = reinterpret_cast<const char*>(&in6->sin6_addr);
        // A v4-mapped address carries its IPv4 in the last four bytes.
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            if (static_cast<unsigned char>(bytes[12]) != 127) {
                family = kFamilyInternet;
                address.assign(bytes + 12, 4);
            }
        } else if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) {
            family = kFamilyInternet6;
            address.assign(bytes, 16);
        }
    }
}

void RawXConnection::findCookie(int family, const std::string& address, const std::string& number, std::string& name,
                                std::string& data)
{
    name.clear();
    data.clear();
    // Only this one method is asked for; when nothing matches, name and data stay empty and the
    // setup goes without authorisation.
    char cookieName[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {cookieName};
    const int lengths[] = {int(sizeof cookieName - 1)};
    // The library also takes the user's wildcard entries ("any display of any host").
    const auto familyCode = static_cast<unsigned short>(family);
    const auto addressLength = static_cast<unsigned short>(address.size());
    const auto numberLength = static_cast<unsigned short>(number.size());
    // The entry the library returns is freed with XauDisposeAuth once copied.
    if (Xauth* auth = XauGetBestAuthByAddr(familyCode, addressLength, address.data(), numberLength, number.c_str(), 1,
                                           names, lengths)) {
        name.assign(auth->name, auth->name_length);
        data.assign(auth->data, auth->data_length);
        XauDisposeAuth(auth);
    }
}

bool RawXConnection::sendAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL: a display that closed the connection at once must not end the game.
        const ssize_t n = send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send of 0 bytes or an error other than EINTR fails the whole write.
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

RawXConnection::Result RawXConnection::open(const std::string& displayName, int waitMs)
{
    // m_refusal is cleared too, so after a failed open the object is closed and only this
    // attempt's reason remains.
    close();
    m_refusal.clear();
    Address address;
    if (!parseDisplayName(displayName, address))
        return Result::NotX;
    // One deadline covers the connect and both reads of the answer.
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int fd = -1;
    if (address.tcp) {
        bool timedOut = false;
        fd = connectTcp(address.host, address.port(), deadline, timedOut);
        // Only a timed-out address gives NoAnswer; an unresolvable or refusing host gives Closed.
        if (fd < 0)
            return timedOut ? Result::NoAnswer : Result::Closed;
    } else {
        // Where Xlib knocks: the abstract socket first, then the socket file.
        const std::string path = "/tmp/.X11-unix/X" + address.number;
        fd = connectUnix(path, true);
        if (fd < 0)
            fd = connectUnix(path, false);
        if (fd < 0)
            return Result::Closed;
    }

    // The cookie is looked up by the peer's real address; when getpeername fails the host name
    // stays, as for a Unix socket.
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    int family = FamilyLocal;
    std::string cookieAddress = hostName();
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
        cookieAddressOf(reinterpret_cast<sockaddr*>(&peer), family, cookieAddress);
    std::string authName, authData;
    findCookie(family, cookieAddress, address.number, authName, authData);
    // The connection setup: byte order, protocol 11.0, the authorisation's name and data.
    std::vector<unsigned char> request(12, 0);
    // 'l' announces little-endian, which is why every reply field here is read little-endian.
    request[0] = 'l';
    // Bytes 2 to 5 hold the version 11.0 and bytes 6 to 9 the two lengths; bytes 1, 10 and 11 stay
    // zero.
    putCard16(request, 2, 11);
    putCard16(request, 4, 0);
    putCard16(request, 6, static_cast<uint16_t>(authName.size()));
    putCard16(request, 8, static_cast<uint16_t>(authData.size()));
    appendPadded(request, authName);
    appendPadded(request, authData);
    if (!sendAll(fd, request.data(), request.size())) {
        ::close(fd);
        return Result::Closed;
    }

    // The answer: a status byte, then the length of what follows in four-byte units.
    unsigned char head[8];
    ReadEnd end = readBy(fd, head, sizeof head, deadline);
    std::vector<unsigned char> rest;
    if (end == ReadEnd::Read) {
        // The length counts four-byte units: 2 means 8 more bytes.
        rest.resize(size_t(card16(&head[6])) * 4);
        if (!rest.empty())
            end = readBy(fd, rest.data(), rest.size(), deadline);
    }
    // Either read timing out gives NoAnswer; an end of stream or error gives Closed.
    if (end != ReadEnd::Read) {
        ::close(fd);
        return end == ReadEnd::TimedOut ? Result::NoAnswer : Result::Closed;
    }
    if (head[0] != 1) {
        // Failed gives its reason's length; Authenticate's reason fills what follows.
        size_t length = head[0] == 0 ? std::min<size_t>(head[1], rest.size()) : rest.size();
        while (length > 0 && rest[length - 1] == '\0')
            --length;
        m_refusal.assign(rest.begin(), rest.begin() + std::ptrdiff_t(length));
        while (!m_refusal.empty() && (m_refusal.back() == '\n' || m_refusal.back() == ' '))
            m_refusal.pop_back();
        if (m_refusal.empty())
            m_refusal = "no reason given";
        ::close(fd);
        return Result::Refused;
    }
    // From here the open succeeds even if the watch below cannot be sent.
    m_fd = fd;
    // Hears of the windows made on each screen: a box of the game's, drawn over a connection of
    // its own, shows there once the display has answered it.
    std::vector<unsigned char> watch;
    for (const uint32_t root : rootsOf(rest)) {
        // Each request is 16 bytes: opcode, a pad byte, length 4 in units, then window, value mask
        // and value.
        watch.insert(watch.end(), {2, 0, 4, 0}); // ChangeWindowAttributes, 4 units
        appendCard32(watch, root);
        appendCard32(watch, 0x800);   // the event mask
        appendCard32(watch, 0x80000); // SubstructureNotify
    }
    // m_watchesWindows stays false when no root was found or the send failed.
    m_watchesWindows = !watch.empty() && sendAll(fd, watch.data(), watch.size());
    return Result::Open;
}

bool RawXConnection::windowMadeSince()
{
    // Nothing more can arrive once the peer closed, and there is no descriptor before an open.
    if (m_fd < 0 || m_peerClosed)
        return false;
    bool made = false;
    unsigned char buffer[4096];
    for (;;) {
        // Drains everything buffered without blocking; 0 bytes or a hard error marks the peer
        // closed.
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_peerClosed = true;
            break;
        }
        if (n < 0)
            break;
        // Events and errors are 32 bytes each; nothing the hold asks has a longer answer.
        m_partialEvent.insert(m_partialEvent.end(), buffer, buffer + n);
        size_t at = 0;
        // Only whole 32-byte events are read; a shorter tail waits in m_partialEvent for the next
        // recv.
        for (; at + 32 <= m_partialEvent.size(); at += 32) {
            // The top bit flags an event sent by another client, so it is masked off before the
            // code is compared.
            const int code = m_partialEvent[at] & 0x7f;
            if (code == 16 || code == 19) // CreateNotify, MapNotify
                made = true;
        }
        m_partialEvent.erase(m_partialEvent.begin(), m_partialEvent.begin() + std::ptrdiff_t(at));
    }
    // True when any create or map event came in since the previous call.
    return made;
}

} // namespace os
