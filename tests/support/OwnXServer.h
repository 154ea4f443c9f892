#pragma once
// An X server (Xvfb) of the test's own, gone again with the object, on a display number the server
// chose itself among the free ones (those whose abstract socket no one holds; it makes no lock
// file then) or on one given. Like a bare X server, and unlike a desktop's, it resets whenever its
// last client leaves. It may be held to one CPU, and given arguments of its own.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ownx {

class OwnXServer {
public:
    // cpu < 0: wherever the scheduler puts it; number < 0: a number the server chooses.
    explicit OwnXServer(const std::vector<std::string>& args = {}, int cpu = -1, int number = -1)
    {
        int ends[2] = {-1, -1};
        if (pipe(ends) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ends[0]);
            if (cpu >= 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            // With a number given, the server still writes it once it listens.
            std::vector<std::string> all{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x720x24"};
            if (number >= 0)
                all.insert(all.begin() + 1, ":" + std::to_string(number));
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            // The server's own chatter is not the test's.
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
                (void)quiet;
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(ends[1]);
        if (m_pid < 0) {
            close(ends[0]);
            return;
        }
        // The server writes its display number once it listens.
        std::string written;
        pollfd p{ends[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 60000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
            written += c;
        close(ends[0]);
        if (!written.empty() && written.find_first_not_of("0123456789") == std::string::npos)
            m_number = std::atoi(written.c_str());
    }
    ~OwnXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool up() const { return m_number >= 0; }
    pid_t pid() const { return m_pid; }
    int number() const { return m_number; }
    std::string display() const { return ":" + std::to_string(m_number); }

private:
    pid_t m_pid = -1;
    int m_number = -1;
};

// An X server of its own that, once armed, takes the first connections made to its display before
// the server sees them: it closes each after reading its set-up request, as a server that resets
// does, or (unanswered) keeps each open and never answers it, as a server that resets can do with a
// connection made just then. The server runs without its abstract socket ("-nolisten local"),
// where X clients knock first: this holds that socket's name, and once armed takes the first
// connections there, then stops listening, so that later connections go on to the server's own
// socket. Before it is armed the name is held without listening: a client is refused there and
// goes on to the server's socket too. The display number is one whose abstract socket this could
// take, far above those servers choose for themselves (they start at 0 and skip the numbers whose
// abstract socket is held): a server that runs without one makes no lock file, and another could
// otherwise take the same number.
class FirstConnectionCloser {
public:
    enum class Takes { Closing, Unanswered };
    explicit FirstConnectionCloser(int connections = 1, Takes takes = Takes::Closing)
        : m_connections(connections), m_takes(takes)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return;
        const int first = 1000 + int(getpid() % 20000);
        for (int number = first; number < first + 1000 && m_number < 0; ++number) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0)
                m_number = number;
        }
        if (m_number < 0) {
            close(m_listener);
            m_listener = -1;
            return;
        }
        m_server = std::make_unique<OwnXServer>(std::vector<std::string>{"-nolisten", "local"}, -1, m_number);
    }
    // Whether it listens now.
    bool arm()
    {
        if (!up() || m_thread.joinable() || listen(m_listener, 4) != 0)
            return false;
        m_thread = std::thread([this] {
            pollfd p{m_listener, POLLIN, 0};
            while (!m_stop && m_closed < m_connections) {
                if (poll(&p, 1, 50) != 1)
                    continue;
                const int connection = accept(m_listener, nullptr, nullptr);
                if (connection < 0)
                    continue;
                if (m_takes == Takes::Unanswered) {
                    m_unanswered.push_back(connection);
                    ++m_closed;
                    continue;
                }
                // Read first: a client still writing to a closed connection would be ended by
                // SIGPIPE, where a server's close lets it read that the connection is gone.
                pollfd q{connection, POLLIN, 0};
                char request[4096];
                if (poll(&q, 1, 60000) == 1 && read(connection, request, sizeof request) > 0)
                    ++m_closed;
                close(connection);
            }
            close(m_listener);
        });
        return true;
    }
    ~FirstConnectionCloser()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        else if (m_listener >= 0)
            close(m_listener);
        for (int connection : m_unanswered)
            close(connection);
    }
    FirstConnectionCloser(const FirstConnectionCloser&) = delete;
    FirstConnectionCloser& operator=(const FirstConnectionCloser&) = delete;

    // Its display's name held, and its server up.
    bool up() const { return m_listener >= 0 && m_server && m_server->up(); }
    std::string display() const { return ":" + std::to_string(m_number); }
    // How many connections it has taken (closed after reading their set-up request, or kept
    // unanswered).
    int closed() const { return m_closed; }

private:
    const int m_connections;
    const Takes m_takes;
    std::vector<int> m_unanswered;
    int m_listener = -1;
    int m_number = -1;
    std::unique_ptr<OwnXServer> m_server;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_closed{0};
    std::thread m_thread;
};

// Whether an X server can be started (Xvfb is installed).
inline bool canStartXServer()
{
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

} // namespace ownx
