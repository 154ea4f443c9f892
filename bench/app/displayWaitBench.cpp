// Starts a game binary against displays of the bench's own that never answer, answer once and then
// no more, close the first connection and answer none after it, or answer each connection's setup
// and first round trip and then nothing, each with the game's real bound
// (nothing shortens it), and tells for each how the start ended: the seconds from the game's start
// to its end, its exit status and the last message on its standard error (its last lines from the
// last that begins "Halvoreen: "). A game still waiting at the
// cap is killed, and told as "still waiting at N s" with where its main thread (and its box's
// process) waited. A second table sends TERM 5 s into each wait (once the display has taken the
// game's connection) and gives the seconds from the TERM to the end.
//
// Usage: app_display_wait_bench [--game PATH] [--cap S] [--out DIR] [--only NAME]
//   --game  the game binary (this build's halvoreen); any build of the game, old or new
//   --cap   seconds a start may wait before it is killed (200)
//   --out   where each start's standard output, error and stacks go (a fresh folder in /tmp)
//   --only  runs the cases whose name holds NAME
// The cases run side by side (each waits on the wall clock, not the CPU), so the whole run takes
// about the cap. Nothing else is needed: no DISPLAY, the bench makes its own displays (and Xvfb
// servers behind those that answer once).
#include "BenchGame.h"

#include "support/FreezingDisplay.h"
#include "support/GameStacks.h"
#include "support/OnceAnsweringDisplay.h"
#include "support/OwnXServer.h"
#include "support/SilentDisplay.h"
#include "support/UnwritableDataHome.h"

#include <getopt.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace benchgame;
using Clock = std::chrono::steady_clock;
constexpr double kTermIntoTheWaitS = 5;

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The last message the game wrote on its standard error, its lines joined: from the last line
// that begins with the game's name ("Halvoreen: The game cannot open its window: ...", "It ends
// now."), else the last line.
std::string lastMessage(const std::string& text);

std::string lastLine(const std::string& text)
{
    size_t end = text.find_last_not_of("\n ");
    if (end == std::string::npos)
        return "(nothing)";
    const size_t newline = text.rfind('\n', end);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end - start + 1);
}

std::string lastMessage(const std::string& text)
{
    size_t at = text.rfind("\nHalvoreen: ");
    at = at != std::string::npos ? at + 1 : (text.rfind("Halvoreen: ", 0) == 0 ? 0 : std::string::npos);
    if (at == std::string::npos)
        return lastLine(text);
    std::string message = text.substr(at);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    for (char& c : message)
        if (c == '\n')
            c = ' ';
    return message;
}

// The functions of the first frames of each thread's stack in a debugger's text ("#3 0x... in
// poll () from ..." gives "poll"), a thread a line.
std::string stackSummary(const std::string& stacks)
{
    std::istringstream lines(stacks);
    std::string line, out, thread;
    int frames = 0;
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("Thread ", 0) == 0) {
            if (!thread.empty())
                out += thread + "\n";
            thread = "  " + l.substr(0, l.find(" (")) + ":";
            frames = 0;
        } else if (l.rfind("--- process", 0) == 0) {
            if (!thread.empty())
                out += thread + "\n";
            thread.clear();
            out += "  " + l.substr(0, l.find(':')) + "\n";
        } else if (l.rfind('#', 0) == 0 && frames < 12 && !thread.empty()) {
            const size_t in = l.find(" in ");
            size_t name = in != std::string::npos ? in + 4 : l.find(' ', 1) + 1;
            const std::string function = l.substr(name, l.find(' ', name) - name);
            thread += (frames++ ? " < " : " ") + function;
        }
    }
    if (!thread.empty())
        out += thread + "\n";
    return out;
}

struct Case {
    std::string name;
    std::function<std::unique_ptr<void, void (*)(void*)>(std::string& display, std::function<int()>& taken)> make;
    bool boxFirst;
};

template <class T>
std::unique_ptr<void, void (*)(void*)> owned(T* p)
{
    return {p, [](void* q) { delete static_cast<T*>(q); }};
}

