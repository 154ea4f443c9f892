#include "os/DisplayWatch.h"

#include "os/DisplayWaits.h"
#include "os/QuitSignals.h"
#include "os/RawXConnection.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {

namespace {

// One watch at a time: a wait inside another's (the hold's inside the video start's) is the same
// wait.
std::atomic<int> s_watches{0};
// The watch whose thread runs, for mainThreadCameBack (the main thread's only).
DisplayWatch* s_running = nullptr;

// How long the main thread may take to come back after a cut before the watch ends the process.
constexpr int kComeBackAfterSignalMs = 2000;
constexpr int kComeBackAfterBoundMs = 5000;

bool peerIsLocalDisplay(const sockaddr_un& peer, socklen_t size, const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    const size_t length = size > offsetof(sockaddr_un, sun_path) ? size - offsetof(sockaddr_un, sun_path) : 0;
    if (length == 0)
        return false;
    if (peer.sun_path[0] == '\0')
        return length - 1 == path.size() && std::memcmp(peer.sun_path + 1, path.data(), path.size()) == 0;
    return std::strncmp(peer.sun_path, path.c_str(), std::min(length, sizeof peer.sun_path)) == 0;
}

bool sameAddress(const sockaddr* a, const sockaddr* b)
{
    if (a->sa_family != b->sa_family)
        return false;
    if (a->sa_family == AF_INET) {
        const auto* x = reinterpret_cast<const sockaddr_in*>(a);
        const auto* y = reinterpret_cast<const sockaddr_in*>(b);
        return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
    }
    if (a->sa_family == AF_INET6) {
        const auto* x = reinterpret_cast<const sockaddr_in6*>(a);
        const auto* y = reinterpret_cast<const sockaddr_in6*>(b);
        return x->sin6_port == y->sin6_port && std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
    }
    return false;
}

} // namespace

int DisplayWatch::cutConnectionsTo(const std::string& displayName)
{
    RawXConnection::Address address;
    if (!RawXConnection::parseDisplayName(displayName, address))
        return 0;
    std::vector<sockaddr_storage> hostAddresses;
    if (address.tcp) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(address.host.c_str(), std::to_string(address.port()).c_str(), &hints, &found) == 0) {
            for (addrinfo* a = found; a; a = a->ai_next) {
                sockaddr_storage s{};
                std::memcpy(&s, a->ai_addr, std::min<size_t>(a->ai_addrlen, sizeof s));
                hostAddresses.push_back(s);
            }
            freeaddrinfo(found);
        }
    }
    int cut = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds)
        return 0;
    const int own = dirfd(fds);
    while (dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (!end || *end != '\0' || end == entry->d_name || fd == own)
            continue;
        // The sockets are other threads', which wait on them: the kernel orders what each thread
        // does with a descriptor, and the calls are made as bare system calls, which a thread
        // sanitizer does not take for touching the other thread's memory.
        struct stat info {};
        if (syscall(SYS_fstat, int(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (syscall(SYS_getpeername, int(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            continue;
        bool display = false;
        if (!address.tcp && peer.ss_family == AF_UNIX)
            display = peerIsLocalDisplay(reinterpret_cast<const sockaddr_un&>(peer), size, address.number);
        for (const sockaddr_storage& host : hostAddresses)
            display = display ||
                      sameAddress(reinterpret_cast<const sockaddr*>(&peer), reinterpret_cast<const sockaddr*>(&host));
        if (display && syscall(SYS_shutdown, int(fd), SHUT_RDWR) == 0)
            ++cut;
    }
    closedir(fds);
    return cut;
}

std::vector<pid_t> DisplayWatch::children()
{
    std::vector<pid_t> out;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return out;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream list(std::string("/proc/self/task/") + entry->d_name + "/children");
        for (pid_t child = 0; list >> child;)
            out.push_back(child);
    }
    closedir(tasks);
    std::sort(out.begin(), out.end());
    return out;
}

DisplayWatch::DisplayWatch(Kind kind, RawXConnection* hold) : m_kind(kind), m_hold(hold)
{
    if (s_watches.fetch_add(1) != 0)
        return;
    DisplayWaits& waits = DisplayWaits::instance();
    if (m_kind == Kind::Box) {
        m_childrenBefore = children();
        // Only a hold that hears of windows tells a box up from one the display never answered.
        m_bounded = !waits.started() && m_hold && m_hold->watchesWindows() && !m_hold->closedByPeer();
        if (m_bounded)
            (void)m_hold->windowMadeSince(); // what it heard before this box is not the box's
    } else {
        m_bounded = !waits.started();
    }
    if (pipe2(m_stop, O_CLOEXEC) != 0)
        return;
    m_active = true;
    m_thread = std::thread([this] { run(); });
    s_running = this;
}

void DisplayWatch::stop()
{
    if (!m_active)
        return;
    m_active = false;
    const char byte = 's';
    (void)!write(m_stop[1], &byte, 1);
    m_thread.join();
    ::close(m_stop[0]);
    ::close(m_stop[1]);
    if (m_kind == Kind::Box)
        DisplayWaits::instance().boxGone();
    if (s_running == this)
        s_running = nullptr;
}

void DisplayWatch::mainThreadCameBack()
{
    if (s_running)
        s_running->stop();
}

DisplayWatch::~DisplayWatch()
{
    stop();
    s_watches.fetch_sub(1);
}

void DisplayWatch::cutNow(bool bySignal, const std::string& why)
{
    m_cut = true;
    if (m_kind == Kind::Connection) {
        // The X library may still write to a connection shut down under it: the game ends after
        // the cut, by the write's error rather than by SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        cutConnectionsTo(DisplayWaits::displayName());
    } else {
        const std::vector<pid_t> now = children();
        for (const pid_t child : now)
            if (!std::binary_search(m_childrenBefore.begin(), m_childrenBefore.end(), child))
                kill(child, SIGKILL);
    }
    // The main thread comes back from the cut wait at once, and ends the wait's scope.
    pollfd stop{m_stop[0], POLLIN, 0};
    const int comeBackMs = bySignal ? kComeBackAfterSignalMs : kComeBackAfterBoundMs;
    if (poll(&stop, 1, comeBackMs) == 1)
        return;
    const std::string text = "Halvoreen: The game cannot go on: " + why +
                             ", and it did not come back from its wait on the display.\nIt ends now.\n";
    (void)!write(STDERR_FILENO, text.data(), text.size());
    if (bySignal) {
        const int quit = QuitSignals::pending();
        signal(quit, SIG_DFL);
        kill(getpid(), quit);
    }
    _exit(1);
}

void DisplayWatch::run()
{
    DisplayWaits& waits = DisplayWaits::instance();
    bool hearHold = m_kind == Kind::Box && m_bounded;
    for (;;) {
        std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}};
        if (QuitSignals::wakeFd() >= 0)
            fds.push_back({QuitSignals::wakeFd(), POLLIN, 0});
        if (hearHold)
            fds.push_back({m_hold->fd(), POLLIN, 0});
        const bool bounded = m_bounded && !waits.paused();
        const int timeout = bounded ? std::max(waits.msLeft(), 0) : -1;
        const int ready = poll(fds.data(), nfds_t(fds.size()), timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (QuitSignals::pending()) {
            cutNow(true, QuitSignals::why());
            return;
        }
        if (hearHold && fds.back().revents) {
            if (m_hold->windowMadeSince())
                waits.boxSeenUp();
            if (m_hold->closedByPeer())
                hearHold = false;
        }
        if (bounded && !waits.paused() && waits.msLeft() <= 0) {
            cutNow(false, waits.becomeSilent());
            return;
        }
    }
}

} // namespace os
