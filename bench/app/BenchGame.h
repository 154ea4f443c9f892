#pragma once
// What the benches that start the game as a process of its own share: the seconds since a moment,
// how a game's process ended in words, and the end of a game that is given up on.
#include "support/GameStacks.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

namespace benchgame {

inline double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// "exit N", "signal N", else the raw status.
inline std::string exitText(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Kills the game and its children (a box's process), and waits for it.
inline void killGame(pid_t pid, int& status)
{
    for (pid_t child : gamestacks::childrenOf(pid))
        kill(child, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

} // namespace benchgame