// A case's display, made of args: its name (none where it is not up), and the connections it has
// taken so far as count tells them.
template <class D, class... Args>
auto made(int (D::*count)() const, Args... args)
{
    return [count, args...](std::string& display, std::function<int()>& taken) {
        auto* d = new D(args...);
        if (d->up())
            display = d->display();
        taken = [d, count] { return (d->*count)(); };
        return owned(d);
    };
}

struct Result {
    std::string what;
    double seconds = -1;
    std::string end;
    std::string lastError;
    std::string stacks;
};

struct Bench {
    std::string game;
    std::string out;
    double cap = 200;
};

pid_t launch(const Bench& bench, const std::string& folder, const std::string& display, bool boxFirst)
{
    std::filesystem::create_directories(folder + "/install");
    const std::string home = boxFirst ? unwritableDataHome(folder) : folder + "/home";
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("CORVATH_DIR", (folder + "/install").c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("HALVOREEN_TEST_DISPLAY_BOUND_MS");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HALVOREEN_CONSOLE_PORT", "1", 1);
    if (boxFirst)
        unsetenv("HALVOREEN_AUTO_RETRY");
    else
        setenv("HALVOREEN_AUTO_RETRY", "1", 1);
    if (!std::freopen((folder + "/stdout.txt").c_str(), "w", stdout) ||
        !std::freopen((folder + "/stderr.txt").c_str(), "w", stderr))
        _exit(97);
    execl(bench.game.c_str(), bench.game.c_str(), static_cast<char*>(nullptr));
    _exit(98);
}

// One start: with term set, TERM goes 5 s after the display took the game's first connection, and
// the seconds are counted from it.
Result runCase(const Bench& bench, const Case& c, bool term)
{
    Result r;
    r.what = c.name + (c.boxFirst ? ", a box first" : "");
    std::string display;
    std::function<int()> taken;
    auto keep = c.make(display, taken);
    if (display.empty()) {
        r.end = "no display of the bench's own";
        return r;
    }
    const std::string folder = bench.out + "/" + (term ? "term-" : "") + c.name + (c.boxFirst ? "-box" : "");
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = launch(bench, folder, display, c.boxFirst);
    Clock::time_point from = t0;
    bool termSent = false;
    int status = 0;
    Clock::time_point firstTaken{};
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            r.seconds = secondsSince(from);
            r.end = exitText(status);
            break;
        }
        if (term && !termSent) {
            if (firstTaken == Clock::time_point{} && taken() > 0)
                firstTaken = Clock::now();
            if (firstTaken != Clock::time_point{} && secondsSince(firstTaken) >= kTermIntoTheWaitS) {
                kill(pid, SIGTERM);
                termSent = true;
                from = Clock::now();
            }
        }
        const double limit = term ? (termSent ? 30 : bench.cap) : bench.cap;
        if (secondsSince(term && termSent ? from : t0) > limit) {
            r.seconds = secondsSince(from);
            r.stacks = gamestacks::gameStacks(pid);
            std::ofstream(folder + "/stacks.txt") << r.stacks;
            killGame(pid, status);
            char text[64];
            std::snprintf(text, sizeof text, "still waiting at %.0f s", r.seconds);
            r.end = text;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (term && !termSent && r.end.rfind("still", 0) != 0)
        r.end += " (ended before the TERM)";
    r.lastError = lastMessage(readText(folder + "/stderr.txt"));
    return r;
}

std::vector<Case> cases()
{
    using Transport = ownx::SilentDisplay::Transport;
    using First = ownx::OnceAnsweringDisplay::First;
    return {
        {"local display, answers nothing", made(&ownx::SilentDisplay::taken, Transport::Local), false},
        {"local display, answers nothing", made(&ownx::SilentDisplay::taken, Transport::Local), true},
        {"TCP display, answers nothing", made(&ownx::SilentDisplay::taken, Transport::Tcp), false},
        {"TCP display, answers nothing", made(&ownx::SilentDisplay::taken, Transport::Tcp), true},
        {"answers the first connection, no more", made(&ownx::OnceAnsweringDisplay::taken, First::PassedThrough),
         false},
        {"answers the first connection, no more", made(&ownx::OnceAnsweringDisplay::taken, First::PassedThrough),
         true},
        {"closes the first connection, answers none after", made(&ownx::OnceAnsweringDisplay::taken, First::Closed),
         false},
        {"answers the setup and the first round trip, no more", made(&ownx::FreezingDisplay::setUp, 1), false},
    };
}

void usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--game PATH] [--cap S] [--out DIR] [--only NAME]\n", program);
}

