// Starts the real game many times in a row, each start as a player's desktop makes it, and tells
// how long each took to reach the game's menu, and where a start that stood still waited.
//
// Each start: a fresh home whose save folder the game cannot write (so it says so in a box before
// its window), on a bare X server of the bench's own that resets as its last client leaves (one
// per series), with another client holding the display from the start until the first box shows
// and each box answered with Return as soon as it shows; boxes are the player's, not answered by
// the game itself. The menu is reached when the game logs its first frame statistics ("[fps] "):
// the first line that comes after frames of its first screen (the start screen) were drawn. A
// start whose log stands still for 10 s before the menu has its threads' stacks saved; one that
// has not reached its menu in 90 s stood still (stacks saved, killed). A start that reached its
// menu has its window closed as a window manager closes it, and ends by itself within 60 s, or is
// killed.
//
// The game runs over a fresh copy of the repository's data sources (a developer's tree, as the
// tests make it), whose data one uncounted start builds first; --install names an install folder
// to run over instead (the repository's own is install/, as scripts/run.sh uses it).
//
// Usage: app_start_series_bench [--starts N] [--cpu C] [--game PATH] [--out DIR] [--install DIR]
//   --starts  starts to make (20)
//   --cpu     the CPU the game runs on alone (sched_setaffinity); unpinned without it
//   --game    the game binary (this build's halvoreen)
//   --out     where starts.tsv, summary.txt, each start's log (log<N>.txt) and the stacks of the
//             starts that stood still (stacks<N>.txt) go: a folder not there yet or empty (by
//             default a fresh one in /tmp)
//   --install an install folder to run over (a fresh copy of the data sources)
// Nothing else is needed: no DISPLAY, the bench starts its own Xvfb. Run the bench itself on the
// game's CPU too (taskset), so the series keeps off the other cores.
//
// starts.tsv, a line a start, in seconds from the game's start: keeper_s (how long the desktop's
// client took to connect, before the start), box_s (the first box shown), start_screen_s (the
// start screen set up, before its first frame), menu_s (the first frame statistics) and
// menu_cpu_s (the CPU seconds the game had used by then); outcome (menu, stood_still,
// ended_before_menu) and end (the exit status, or why it was killed); the boxes answered; when
// the stacks were read (their reading, a debugger's, holds the game up a few seconds); the lines
// of the log that say its display could not be reached at once.
#include "BenchGame.h"

#include "support/BoxWatch.h"
#include "support/DevTreeCopy.h"
#include "support/DisplayKeeper.h"
#include "support/GameStacks.h"
#include "support/GameWindow.h"
#include "support/OwnXServer.h"
#include "support/UnwritableDataHome.h"

#include <getopt.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace benchgame;
using namespace gamewindow;
using Clock = std::chrono::steady_clock;

constexpr double kStillForStacksS = 10;
constexpr double kMenuLimitS = 90;
constexpr double kEndLimitS = 60;
constexpr double kSlowMenuS = 20;
// The uncounted start that builds the data: minutes on one loaded CPU.
constexpr double kDataStartLimitS = 900;
constexpr auto kPoll = std::chrono::milliseconds(20);

// The first frame statistics, logged at the 100th frame: frames of the start screen were drawn.
constexpr const char* kMenuLine = "\n[fps] ";
// The start screen set up, in the first frame, before it is drawn.
constexpr const char* kStartScreenLine = "\n[sfxAndroid] music start menu";
// What the game logs when its display could not be reached at once.
constexpr const char* kDisplayTrouble[] = {"no display could be reached", "trying again", "asking again",
                                           "did not answer the game's connections", "refused the game's connection",
                                           "cannot open its window"};

volatile sig_atomic_t g_interrupted = 0;

void onInterrupt(int)
{
    g_interrupted = 1;
}

