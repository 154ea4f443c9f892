#include "os/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace os {

namespace {

volatile std::sig_atomic_t s_quitSignal = 0;
int s_wake[2] = {-1, -1};
pid_t s_quitPid = 0;
std::atomic<bool> s_quitGiven{false};

void onQuitSignal(int signal)
{
    // A child forked from the game (the box's process, which draws a box and waits for its player)
    // inherits the handler; it has nothing to end but itself.
    if (getpid() != s_quitPid)
        _exit(128 + signal);
    const int saved = errno;
    if (s_quitSignal == 0)
        s_quitSignal = signal;
    if (s_wake[1] >= 0) {
        const char byte = 'q';
        (void)!write(s_wake[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

void QuitSignals::install()
{
    if (s_wake[0] < 0 && pipe2(s_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        s_wake[0] = s_wake[1] = -1;
    s_quitPid = getpid();
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // A call the signal interrupts is restarted: a wait on the display is ended by the watch's cut,
    // not by EINTR, which each library takes its own way.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int QuitSignals::pending()
{
    return s_quitSignal;
}

int QuitSignals::wakeFd()
{
    return s_wake[0];
}

std::string QuitSignals::name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

std::string QuitSignals::why()
{
    return "the game was asked to quit (" + name(pending()) + ")";
}

bool QuitSignals::takeQuitRequest()
{
    return pending() != 0 && !s_quitGiven.exchange(true);
}

} // namespace os