std::string fileName(std::string name)
{
    for (char& c : name)
        if (c == ' ' || c == ',')
            c = '-';
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    bench.game = HV_GAME_BINARY;
    std::string only;
    const option options[] = {{"game", required_argument, nullptr, 'g'}, {"cap", required_argument, nullptr, 'c'},
                              {"out", required_argument, nullptr, 'o'},  {"only", required_argument, nullptr, 'n'},
                              {"help", no_argument, nullptr, 'h'},       {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        switch (c) {
        case 'g':
            bench.game = optarg;
            break;
        case 'c':
            bench.cap = std::atof(optarg);
            break;
        case 'o':
            bench.out = optarg;
            break;
        case 'n':
            only = optarg;
            break;
        default:
            usage(argv[0]);
            return c == 'h' ? 0 : 2;
        }
    }
    if (optind != argc || bench.cap <= 0 || access(bench.game.c_str(), X_OK) != 0) {
        usage(argv[0]);
        return 2;
    }
    if (bench.out.empty()) {
        char tmpl[] = "/tmp/hvDisplayWaitBenchXXXXXX";
        if (!mkdtemp(tmpl))
            return 1;
        bench.out = tmpl;
    }
    std::filesystem::create_directories(bench.out);
    bench.out = std::filesystem::absolute(bench.out).string();
    signal(SIGPIPE, SIG_IGN);

    std::vector<Case> all;
    for (Case& c : cases())
        if (only.empty() || c.name.find(only) != std::string::npos)
            all.push_back(c);
    std::vector<Result> ends(all.size()), terms(all.size());
    std::vector<std::thread> runs;
    for (size_t i = 0; i < all.size(); ++i) {
        Case named = all[i];
        runs.emplace_back([&, i, named]() mutable {
            Case onDisk = named;
            onDisk.name = fileName(named.name);
            ends[i] = runCase(bench, onDisk, false);
            ends[i].what = named.name + (named.boxFirst ? ", a box first" : "");
        });
        runs.emplace_back([&, i, named]() mutable {
            Case onDisk = named;
            onDisk.name = fileName(named.name);
            terms[i] = runCase(bench, onDisk, true);
            terms[i].what = named.name + (named.boxFirst ? ", a box first" : "");
        });
    }
    for (std::thread& t : runs)
        t.join();

    std::printf("game %s, the game's own bound, cap %.0f s; each start's files in %s\n\n", bench.game.c_str(),
                bench.cap, bench.out.c_str());
    std::printf("Seconds from the start to the game's end, its exit status, its last message on standard error:\n");
    for (const Result& r : ends) {
        std::printf("- %s: %.1f s, %s, \"%s\"\n", r.what.c_str(), r.seconds, r.end.c_str(), r.lastError.c_str());
        if (!r.stacks.empty())
            std::printf("  stacks:\n%s", stackSummary(r.stacks).c_str());
    }
    std::printf("\nSeconds from a TERM sent %.0f s into the wait to the game's end:\n", kTermIntoTheWaitS);
    for (const Result& r : terms) {
        std::printf("- %s: %.1f s, %s, \"%s\"\n", r.what.c_str(), r.seconds, r.end.c_str(), r.lastError.c_str());
        if (!r.stacks.empty())
            std::printf("  stacks:\n%s", stackSummary(r.stacks).c_str());
    }
    return 0;
}