std::string seconds(double s)
{
    if (s < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

// The CPU seconds a process has used so far (all its threads), or -1: set beside the seconds to the
// menu, it tells a start slowed by its own work from one that waited (for the CPU, or the display).
double cpuSeconds(pid_t pid)
{
    const std::string stat = gamestacks::readProcFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // After the command: state, then fields 4 to 13, then user and system time in clock ticks.
    std::istringstream fields(stat.substr(close + 1));
    std::string skipped;
    for (int i = 0; i < 11; ++i)
        fields >> skipped;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// The lines of text holding one of the words.
std::vector<std::string> linesWith(const std::string& text, const char* const* words, size_t count)
{
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        for (size_t i = 0; i < count; ++i)
            if (line.find(words[i]) != std::string::npos) {
                out.push_back(line);
                break;
            }
    return out;
}

std::string lastLines(const std::string& text, int count)
{
    size_t at = text.size();
    for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// The game's log as it grows: read on from where the last look ended.
struct GrowingLog {
    std::string path;
    std::string text;
    Clock::time_point lastGrowth = Clock::now();

    // Whether it grew; found() may then find what the new part holds.
    bool look()
    {
        struct stat s{};
        if (stat(path.c_str(), &s) != 0 || size_t(s.st_size) <= text.size())
            return false;
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(text.size()));
        std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (more.empty())
            return false;
        text += more;
        lastGrowth = Clock::now();
        return true;
    }
    bool found(const char* line) const { return text.find(line) != std::string::npos; }
    double stillFor() const { return secondsSince(lastGrowth); }
};

struct Series {
    std::string game;
    std::string install;
    std::string out;
    std::string display;
    int cpu = -1;
};

enum class Outcome { Menu, StoodStill, EndedBeforeMenu, NotStarted, Interrupted };

const char* outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Menu:
        return "menu";
    case Outcome::StoodStill:
        return "stood_still";
    case Outcome::EndedBeforeMenu:
        return "ended_before_menu";
    case Outcome::NotStarted:
        return "not_started";
    case Outcome::Interrupted:
        return "interrupted";
    }
    return "?";
}

struct StartRecord {
    int index = 0;
    Outcome outcome = Outcome::NotStarted;
    // How long the desktop's other client took to connect: a bare server that resets as the last
    // start's clients leave can be slow to take the next one.
    double keeperS = -1;
    double boxS = -1;
    double startScreenS = -1;
    double menuS = -1;
    // The game's CPU seconds by then.
    double menuCpuS = -1;
    int boxes = 0;
    // When its stacks were read (since the start), or -1.
    double stacksS = -1;
    std::string end = "-";
    bool killedAtEnd = false;
    bool endedBadly = false;
    std::vector<std::string> displayTrouble;
};

// Saves the game's stacks, with why and the log's last lines, once per start.
void saveStacks(const std::string& path, int index, pid_t pid, const std::string& why, const GrowingLog& log)
{
    std::ofstream out(path);
    out << "start " << index << ": " << why << "\nThe log's last lines:\n"
        << lastLines(log.text, 15) << "\n"
        << gamestacks::gameStacks(pid);
}

// One start. data: the uncounted start that builds the data (a save folder the game can write, no
// stacks on a still log, a longer limit).
StartRecord runStart(const Series& series, int index, bool data)
{
    StartRecord r;
    r.index = index;
    char tmpl[] = "/tmp/hvStartSeriesHomeXXXXXX";
    if (!mkdtemp(tmpl)) {
        r.end = "no home";
        return r;
    }
    const std::string home = tmpl;
    RemoveOnExit cleanup{{home}};
    const std::string dataHome = data ? home : unwritableDataHome(home);
    GrowingLog log;
    log.path = series.out + (data ? "/dataStart.log" : "/log" + std::to_string(index) + ".txt");
    const std::string stacksPath = series.out + "/stacks" + std::to_string(index) + ".txt";

    // The desktop's other client, there before the game and gone once its first box shows. The
    // bench looks for boxes over a connection of its own only while that client is there or while
    // the game shows a box (it has a child then): otherwise the bench's connection would keep the
    // display from resetting where a desktop's would not.
    const Clock::time_point asked = Clock::now();
    DisplayKeeper keeper(series.display);
    r.keeperS = secondsSince(asked);
    auto watch = std::make_unique<BoxWatch>(series.display);
    if (!keeper.up() || !watch->display()) {
        r.end = "display not held";
        return r;
    }
    const Clock::time_point t0 = Clock::now();
    log.lastGrowth = t0;
    const pid_t pid = startGame(series.game, series.install, dataHome, log.path, "",
                                {{"DISPLAY", series.display},
                                 {"HALVOREEN_AUTO_RETRY", ""},
                                 {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                 {"WAYLAND_DISPLAY", ""},
                                 {"SDL_VIDEODRIVER", ""}},
                                nullptr, series.cpu);
    if (pid < 0) {
        r.end = "fork failed";
        return r;
    }
    // The box processes whose boxes were answered: one still closing gets no second answer. A
    // watch made for a child of the game's goes again with the child, should it show no box.
    std::set<pid_t> answered;
    bool watchForChild = false;
    auto answerBoxes = [&] {
        if (!watch || watchForChild) {
            const std::vector<pid_t> children = gamestacks::childrenOf(pid);
            const bool newChild =
                std::any_of(children.begin(), children.end(), [&](pid_t c) { return !answered.count(c); });
            if (!watch && newChild) {
                watch = std::make_unique<BoxWatch>(series.display);
                watchForChild = true;
            } else if (watch && !newChild) {
                watch.reset();
            }
        }
        if (!watch || !watch->display())
            return;
        if (const Window box = watch->nextBox()) {
            ++r.boxes;
            if (r.boxS < 0)
                r.boxS = secondsSince(t0);
            keeper.release();
            pressReturnOn(watch->display(), box);
            const std::vector<pid_t> children = gamestacks::childrenOf(pid);
            answered.insert(children.begin(), children.end());
            watch.reset();
        }
    };

    int status = -1;
    bool ended = false;
    const double limit = data ? kDataStartLimitS : kMenuLimitS;
    while (true) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            r.outcome = Outcome::EndedBeforeMenu;
            r.end = exitText(status);
            r.endedBadly = true;
            break;
        }
        if (g_interrupted) {
            killGame(pid, status);
            ended = true;
            r.outcome = Outcome::Interrupted;
            r.end = "killed: interrupted";
            break;
        }
        answerBoxes();
        if (log.look()) {
            if (r.startScreenS < 0 && log.found(kStartScreenLine))
                r.startScreenS = secondsSince(t0);
            if (log.found(kMenuLine)) {
                r.menuS = secondsSince(t0);
                r.menuCpuS = cpuSeconds(pid);
                r.outcome = Outcome::Menu;
                break;
            }
        }
        const double now = secondsSince(t0);
        if (!data && r.stacksS < 0 && log.stillFor() > kStillForStacksS) {
            r.stacksS = now;
            saveStacks(stacksPath, index, pid,
                       "the log stood still for " + seconds(log.stillFor()) + " s, " + seconds(now) +
                           " s after the start",
                       log);
            std::printf("start %d: log still for %.0f s, stacks in %s\n", index, kStillForStacksS, stacksPath.c_str());
            std::fflush(stdout);
        }
        if (now > limit) {
            if (r.stacksS < 0 && !data) {
                r.stacksS = now;
                saveStacks(stacksPath, index, pid, "no menu " + seconds(limit) + " s after the start", log);
            }
            killGame(pid, status);
            ended = true;
            r.outcome = Outcome::StoodStill;
            r.end = "killed: stood still";
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }

    if (!ended) {
        // Closed as a window manager closes it; boxes it shows on the way out are answered too.
        if (!closeWindow("Halvoreen", pid, series.display))
            r.end = "no window to close; ";
        const Clock::time_point closed = Clock::now();
        for (;;) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                r.end = (r.end == "-" ? "" : r.end) + exitText(status);
                r.endedBadly = r.end != "exit 0";
                break;
            }
            if (g_interrupted || secondsSince(closed) > kEndLimitS) {
                if (!g_interrupted && r.stacksS < 0 && !data) {
                    r.stacksS = secondsSince(t0);
                    saveStacks(stacksPath, index, pid,
                               "no end " + seconds(kEndLimitS) + " s after its window was closed", log);
                }
                killGame(pid, status);
                if (g_interrupted) {
                    r.outcome = Outcome::Interrupted;
                    r.end = "killed: interrupted";
                    break;
                }
                r.end = "killed: no end after the close";
                r.killedAtEnd = true;
                r.endedBadly = true;
                break;
            }
            answerBoxes();
            std::this_thread::sleep_for(kPoll);
        }
    }
    keeper.release();
    watch.reset();
    log.look();
    r.displayTrouble = linesWith(log.text, kDisplayTrouble, std::size(kDisplayTrouble));
    return r;
}

