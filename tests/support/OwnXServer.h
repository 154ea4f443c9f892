#pragma once
// An X server (Xvfb) of the test's own, gone again with the object, on a display number the server
// chose itself among the free ones (those whose abstract socket no one holds; it makes no lock
// file then) or on one given. Like a bare X server, and unlike a desktop's, it resets whenever its
// last client leaves. It may be held to one CPU, and given arguments of its own.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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

// Whether an X server can be started (Xvfb is installed).
inline bool canStartXServer()
{
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

} // namespace ownx
