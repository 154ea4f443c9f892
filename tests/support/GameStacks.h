#pragma once
// Where a game that stands still waits: the stacks of every thread of the game's process and of
// its children (the window system's box runs in a child of the game), read by a debugger in batch
// mode, for a test's failure message. A test that gives up on a game calls this before it kills it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gamestacks {

inline std::string readProcFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The processes whose parent is parent, from each of its threads' list of children (the
// window system's box runs in a child of the game): cheap enough to read every few milliseconds.
inline std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
        std::istringstream list(readProcFile(task.path().string() + "/children"));
        for (pid_t child = 0; list >> child;)
            out.push_back(child);
    }
    return out;
}

// What a command printed (standard output and error together).
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* f = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        pclose(f);
    }
    return out;
}

// One process's threads: names, states and stacks. The debugger is given a minute: one that
// cannot attach says why in the text instead.
inline std::string processStacks(pid_t pid)
{
    std::string text = "--- process " + std::to_string(pid) + ":";
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(task, error)) {
        std::string name = readProcFile(entry.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        std::string wchan = readProcFile(entry.path().string() + "/wchan");
        text += " [" + entry.path().filename().string() + " " + name + (wchan.empty() ? "" : " in " + wchan) + "]";
    }
    text += "\n";
    return text + commandOutput("timeout 60 gdb -p " + std::to_string(pid) +
                                " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt'");
}

// The game's stacks and those of its children.
inline std::string gameStacks(pid_t pid)
{
    std::string text = "The game's threads where it stood still:\n" + processStacks(pid);
    for (pid_t child : childrenOf(pid))
        text += processStacks(child);
    return text;
}

} // namespace gamestacks