// A whole number from an option, or false.
bool wholeNumber(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = int(value);
    return true;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--starts N] [--cpu C] [--game PATH] [--out DIR] [--install DIR]\n"
                 "  --starts   starts to make (20)\n"
                 "  --cpu      the CPU the game runs on alone (unpinned without it)\n"
                 "  --game     the game binary (%s)\n"
                 "  --out      an empty folder for starts.tsv, summary.txt, the logs and stacks (a fresh one\n"
                 "             in /tmp)\n"
                 "  --install  an install folder to run over (a fresh copy of %s's data sources)\n",
                 program, HV_GAME_BINARY, HV_SOURCE_DIR);
}

} // namespace

int main(int argc, char** argv)
{
    Series series;
    series.game = HV_GAME_BINARY;
    int starts = 20;
    std::string install;
    const option options[] = {{"starts", required_argument, nullptr, 'n'}, {"cpu", required_argument, nullptr, 'c'},
                              {"game", required_argument, nullptr, 'g'},   {"out", required_argument, nullptr, 'o'},
                              {"install", required_argument, nullptr, 'i'}, {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        switch (c) {
        case 'n':
            if (!wholeNumber(optarg, starts))
                starts = 0;
            break;
        case 'c':
            if (!wholeNumber(optarg, series.cpu))
                series.cpu = -2;
            break;
        case 'g':
            series.game = optarg;
            break;
        case 'o':
            series.out = optarg;
            break;
        case 'i':
            install = optarg;
            break;
        default:
            usage(argv[0]);
            return c == 'h' ? 0 : 2;
        }
    }
    if (optind != argc || starts < 1 || series.cpu < -1 || series.cpu >= CPU_SETSIZE) {
        usage(argv[0]);
        return 2;
    }
    if (access(series.game.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no game binary at %s\n", series.game.c_str());
        return 2;
    }
    if (series.cpu >= 0) {
        // A CPU the game could not be held to would end each start at once.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(series.cpu, &set);
        cpu_set_t mine;
        if (sched_getaffinity(0, sizeof mine, &mine) != 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "cannot run on CPU %d\n", series.cpu);
            return 2;
        }
        sched_setaffinity(0, sizeof mine, &mine);
    }
    if (series.out.empty()) {
        char tmpl[] = "/tmp/hvStartSeriesXXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            return 1;
        }
        series.out = tmpl;
    }
    std::error_code error;
    // A folder left by an earlier series would mix its stacks with this one's.
    if (std::filesystem::exists(series.out) && !std::filesystem::is_empty(series.out, error)) {
        std::fprintf(stderr, "%s is not empty\n", series.out.c_str());
        return 2;
    }
    std::filesystem::create_directories(series.out, error);
    series.out = std::filesystem::absolute(series.out).string();
    if (!std::filesystem::is_directory(series.out)) {
        std::fprintf(stderr, "cannot make %s\n", series.out.c_str());
        return 1;
    }
    if (!ownx::canStartXServer()) {
        std::fprintf(stderr, "no Xvfb to start\n");
        return 1;
    }

    struct sigaction interrupt{};
    interrupt.sa_handler = onInterrupt;
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &interrupt, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Windows that close while the bench reads them (a box answered) bring errors that are not
    // its own: Xlib's own handler would end it.
    XSetErrorHandler(ignoreXError);

    RemoveOnExit cleanup;
    if (install.empty()) {
        const std::string tree = makeDevTreeCopy(HV_SOURCE_DIR);
        cleanup.paths.push_back(tree);
        install = tree + "/install/";
    }
    series.install = install;
    // A bare X server: it resets as its last client leaves, and asks for no authorisation.
    ownx::OwnXServer server;
    if (!server.up()) {
        std::fprintf(stderr, "the bench's Xvfb did not start\n");
        return 1;
    }
    series.display = server.display();
    std::printf("game %s, CPU %s, install %s, display %s, out %s\n", series.game.c_str(),
                series.cpu < 0 ? "any" : std::to_string(series.cpu).c_str(), series.install.c_str(),
                series.display.c_str(), series.out.c_str());
    std::fflush(stdout);

    const StartRecord dataStart = runStart(series, 0, true);
    std::printf("data start (uncounted): %s, menu %s s, %s\n", outcomeName(dataStart.outcome),
                seconds(dataStart.menuS).c_str(), dataStart.end.c_str());
    std::fflush(stdout);
    if (dataStart.outcome != Outcome::Menu) {
        std::fprintf(stderr, "the start that builds the data did not reach its menu: %s/dataStart.log\n",
                     series.out.c_str());
        return 1;
    }

    std::vector<StartRecord> records;
    for (int i = 1; i <= starts && !g_interrupted; ++i) {
        StartRecord r = runStart(series, i, false);
        std::printf("start %d: box %s s, menu %s s (game's CPU %s s), %s, %s, %d box%s%s\n", i,
                    seconds(r.boxS).c_str(), seconds(r.menuS).c_str(), seconds(r.menuCpuS).c_str(),
                    outcomeName(r.outcome), r.end.c_str(), r.boxes, r.boxes == 1 ? "" : "es",
                    r.stacksS >= 0 ? ", stacks saved" : "");
        for (const std::string& line : r.displayTrouble)
            std::printf("start %d, display: %s\n", i, line.c_str());
        std::fflush(stdout);
        if (r.outcome == Outcome::NotStarted) {
            std::fprintf(stderr, "start %d could not be made: %s\n", i, r.end.c_str());
            break;
        }
        if (r.outcome != Outcome::Interrupted)
            records.push_back(std::move(r));
    }

    std::ofstream tsv(series.out + "/starts.tsv");
    tsv << "start\tkeeper_s\tbox_s\tstart_screen_s\tmenu_s\tmenu_cpu_s\toutcome\tend\tboxes\tstacks_at_s"
           "\tdisplay_trouble\n";
    std::vector<double> menus;
    int slow = 0, stoodStill = 0, endedBadly = 0, killedAtEnd = 0, boxes = 0, noBox = 0, troubled = 0;
    std::vector<std::string> trouble;
    std::string withStacks;
    for (const StartRecord& r : records) {
        tsv << r.index << '\t' << seconds(r.keeperS) << '\t' << seconds(r.boxS) << '\t' << seconds(r.startScreenS)
            << '\t' << seconds(r.menuS) << '\t' << seconds(r.menuCpuS) << '\t' << outcomeName(r.outcome) << '\t'
            << r.end << '\t' << r.boxes << '\t' << seconds(r.stacksS) << '\t' << r.displayTrouble.size() << '\n';
        if (r.outcome == Outcome::Menu) {
            menus.push_back(r.menuS);
            slow += r.menuS > kSlowMenuS;
        }
        stoodStill += r.outcome == Outcome::StoodStill;
        endedBadly += r.endedBadly && r.outcome != Outcome::StoodStill;
        killedAtEnd += r.killedAtEnd;
        boxes += r.boxes;
        noBox += r.boxes == 0;
        troubled += !r.displayTrouble.empty();
        for (const std::string& line : r.displayTrouble)
            trouble.push_back("  start " + std::to_string(r.index) + ": " + line);
        if (r.stacksS >= 0)
            withStacks += " " + std::to_string(r.index);
    }
    std::ostringstream summary;
    summary << "starts: " << records.size() << " (game on CPU " << (series.cpu < 0 ? "any" : std::to_string(series.cpu))
            << "; seconds from the game's start to its first box and to its first frame statistics, 100 frames"
               " into its start screen)\n"
            << "reached the menu: " << menus.size() << ", seconds to the menu: median "
            << seconds(median(menus)) << ", max "
            << seconds(menus.empty() ? -1 : *std::max_element(menus.begin(), menus.end())) << "\n"
            << "over " << kSlowMenuS << " s to the menu: " << slow << "\n"
            << "stood still (no menu in " << kMenuLimitS << " s, killed): " << stoodStill << "\n"
            << "ended badly (before the menu, or not with exit 0 after the close): " << endedBadly
            << ", of which killed " << kEndLimitS << " s after the close: " << killedAtEnd << "\n"
            << "boxes answered: " << boxes << " (starts without a box: " << noBox << ")\n"
            << "stacks saved (stacks<N>.txt) for starts:" << (withStacks.empty() ? " none" : withStacks) << "\n"
            << "starts whose log says the display could not be reached or was asked again: " << troubled << "\n";
    for (const std::string& line : trouble)
        summary << line << "\n";
    summary << "per start: " << series.out << "/starts.tsv\n";
    std::printf("%s", summary.str().c_str());
    std::ofstream(series.out + "/summary.txt") << summary.str();
    return g_interrupted ? 130 : 0;
}
