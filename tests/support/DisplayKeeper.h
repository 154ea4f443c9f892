#pragma once
// A connection to an X display held by a process of the caller's own while this lives (up() tells
// whether it was made), as another client of a desktop would hold one.
#include "support/GameWindow.h"

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace gamewindow {

class DisplayKeeper {
public:
    explicit DisplayKeeper(const std::string& display)
    {
        // A display that reset as its last client left closes the connection made as it resets:
        // that one is given up on and made again.
        for (int attempt = 0; attempt < 3 && m_pid < 0; ++attempt) {
            int ends[2];
            if (pipe(ends) != 0)
                return;
            const pid_t pid = fork();
            if (pid == 0) {
                close(ends[0]);
                if (!XOpenDisplay(display.c_str()))
                    _exit(1);
                (void)!write(ends[1], "k", 1);
                for (;;)
                    pause();
            }
            close(ends[1]);
            pollfd p{ends[0], POLLIN, 0};
            char c = 0;
            const bool held = pid > 0 && poll(&p, 1, 60000) == 1 && read(ends[0], &c, 1) == 1;
            close(ends[0]);
            if (held)
                m_pid = pid;
            else if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    ~DisplayKeeper() { release(); }
    DisplayKeeper(const DisplayKeeper&) = delete;
    DisplayKeeper& operator=(const DisplayKeeper&) = delete;

    bool up() const { return m_pid > 0; }
    void release()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

} // namespace gamewindow
