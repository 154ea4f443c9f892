#pragma once
// An X server (Xvfb) of the test's own, on a display number the server chose itself among the free
// ones, gone again with the object. Like a bare X server, and unlike a desktop's, it resets
// whenever its last client leaves. It may be held to one CPU, and given arguments of its own.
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
#include <string>
#include <thread>
#include <vector>

namespace ownx {

class OwnXServer {
public:
    // cpu < 0: wherever the scheduler puts it.
    explicit OwnXServer(const std::vector<std::string>& args = {}, int cpu = -1)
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
            std::vector<std::string> all{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x720x24"};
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
        std::string number;
        pollfd p{ends[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 60000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            m_number = std::atoi(number.c_str());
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
    int number() const { return m_number; }
    std::string display() const { return ":" + std::to_string(m_number); }

private:
    pid_t m_pid = -1;
    int m_number = -1;
};

// Closes the first connection made to a server's display before the server sees it, as a server
// that resets does: the server must run without its abstract socket ("-nolisten local"), where X
// clients knock first. This takes that socket's name, reads the first connection's set-up request
// and closes it, then stops listening, so that later connections go on to the server's own socket.
class FirstConnectionCloser {
public:
    explicit FirstConnectionCloser(const OwnXServer& server)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(server.number());
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 4) != 0) {
            if (m_listener >= 0)
                close(m_listener);
            m_listener = -1;
            return;
        }
        m_thread = std::thread([this] {
            pollfd p{m_listener, POLLIN, 0};
            while (!m_stop && m_setupBytes == 0) {
                if (poll(&p, 1, 50) != 1)
                    continue;
                const int connection = accept(m_listener, nullptr, nullptr);
                if (connection < 0)
                    continue;
                // Read first: a client still writing to a closed connection would be ended by
                // SIGPIPE, where a server's close lets it read that the connection is gone.
                pollfd q{connection, POLLIN, 0};
                char request[4096];
                if (poll(&q, 1, 60000) == 1)
                    m_setupBytes = size_t(std::max<ssize_t>(read(connection, request, sizeof request), 1));
                close(connection);
            }
            close(m_listener);
        });
    }
    ~FirstConnectionCloser()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    FirstConnectionCloser(const FirstConnectionCloser&) = delete;
    FirstConnectionCloser& operator=(const FirstConnectionCloser&) = delete;

    bool listening() const { return m_listener >= 0; }
    // The size of the set-up request of the connection closed; 0 while none came.
    size_t closedSetupBytes() const { return m_setupBytes; }

private:
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_setupBytes{0};
    std::thread m_thread;
};

// Whether an X server can be started (Xvfb is installed).
inline bool canStartXServer()
{
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

} // namespace ownx
