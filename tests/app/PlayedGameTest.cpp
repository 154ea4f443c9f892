// The game binary played from an empty save folder, driven only through its window: key presses,
// pointer motion and button presses are made by the X server's test extension, as a player's
// would be. Each stage is checked on a screenshot of the window (the colours of the regions that
// show it) and on the game's log; the program is then closed through its window, started again,
// and its save read back. At each screen the layout is judged on the window too: an open menu lies
// whole inside the window, a text inside its box, and two panels shown together lie apart.
// Each input is proven twice before the next is made: the game logs each press and release it
// gets (a button's with where it saw the pointer), and what the input brings shows (the game's
// log, its save, its settings file or the screen). An input the game never got (no press logged,
// or one logged where the window system had moved the pointer) is made again, a bounded number of
// times; one the game got and did nothing with fails the test with what the game logged. The
// test's output tells, per run, each input made again and why. Waits are on the game's own
// progress (its log lines; its statistics line comes every 100 frames), never on the clock, so
// that a loaded machine only makes the test slower. The second start runs in a window the player
// made smaller, switched to full screen and back twice.
// The ships are measured on the window as a player sees them: at the builder's first view each at
// least 120 pixels wide, clear of the tutorial's box, and in battle larger under the mouse wheel.
// The builder's clear box is answered by Return, Esc and a click on its "No", each keeping the
// saved ship; a press slid off "Yes" onto "No", or off "No" onto the sky, takes nothing.
// A run of its own shows the window system's box that the game opens during a press (a save folder
// it cannot write): the press is let go on the box, and the next press is taken the first time.
// Another kills the game (-9) three times over while a gun from the tray is held, and once more
// while the ship's root is dragged: the ship's file keeps the pieces it had, where they were and
// welded as they were, and each start shows the same material and gun bulbs.
#include "support/DevTreeCopy.h"
#include "support/DisplayKeeper.h"
#include "support/GameStacks.h"
#include "support/GameWindow.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace gamewindow;
using Clock = std::chrono::steady_clock;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A point of the 1920 x 1080 design area.
struct Design {
    float x = 0, y = 0;
};

// The inputs made again in a run, with why: those the game never got, and those it got and did
// nothing with (each of those a failure).
struct Retries {
    std::vector<std::string> neverGot, notActedOn;
};
Retries& retries()
{
    static Retries r;
    return r;
}
// A press the test tells in its output as it makes it.
void notePress(const std::string& what)
{
    std::printf("[played game] %s\n", what.c_str());
    std::fflush(stdout);
}

// X errors of the test's own requests, kept instead of ending the test program as Xlib's own
// handler would (a window partly off the screen refuses to be read): the check that made one fails
// with its text.
std::vector<std::string>& xErrors()
{
    static std::vector<std::string> errors;
    return errors;
}
int keepXError(Display* d, XErrorEvent* e)
{
    char text[256] = {};
    XGetErrorText(d, e->error_code, text, sizeof text);
    xErrors().push_back(std::string(text) + " (request " + std::to_string(int(e->request_code)) + ")");
    return 0;
}

// The game's window seen and played through the X server.
class WindowPlayer {
public:
    WindowPlayer(pid_t pid, std::string logPath) : m_pid(pid), m_logPath(std::move(logPath))
    {
        m_display = XOpenDisplay(nullptr);
        XSetErrorHandler(keepXError);
    }
    ~WindowPlayer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    WindowPlayer(const WindowPlayer&) = delete;
    WindowPlayer& operator=(const WindowPlayer&) = delete;

    static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Waits for the game's window to show, as long as the game makes progress; whether it did.
    bool attach()
    {
        if (!m_display)
            return false;
        return waitWhileLogging([&] {
            m_window = findWindow(m_display, DefaultRootWindow(m_display), "Halvoreen", m_pid);
            XWindowAttributes a{};
            if (m_window && XGetWindowAttributes(m_display, m_window, &a) && a.map_state == IsViewable) {
                m_width = a.width;
                m_height = a.height;
                return true;
            }
            return false;
        });
    }
    // Waits until done() holds, as long as the game runs and its log grows (the data build and the
    // start-up stages log as they go, the frame loop every 100 frames): a game whose log stands
    // still for `stallSeconds` is given up on. Whether done() held.
    bool waitWhileLogging(const std::function<bool()>& done, int stallSeconds = 300)
    {
        size_t size = logEnd();
        auto lastGrowth = Clock::now();
        while (!gone()) {
            if (done())
                return true;
            const size_t now = logEnd();
            if (now != size) {
                size = now;
                lastGrowth = Clock::now();
            } else if (Clock::now() - lastGrowth > std::chrono::seconds(stallSeconds)) {
                if (done())
                    return true;
                // The test fails on a game that stood still: its failure says where it waits.
                if (!m_stacksTold) {
                    m_stacksTold = true;
                    std::printf("%s\n", gamestacks::gameStacks(m_pid).c_str());
                }
                return false;
            }
            sleepMs(100);
        }
        return done();
    }
    // Whether the game's process has ended (its status is then kept).
    bool gone()
    {
        if (m_ended)
            return true;
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }
    // How the game's process ended, for a failure's message.
    std::string ending()
    {
        if (!gone())
            return "the game still runs";
        if (WIFSIGNALED(m_status))
            return "the game was ended by signal " + std::to_string(WTERMSIG(m_status)) + " (" + strsignal(WTERMSIG(m_status)) +
                   (WCOREDUMP(m_status) ? ", core dumped)" : ")");
        return "the game exited with status " + std::to_string(WEXITSTATUS(m_status));
    }

    std::string log() const { return readAll(m_logPath); }
    // Waits, while the game starts up, until the log holds the text after position from; its
    // position, or npos.
    size_t waitStartLog(const std::string& text, size_t from = 0)
    {
        waitWhileLogging([&] { return log().find(text, from) != std::string::npos; });
        return log().find(text, from);
    }
    size_t logEnd() const { return log().size(); }

    // The game's own progress: its statistics line comes every 100 frames, so that once the log
    // holds n of them after a position, the game has run at least 100 * (n - 1) frames since.
    int framesSince(size_t from) const
    {
        const std::string text = log();
        int lines = 0;
        for (size_t at = text.find("[fps] ", from); at != std::string::npos; at = text.find("[fps] ", at + 1))
            ++lines;
        return std::max(lines - 1, 0) * 100;
    }
    // Waits until done() holds or the game has run `frames` frames since the log's position
    // `from` without it, however slow its frames are: only a game whose log stood still for
    // `stallSeconds` (not a frame statistics line, so under a hundred frames drawn) is given up on
    // sooner. Whether done() held.
    bool waitProgress(const std::function<bool()>& done, size_t from, int frames = 100, int stallSeconds = 240)
    {
        bool held = false;
        waitWhileLogging(
            [&] {
                held = done();
                return held || framesSince(from) >= frames;
            },
            stallSeconds);
        return held || done();
    }
    // The same for a text in the log after `from`; its position, or npos.
    size_t waitLogProgress(const std::string& text, size_t from, int frames = 100)
    {
        waitProgress([&] { return log().find(text, from) != std::string::npos; }, from, frames);
        return log().find(text, from);
    }

    // The window's place on the screen and its size, now; the screen's size.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Geometry&) const = default;
        std::string text() const
        {
            return std::to_string(width) + "x" + std::to_string(height) + " at (" + std::to_string(x) + ", " +
                   std::to_string(y) + ")";
        }
    };
    Geometry geometry()
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_display, m_window, &a))
            return Geometry{};
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &rx, &ry, &child);
        m_width = a.width;
        m_height = a.height;
        return Geometry{rx, ry, a.width, a.height};
    }
    Geometry screen() const
    {
        const int n = DefaultScreen(m_display);
        return Geometry{0, 0, DisplayWidth(m_display, n), DisplayHeight(m_display, n)};
    }

    // The window pixel of a design point: the game letterboxes the 16:9 design area into the window.
    void toWindow(const Design& p, int& x, int& y) const
    {
        const float scale = std::min(float(m_width) / 1920.0f, float(m_height) / 1080.0f);
        const float left = (float(m_width) - 1920.0f * scale) * 0.5f;
        const float top = (float(m_height) - 1080.0f * scale) * 0.5f;
        x = int(std::lround(left + p.x * scale));
        y = int(std::lround(top + p.y * scale));
    }
    // Moves the pointer there; the X server has it there when this returns.
    void moveTo(const Design& p)
    {
        int rx = 0, ry = 0;
        toScreen(p, rx, ry);
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
        XSync(m_display, False);
    }
    // The screen pixel of a design point, in the window as it is now.
    void toScreen(const Design& p, int& rx, int& ry)
    {
        geometry();
        int x = 0, y = 0;
        toWindow(p, x, y);
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), x, y, &rx, &ry, &child);
    }
    // Whether the pointer is on the screen pixel of a design point.
    bool pointerAt(const Design& p)
    {
        int x = 0, y = 0, rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        Window root = 0, child = 0;
        toScreen(p, x, y);
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return rx == x && ry == y;
    }
    // Moves in steps, as a hand does.
    void dragTo(const Design& from, const Design& to, int steps)
    {
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            moveTo(Design{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
    }

    // What the game's log shows of an input: whether the game got its press, where its line is,
    // and for a mouse button where the game saw the pointer, which may not be where the test put
    // it (the window system puts the pointer back where it was when the game leaves or enters
    // full screen, and a move made meanwhile is lost).
    struct Received {
        bool got = false;
        bool whereAimed = true;
        size_t at = std::string::npos;
        Design seen;
        // What the log shows when the game did not get it where aimed.
        std::string why;
    };
    // The game's code of a key, as its log names it.
    static int gameKeyCode(KeySym sym)
    {
        switch (sym) {
        case XK_Return:
            return 13;
        case XK_Escape:
            return 27;
        case XK_Right:
            return 275;
        default:
            ADD_FAILURE() << "no game key code for " << XKeysymToString(sym);
            return -1;
        }
    }
    // A key pressed until the game logs the press, then released until it logs the release.
    Received key(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        const std::string line = "[input] key " + std::to_string(gameKeyCode(sym));
        Received r;
        const size_t from = logEnd();
        XTestFakeKeyEvent(m_display, code, true, CurrentTime);
        XSync(m_display, False);
        r.at = waitLogProgress(line + " down", from);
        r.got = r.at != std::string::npos;
        XTestFakeKeyEvent(m_display, code, false, CurrentTime);
        XSync(m_display, False);
        if (!r.got)
            r.why = "no press of the key " + std::string(XKeysymToString(sym)) + " logged in 100 of the game's frames";
        else if (waitLogProgress(line + " up", r.at) == std::string::npos)
            ADD_FAILURE() << "the game got the key " << XKeysymToString(sym) << " and no release of it";
        return r;
    }
    // A mouse button pressed where the pointer is, until the game logs the press (and held: see
    // releaseButton); whether the game saw the pointer at `aim`.
    Received pressButton(unsigned button, const Design& aim)
    {
        Received r;
        const std::string line = "[input] button " + std::to_string(button) + " down at ";
        const size_t from = logEnd();
        XTestFakeButtonEvent(m_display, button, true, CurrentTime);
        XSync(m_display, False);
        r.at = waitLogProgress(line, from);
        r.got = r.at != std::string::npos;
        if (!r.got) {
            r.why = "no press of button " + std::to_string(button) + " logged in 100 of the game's frames";
            return r;
        }
        r.seen = loggedPoint(r.at + line.size());
        r.whereAimed = near(r.seen, aim);
        if (!r.whereAimed)
            r.why = "the press logged at (" + std::to_string(int(r.seen.x)) + ", " + std::to_string(int(r.seen.y)) +
                    "), not at (" + std::to_string(int(aim.x)) + ", " + std::to_string(int(aim.y)) +
                    "): the pointer was moved off";
        return r;
    }
    // The button let go, until the game logs the release; where the game saw the pointer then, or
    // (-1, -1) without the release logged.
    // Lets go of a button that the X server still holds down after the game that got its press
    // has ended (killed with it held): there is no game to wait on.
    void releaseAfterTheGame(unsigned button)
    {
        XTestFakeButtonEvent(m_display, button, false, CurrentTime);
        XSync(m_display, False);
    }
    Design releaseButton(unsigned button)
    {
        const std::string line = "[input] button " + std::to_string(button) + " up at ";
        const size_t from = logEnd();
        XTestFakeButtonEvent(m_display, button, false, CurrentTime);
        XSync(m_display, False);
        const size_t at = waitLogProgress(line, from);
        return at == std::string::npos ? Design{-1, -1} : loggedPoint(at + line.size());
    }
    // A click: the pointer put on the point, the button pressed until the game logs the press and
    // let go until it logs the release. A press lands where it is made, whatever the game's last
    // frame found under the pointer: no rest is needed before it.
    Received click(const Design& p)
    {
        moveTo(p);
        const Received r = pressButton(1, p);
        const Design up = releaseButton(1);
        if (r.got && up.x < 0)
            ADD_FAILURE() << "the game got a press at (" << p.x << ", " << p.y << ") and no release of it";
        return r;
    }
    // A tap: the pointer arrives on the point and the button goes down and up, all in one flush,
    // so the game reads the three in one frame (a touch screen's tap, a quick click after a fast
    // move); then the game's lines of both are waited for.
    Received tap(const Design& p)
    {
        int rx = 0, ry = 0;
        toScreen(p, rx, ry);
        const size_t from = logEnd();
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, true, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, false, CurrentTime);
        XSync(m_display, False);
        Received r;
        const std::string line = "[input] button 1 down at ";
        r.at = waitLogProgress(line, from);
        r.got = r.at != std::string::npos && waitLogProgress("[input] button 1 up at ", r.at) != std::string::npos;
        if (!r.got) {
            r.why = "no press and release logged in 100 of the game's frames";
            return r;
        }
        r.seen = loggedPoint(r.at + line.size());
        r.whereAimed = near(r.seen, p);
        if (!r.whereAimed)
            r.why = "the tap logged at (" + std::to_string(int(r.seen.x)) + ", " + std::to_string(int(r.seen.y)) + ")";
        return r;
    }
    // One notch of the mouse wheel, up (in) or down, wherever the pointer is: its button goes down
    // and up at once, as a wheel's does, and the game logs both as the notch comes.
    Received wheel(bool up)
    {
        const unsigned button = up ? 4 : 5;
        const std::string line = "[input] button " + std::to_string(button);
        const size_t from = logEnd();
        XTestFakeButtonEvent(m_display, button, true, CurrentTime);
        XTestFakeButtonEvent(m_display, button, false, CurrentTime);
        XSync(m_display, False);
        Received r;
        r.at = waitLogProgress(line + " down at ", from);
        r.got = r.at != std::string::npos;
        if (!r.got)
            r.why = "no wheel notch logged in 100 of the game's frames";
        else if (waitLogProgress(line + " up at ", r.at) == std::string::npos)
            ADD_FAILURE() << "the game got a wheel notch and no end of it";
        return r;
    }
    // Whether two design points are the same window pixel, give or take one.
    bool near(const Design& a, const Design& b) const
    {
        const float pixel = 1920.0f / float(std::max(m_width, 1));
        return std::abs(a.x - b.x) <= 2 * pixel + 1 && std::abs(a.y - b.y) <= 2 * pixel + 1;
    }
    // The point "x y" the log holds at a position.
    Design loggedPoint(size_t at) const
    {
        Design d{-1, -1};
        const std::string text = log();
        if (at < text.size())
            std::sscanf(text.c_str() + at, "%f %f", &d.x, &d.y);
        return d;
    }

    // The window's pixels now. A window the X server refuses to read (partly off the screen) fails
    // the test with the error and the window's place, and reads as black, so that the checks go on.
    bool screenshot()
    {
        // The window's size as it is now: full screen changes it.
        const Geometry window = geometry();
        if (window.width <= 0)
            return false;
        XSync(m_display, False);
        xErrors().clear();
        XImage* image = XGetImage(m_display, m_window, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
        XSync(m_display, False);
        if (!image || !xErrors().empty()) {
            // Told once: the waits take screenshot after screenshot.
            if (!gone() && !m_unreadableTold) {
                m_unreadableTold = true;
                ADD_FAILURE() << "the game's window " << window.text() << " on the screen " << screen().text()
                              << " could not be read: " << (xErrors().empty() ? "no image" : xErrors().front());
            }
            if (image)
                XDestroyImage(image);
            m_pixels.assign(size_t(m_width) * size_t(m_height), Rgb{});
            return false;
        }
        m_pixels.assign(size_t(m_width) * size_t(m_height), Rgb{});
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                m_pixels[size_t(y) * size_t(m_width) + size_t(x)] =
                    Rgb{int((p & image->red_mask) >> 16), int((p & image->green_mask) >> 8), int(p & image->blue_mask)};
            }
        XDestroyImage(image);
        return true;
    }
    // The window pixels of a design rectangle, kept inside the window.
    void windowRect(const Design& min, const Design& max, int& x0, int& y0, int& x1, int& y1) const
    {
        toWindow(min, x0, y0);
        toWindow(max, x1, y1);
        x0 = std::clamp(x0, 0, m_width);
        x1 = std::clamp(x1, 0, m_width);
        y0 = std::clamp(y0, 0, m_height);
        y1 = std::clamp(y1, 0, m_height);
    }
    // The share of the design rectangle's pixels (of the last screenshot) that the test accepts.
    float share(const Design& min, const Design& max, const std::function<bool(const Rgb&)>& accept) const
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        windowRect(min, max, x0, y0, x1, y1);
        int n = 0, hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                ++n;
                hits += accept(pixel(x, y)) ? 1 : 0;
            }
        return n ? float(hits) / float(n) : 0.0f;
    }
    // The runs of the design rectangle's columns (of the last screenshot) that hold pixels the
    // test accepts, runs less than gap design units apart taken as one; each with the rows its
    // pixels reach and their number.
    struct Span {
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        int pixels = 0;
    };
    std::vector<Span> spans(const Design& min, const Design& max, const std::function<bool(const Rgb&)>& accept,
                            float gap) const
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        windowRect(min, max, x0, y0, x1, y1);
        std::vector<Span> out;
        int lastHit = -1;
        for (int x = x0; x < x1; ++x) {
            int hits = 0, firstRow = -1, lastRow = -1;
            for (int y = y0; y < y1; ++y)
                if (accept(pixel(x, y))) {
                    ++hits;
                    lastRow = y;
                    if (firstRow < 0)
                        firstRow = y;
                }
            if (!hits)
                continue;
            const Design first = toDesign(x, firstRow), last = toDesign(x + 1, lastRow + 1);
            if (out.empty() || first.x - toDesign(lastHit, 0).x > gap)
                out.push_back(Span{first.x, first.x, first.y, last.y, 0});
            Span& s = out.back();
            s.x1 = last.x;
            s.y0 = std::min(s.y0, first.y);
            s.y1 = std::max(s.y1, last.y);
            s.pixels += hits;
            lastHit = x;
        }
        return out;
    }
    // The last screenshot's size and pixels, and the design point of a window pixel.
    const std::vector<Rgb>& pixels() const { return m_pixels; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const Rgb& pixel(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    Design toDesign(int x, int y) const
    {
        const float scale = std::min(float(m_width) / 1920.0f, float(m_height) / 1080.0f);
        return Design{(float(x) - (float(m_width) - 1920.0f * scale) * 0.5f) / scale,
                      (float(y) - (float(m_height) - 1080.0f * scale) * 0.5f) / scale};
    }
    // Writes the last screenshot as a PPM file, for a failing stage's message.
    std::string keepScreenshot(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << m_width << " " << m_height << "\n255\n";
        for (const Rgb& c : m_pixels)
            out << char(c.r) << char(c.g) << char(c.b);
        return path;
    }

    // A top-level window of that title (the window system's box the game shows: the test's display
    // shows nothing else), or 0.
    Window topWindowNamed(const std::string& title)
    {
        const std::vector<Window> found = shownTopWindowsNamed(m_display, {title});
        return found.empty() ? 0 : found.front();
    }
    // The screen pixel of a point of another window, given as shares of its width and height.
    void screenPointOf(Window w, float fx, float fy, int& rx, int& ry)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(m_display, w, &a);
        Window child = 0;
        XTranslateCoordinates(m_display, w, DefaultRootWindow(m_display), int(float(a.width) * fx),
                              int(float(a.height) * fy), &rx, &ry, &child);
    }
    // Moves the pointer onto a point of another window, given as shares of its size.
    void moveOnto(Window w, float fx, float fy)
    {
        int rx = 0, ry = 0;
        screenPointOf(w, fx, fy, rx, ry);
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
        XSync(m_display, False);
    }
    // The centre of a box's first button, on the screen: the first of the runs of the button face's
    // grey (the window system's box draws its buttons in a row, in their order, filled (105, 102,
    // 99) on (56, 54, 53)) in the middle of the rows that hold two or more of them. False without
    // such a row.
    bool boxFirstButton(Window box, int& rx, int& ry)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_display, box, &a) || a.width <= 0 || a.height <= 0)
            return false;
        XImage* image = XGetImage(m_display, box, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        auto face = [&](int x, int y) {
            const unsigned long p = XGetPixel(image, x, y);
            const int r = int((p & image->red_mask) >> 16), g = int((p & image->green_mask) >> 8), b = int(p & image->blue_mask);
            return std::abs(r - 105) <= 8 && std::abs(g - 102) <= 8 && std::abs(b - 99) <= 8;
        };
        std::vector<std::pair<int, int>> rows; // (row, centre of its first run)
        for (int y = 0; y < a.height; ++y) {
            int runs = 0, firstCentre = -1;
            for (int x = 0; x < a.width;) {
                int end = x;
                while (end < a.width && face(end, y))
                    ++end;
                if (end - x >= 30) {
                    if (runs++ == 0)
                        firstCentre = (x + end) / 2;
                }
                x = std::max(end, x + 1);
            }
            if (runs >= 2)
                rows.emplace_back(y, firstCentre);
        }
        XDestroyImage(image);
        if (rows.empty())
            return false;
        const auto& [y, x] = rows[rows.size() / 2];
        Window child = 0;
        XTranslateCoordinates(m_display, box, DefaultRootWindow(m_display), x, y, &rx, &ry, &child);
        return true;
    }
    // A click of the left button at a screen pixel, whatever window is there.
    void clickScreen(int rx, int ry)
    {
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, true, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, false, CurrentTime);
        XSync(m_display, False);
    }
    // The left button let go wherever the pointer is, without waiting for the game.
    void releaseAnywhere()
    {
        XTestFakeButtonEvent(m_display, 1, false, CurrentTime);
        XSync(m_display, False);
    }
    pid_t pid() const { return m_pid; }

    // Closes the window as the window manager would, and waits for the process to end; its
    // exit status, or -1 when it had to be killed.
    int closeAndWait(int seconds)
    {
        closeWindow("Halvoreen", m_pid);
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end && !gone())
            sleepMs(50);
        if (!gone()) {
            std::printf("The game did not end in %d s after its window was closed. %s\n", seconds,
                        gamestacks::gameStacks(m_pid).c_str());
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_ended = true;
            return -1;
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    pid_t m_pid;
    std::string m_logPath;
    int m_width = 0, m_height = 0;
    bool m_ended = false;
    int m_status = 0;
    bool m_unreadableTold = false;
    bool m_stacksTold = false;
    std::vector<Rgb> m_pixels;
};

// Design points of what the player presses, from the game's own screens.
const Design kLevelSelectGo{1700, 700};
// The level select's Menu button (objects/levels/levelSelectMenu).
const Design kLevelSelectMenu{190, 70};
// Over no button of the level select, nor of the screens after it.
const Design kOverNothing{1860, 300};
const Design kBuilderGo{1780, 70};
// The builder's left bar's Menu button (objects/templs/builder/shipBuilder: the bar at (120, 540),
// the button 58 left of it and 490 below), and its Clear button 58 right of it.
const Design kBuilderMenu{62, 1030};
const Design kBuilderClear{178, 1030};
// The clear box's "No" and "Yes" (objects/templs/ui/builderHud/leftBar: the box 840 right of the
// bar, its buttons 150 either side of it and 70 below).
const Design kClearNo{1110, 610};
const Design kClearYes{810, 610};
const Design kFastForward{1740, 70};
const Design kBattleStop{1400, 70};
const Design kVictoryGo{960, 700};
// The pea gun's slot in the builder's tray, and the spot of level 1-1's build screen where the gun,
// held where it was pressed, lands on the block beside the root (root + (102.5, -77.5)).
const Design kPeaGunSlot{65, 150};
const Design kBesideRoot{1013.75f, 887.5f};
// The ship's root on level 1-1's build screen (the gun's spot less its offset on the ship, at the
// builder's first zoom of a half).
const Design kOnRoot{kBesideRoot.x - 102.5f * 0.5f, kBesideRoot.y + 77.5f * 0.5f};
// What the game logs as a press takes a pea gun out of its tray.
const std::string kTookAGun = "[builder] took /save/playerShips/levelShip_alpha/ship.name";

class PlayedGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << kNoDisplay;
        char tmpl[] = "/tmp/hvPlayedXXXXXX";
        m_home = mkdtemp(tmpl);
        m_tree = makeDevTreeCopy(HV_SOURCE_DIR);
        m_cleanup.paths = {m_home, m_tree};
        // Screenshots of failed stages stay here.
        m_shots = std::filesystem::temp_directory_path() / "hvPlayedShots";
        std::filesystem::create_directories(m_shots);
        retries() = Retries{};
    }
    // The run's inputs made again, each with why; those the game got and did nothing with have
    // failed the test as they came.
    void TearDown() override
    {
        if (m_logCopy.joinable()) {
            // A game left running by a failed stage ends here, with the process that shows its box
            // (the window system's box runs in a child of the game), which holds the log's pipe too.
            if (waitpid(m_pipedGame, nullptr, WNOHANG) == 0) {
                for (pid_t child : gamestacks::childrenOf(m_pipedGame))
                    kill(child, SIGKILL);
                kill(m_pipedGame, SIGKILL);
                waitpid(m_pipedGame, nullptr, 0);
            }
            m_logCopyStop = true;
            m_logCopy.join();
        }
        const Retries& r = retries();
        std::printf("[played game] inputs made again: %zu, of them the game never got %zu and got without acting on %zu\n",
                    r.neverGot.size() + r.notActedOn.size(), r.neverGot.size(), r.notActedOn.size());
        for (const std::string& what : r.neverGot)
            std::printf("[played game]   never got: %s\n", what.c_str());
        for (const std::string& what : r.notActedOn)
            std::printf("[played game]   got, not acted on: %s\n", what.c_str());
        std::fflush(stdout);
    }
    std::unique_ptr<WindowPlayer> start(const std::string& logName)
    {
        const std::string logPath = m_home + "/" + logName;
        const pid_t pid = startGame(HV_GAME_BINARY, m_tree + "/install", m_home, logPath, HV_LSAN_SUPPRESSIONS);
        if (pid < 0)
            return nullptr;
        return std::make_unique<WindowPlayer>(pid, logPath);
    }
    // The game as a player runs it, showing the window system's boxes (no unattended answers),
    // with its log through a pipe that the test copies into the log file, so that a limit on the
    // size of the files the game writes leaves the log whole.
    std::unique_ptr<WindowPlayer> startShowingBoxes(const std::string& logName)
    {
        const std::string logPath = m_home + "/" + logName;
        int logPipe = -1;
        m_pipedGame = startGame(HV_GAME_BINARY, m_tree + "/install", m_home, logPath, HV_LSAN_SUPPRESSIONS,
                                {{"HALVOREEN_AUTO_RETRY", ""}}, &logPipe);
        if (m_pipedGame < 0)
            return nullptr;
        std::ofstream(logPath, std::ios::trunc);
        m_logCopyStop = false;
        m_logCopy = std::thread([this, logPipe, logPath] {
            std::ofstream out(logPath, std::ios::binary | std::ios::app);
            char buffer[4096];
            // Until the pipe closes, or, once the test has ended the game, nothing more comes.
            for (;;) {
                pollfd p{logPipe, POLLIN, 0};
                const int ready = poll(&p, 1, 100);
                if (ready < 0 && errno != EINTR)
                    break;
                if (ready <= 0) {
                    if (m_logCopyStop)
                        break;
                    continue;
                }
                const ssize_t n = read(logPipe, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                out.write(buffer, n);
                out.flush();
            }
            close(logPipe);
        });
        return std::make_unique<WindowPlayer>(m_pipedGame, logPath);
    }
    std::string shot(WindowPlayer& game, const std::string& stage)
    {
        game.screenshot();
        return game.keepScreenshot((m_shots / (stage + ".ppm")).string());
    }

    bool dragGunOntoShip(WindowPlayer& game);
    void expectShipFramedAfterZoom(WindowPlayer& game);
    void checkFullScreenSwitches(WindowPlayer& game);
    std::string configText() const { return readAll(m_home + "/halvoreen/save/config/config.xml"); }
    std::string setting(const std::string& key) const;
    void expectBattleOpensOnBothShips(WindowPlayer& game, size_t battleStart);
    void expectBattleFramed(WindowPlayer& game, const std::string& level, size_t battleStart);
    void expectBattleWheelZooms(WindowPlayer& game);
    void walkLevels(size_t first, size_t end);
    void expectLevelsBattleFramed(WindowPlayer& game, const std::string& level);
    void expectUnlockMessagesOfTheSecondLevel(WindowPlayer& game, size_t from);
    void checkClearKeepsTheShip(WindowPlayer& game);
    void checkClearSlidesTakeNothing(WindowPlayer& game);

    std::string m_home, m_tree;
    std::filesystem::path m_shots;
    RemoveOnExit m_cleanup;
    // The game started by startShowingBoxes and the thread that copies its log.
    pid_t m_pipedGame = -1;
    std::thread m_logCopy;
    std::atomic<bool> m_logCopyStop{false};
};

// Colour classes of the game's screens.
bool skyBlue(const Rgb& c) { return c.b > 150 && c.b > c.r + 40; }
bool titleOrange(const Rgb& c) { return c.r > 180 && c.g > 90 && c.g < 210 && c.b < 100; }
bool nightDark(const Rgb& c) { return c.r + c.g + c.b < 150; }
bool wheelBrown(const Rgb& c) { return c.r > 80 && c.r > c.g + 15 && c.g > c.b && c.b < 90; }
bool buttonGreen(const Rgb& c) { return c.g > 120 && c.g > c.r + 30 && c.g > c.b + 30; }
// The scenery's earth under the grass top of the ground.
bool groundEarth(const Rgb& c)
{
    return c.r >= 80 && c.r <= 135 && c.r - c.g >= 8 && c.r - c.g <= 24 && c.g - c.b >= 18 && c.g - c.b <= 36;
}
bool hudGrey(const Rgb& c) { return c.r > 120 && std::abs(c.r - c.g) < 15 && std::abs(c.g - c.b) < 15; }
bool panelNavy(const Rgb& c) { return c.r < 90 && c.b > c.r + 10 && c.b < 140; }
bool medalGold(const Rgb& c) { return c.r > 200 && c.g > 150 && c.b < 120; }
// The wood and the wheels of a ship, redder than the scenery's earth.
bool shipBrown(const Rgb& c)
{
    return c.r > 110 && c.r < 215 && c.r - c.g >= 25 && c.r - c.g <= 70 && c.g - c.b >= 20 && c.g - c.b <= 70;
}
// The unlock message's letters alone, told apart from the scenery's yellows and a hint box's cream.
bool unlockLetters(const Rgb& c) { return c.r > 245 && c.g > 222 && c.g < 245 && c.b > 135 && c.b < 170; }

// What the game logged from `from` on, its frame and draw statistics left out, for the note of an
// input made again: a press the game refused or put off says so there.
std::string loggedSince(const WindowPlayer& game, size_t from)
{
    std::istringstream lines(game.log().substr(std::min(from, game.logEnd())));
    std::string out;
    int kept = 0;
    for (std::string line; std::getline(lines, line) && kept < 8;)
        if (line.find("[fps] ") == std::string::npos && line.find("[render] polys") == std::string::npos)
            out += (kept++ ? " | " : "") + line;
    return out.empty() ? "nothing" : out;
}

// Whether the game has ended since the log's position `from`, or been told to by the system or
// through its window (which it logs): an input then is neither judged nor made again, and the
// test fails saying how the game ended.
bool gameEnded(WindowPlayer& game, size_t from, const std::string& what)
{
    const std::string log = game.log();
    const size_t told = log.rfind("[window] ");
    if (!game.gone() && (told == std::string::npos || told < from))
        return false;
    ADD_FAILURE() << what << ": the game ended (" << game.ending() << ")"
                  << (told == std::string::npos ? std::string() : ", as it logged: " + log.substr(told, log.find('\n', told) - told));
    return true;
}
// An input the game's log shows it never got, made again; false when the game has ended instead.
bool noteNeverGot(WindowPlayer& game, size_t from, const std::string& what)
{
    if (gameEnded(game, from, what))
        return false;
    retries().neverGot.push_back(what);
    std::printf("[played game] made again, the game never got it: %s\n", what.c_str());
    std::fflush(stdout);
    return true;
}
// An input the game got and did nothing with: a failure, made again so that the run goes on and
// shows whether a second one is taken; false when the game has ended instead.
bool noteNotActedOn(WindowPlayer& game, size_t from, const std::string& what)
{
    if (gameEnded(game, from, what))
        return false;
    retries().notActedOn.push_back(what);
    ADD_FAILURE() << "the game got an input and did not act on it: " << what;
    std::printf("[played game] made again, the game got it and did not act on it: %s\n", what.c_str());
    std::fflush(stdout);
    return true;
}

// Presses a key until done() holds, each press given 100 frames of the game's own: made again
// (up to three presses) only when the game never got it; whether it came to hold.
bool pressUntil(WindowPlayer& game, KeySym key, const std::function<bool()>& done, const std::string& what)
{
    const size_t from = game.logEnd();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const WindowPlayer::Received r = game.key(key);
        if (!r.got) {
            if (!noteNeverGot(game, from, what + ": " + r.why))
                return false;
            continue;
        }
        if (game.waitProgress(done, r.at))
            return true;
        if (!noteNotActedOn(game, r.at,
                            what + ": not shown 100 frames after the game got the key " + XKeysymToString(key) +
                                "; the game logged " + loggedSince(game, r.at)))
            return false;
    }
    return false;
}
// One step of the mouse wheel, which the camera logs as the player's zoom within 100 frames;
// whether it was taken.
bool wheelUntilZoomed(WindowPlayer& game, bool in)
{
    const size_t from = game.logEnd();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const WindowPlayer::Received r = game.wheel(in);
        if (!r.got) {
            if (!noteNeverGot(game, from, "the wheel step: " + r.why))
                return false;
            continue;
        }
        if (game.waitLogProgress("[camera] user zoom", r.at) != std::string::npos)
            return true;
        if (!noteNotActedOn(game, r.at,
                            "the wheel step: no zoom logged 100 frames after the game got it; the game logged " +
                                loggedSince(game, r.at)))
            return false;
    }
    return false;
}

bool returnOnScreen(WindowPlayer& game, const std::string& screen, size_t screenAt, size_t from,
                    const std::function<bool()>& done);

// Six wheel steps from the builder's first view (zoom 0.5 to the builder's limit 1, where a
// starting ship's 370 units span 370 of the screen's 1920), each taken by the game: the player's ship then spans
// at least a sixth of the screen, whole and right of the left bar.
void PlayedGameTest::expectShipFramedAfterZoom(WindowPlayer& game)
{
    game.moveTo(Design{1100, 500});
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(wheelUntilZoomed(game, true)) << "wheel step " << i + 1 << " in the builder";
    // The zoom shows within a few frames of the last step.
    std::string failure;
    game.waitProgress(
        [&] {
            game.screenshot();
            // Right of the left bar (19 % of the width), whose tray icons have the same browns.
            std::vector<WindowPlayer::Span> found = game.spans(Design{365, 0}, Design{1920, 1080}, shipBrown, 150);
            WindowPlayer::Span ship;
            for (const WindowPlayer::Span& s : found)
                if (s.x1 - s.x0 > ship.x1 - ship.x0)
                    ship = s;
            failure.clear();
            if (ship.x1 - ship.x0 < 1920.0f / 6)
                failure = "the ship spans " + std::to_string(ship.x1 - ship.x0) + " of 1920";
            else if (ship.x0 < 375 || ship.x1 > 1915 || ship.y0 < 5 || ship.y1 > 1075)
                failure = "the ship (" + std::to_string(ship.x0) + ", " + std::to_string(ship.y0) + ")-(" +
                          std::to_string(ship.x1) + ", " + std::to_string(ship.y1) + ") leaves the screen";
            return failure.empty();
        },
        game.logEnd());
    if (!failure.empty())
        ADD_FAILURE() << "zoomed builder: " << failure << "; screenshot " << shot(game, "4b_zoomedBuild");
}

// The battle's opening: two ships, apart, each with its wood and wheels in view, within its first
// 100 frames (from `battleStart` in the log).
void PlayedGameTest::expectBattleOpensOnBothShips(WindowPlayer& game, size_t battleStart)
{
    int ships = 0;
    game.waitProgress(
        [&] {
            game.screenshot();
            ships = 0;
            for (const WindowPlayer::Span& s : game.spans(Design{0, 0}, Design{1920, 1080}, shipBrown, 120))
                ships += s.pixels >= 30 ? 1 : 0;
            return ships >= 2;
        },
        battleStart);
    EXPECT_GE(ships, 2) << "the battle's opening shows " << ships << " ship(s); screenshot " << shot(game, "5a_battleStart");
}

// The second level's unlock messages ("New piece unlocked: Brass", ...), each logged by the game as
// it shows it ("[unlocks] 1 of 3: ..." after `from`): each drawn with as many words as its text,
// each word of its letters' colour apart from the next by more than a letter's gap; one press of
// Return, once the game logs that the message waits for it, brings the next (the builder after the last, and no word of them left on it).
void PlayedGameTest::expectUnlockMessagesOfTheSecondLevel(WindowPlayer& game, size_t from)
{
    // The k-th message's line: its count of messages and its text; 0 without it.
    auto logged = [&](int k, std::string& text) {
        const std::string log = game.log();
        const size_t at = log.find("[unlocks] " + std::to_string(k) + " of ", from);
        int count = 0, used = 0;
        if (at == std::string::npos || std::sscanf(log.c_str() + at, "[unlocks] %*d of %d: %n", &count, &used) != 1 || !used)
            return 0;
        text = log.substr(at + size_t(used), log.find('\n', at) - at - size_t(used));
        return count;
    };
    auto wordsShown = [&] {
        game.screenshot();
        return game.spans(Design{0, 370}, Design{1920, 470}, unlockLetters, 32).size();
    };
    std::string text;
    const int count = logged(1, text);
    ASSERT_GE(count, 1) << "no unlock message logged:\n" << game.log().substr(from);
    for (int k = 1; k <= count; ++k) {
        ASSERT_EQ(logged(k, text), count) << "unlock message " << k << " not logged";
        std::istringstream split(text);
        const size_t words = size_t(std::distance(std::istream_iterator<std::string>(split), std::istream_iterator<std::string>()));
        size_t shown = 0;
        game.waitProgress([&] { return (shown = wordsShown()) == words; }, game.logEnd());
        EXPECT_EQ(shown, words) << "unlock message " << k << " (\"" << text << "\") shows " << shown
                                << " words; screenshot " << shot(game, "9_unlock" + std::to_string(k));
        const size_t shownAt = game.log().find("[unlocks] " + std::to_string(k) + " of ", from);
        // A message stands a least time before a press takes it away; the game says when.
        const std::string waits = "[unlocks] " + std::to_string(k) + " of " + std::to_string(count) + " waits for a press";
        ASSERT_TRUE(game.waitProgress([&] { return game.log().find(waits, shownAt) != std::string::npos; }, game.logEnd()))
            << "unlock message " << k << " never waits for a press; the game logged " << loggedSince(game, shownAt);
        const bool next = returnOnScreen(game, "unlock message " + std::to_string(k) + " (\"" + text + "\")", shownAt, from, [&] {
            std::string later;
            return k < count ? logged(k + 1, later) != 0 : game.log().find("[director] state build", shownAt) != std::string::npos;
        });
        ASSERT_TRUE(next) << "Return did not pass unlock message " << k;
    }
    size_t shown = 0;
    EXPECT_TRUE(game.waitProgress([&] { return (shown = wordsShown()) == 0; }, game.logEnd()))
        << "the builder shows " << shown << " words of an unlock message; screenshot " << shot(game, "9_unlockGone");
}

// The first folder of that name below root, or "".
std::string findFolder(const std::string& root, const std::string& name)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_directory() && e.path().filename() == name)
            return e.path().string();
    return {};
}

// How often the text occurs in the files below a folder; -1 without the folder.
int countIn(const std::string& folder, const std::string& text)
{
    int n = 0;
    if (folder.empty() || !std::filesystem::exists(folder))
        return -1;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        const std::string body = readAll(e.path().string());
        for (size_t at = body.find(text); at != std::string::npos; at = body.find(text, at + 1))
            ++n;
    }
    return n;
}

// ---- What a screen shows: an open menu whole, a text inside its box, panels apart ----

// A rectangle of the design area.
struct Area {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    Design centre() const { return Design{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
    Area shrunk(float by) const { return Area{x0 + by, y0 + by, x1 - by, y1 - by}; }
    bool overlaps(const Area& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    // Whether it keeps `margin` design units inside the window's design area.
    bool inside(float margin) const { return x0 >= margin && y0 >= margin && x1 <= 1920 - margin && y1 <= 1080 - margin; }
    std::string text() const
    {
        return "(" + std::to_string(int(x0)) + ", " + std::to_string(int(y0)) + ")-(" + std::to_string(int(x1)) +
               ", " + std::to_string(int(y1)) + ")";
    }
};
const Area kWholeScreen{0, 0, 1920, 1080};

using Colour = bool (*)(const Rgb&);

// Where the last screenshot shows a colour within an area: the span of the window rows and of the
// window columns that hold at least `least` pixels of it, so that stray pixels of that colour
// (edges, small art) do not widen it. Empty when no row has as many.
Area areaOf(const WindowPlayer& game, Colour colour, const Area& within, int least)
{
    int wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
    game.toWindow(Design{within.x0, within.y0}, wx0, wy0);
    game.toWindow(Design{within.x1, within.y1}, wx1, wy1);
    wx0 = std::clamp(wx0, 0, game.width());
    wx1 = std::clamp(wx1, 0, game.width());
    wy0 = std::clamp(wy0, 0, game.height());
    wy1 = std::clamp(wy1, 0, game.height());
    std::vector<int> rows(size_t(std::max(wy1 - wy0, 0)), 0), cols(size_t(std::max(wx1 - wx0, 0)), 0);
    for (int y = wy0; y < wy1; ++y)
        for (int x = wx0; x < wx1; ++x)
            if (colour(game.pixel(x, y))) {
                ++rows[size_t(y - wy0)];
                ++cols[size_t(x - wx0)];
            }
    auto span = [least](const std::vector<int>& counts, int& first, int& last) {
        first = -1;
        last = -1;
        for (int i = 0; i < int(counts.size()); ++i)
            if (counts[size_t(i)] >= least) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return first >= 0;
    };
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    if (!span(rows, r0, r1) || !span(cols, c0, c1))
        return Area{};
    const Design a = game.toDesign(wx0 + c0, wy0 + r0), b = game.toDesign(wx0 + c1 + 1, wy0 + r1 + 1);
    return Area{a.x, a.y, b.x, b.y};
}
float shareIn(const WindowPlayer& game, const Area& a, Colour colour)
{
    return game.share(Design{a.x0, a.y0}, Design{a.x1, a.y1}, colour);
}
// The share of an area's pixels that differ between an earlier screenshot of the same size and the
// last one.
float changedShare(const std::vector<Rgb>& before, const WindowPlayer& game, const Area& a)
{
    if (before.size() != game.pixels().size())
        return 1.0f;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    game.windowRect(Design{a.x0, a.y0}, Design{a.x1, a.y1}, x0, y0, x1, y1);
    int n = 0, changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb& p = before[size_t(y) * size_t(game.width()) + size_t(x)];
            const Rgb& q = game.pixel(x, y);
            ++n;
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 40 ? 1 : 0;
        }
    return n ? float(changed) / float(n) : 0.0f;
}

// Judges a stage on the settled screen: screenshots until the check finds nothing wrong on every
// one from a first good one until the game has drawn frames since (its next statistics line), so
// that a screen showing a fault most of the time does not pass on one lucky screenshot; given
// `seconds` of the game's frames at its full rate, however slow they come. A failure names what
// the first and the last screenshot showed and keeps both.
void expectLayout(WindowPlayer& game, const std::filesystem::path& shots, const std::string& stage, int seconds,
                  const std::function<std::string(const WindowPlayer&)>& check)
{
    std::string first, wrong;
    // The log's end before the first of the good screenshots in a row.
    size_t goodSince = std::string::npos;
    const bool settled = game.waitProgress(
        [&] {
            const size_t before = game.logEnd();
            const bool framesSince = goodSince != std::string::npos && game.log().find("[fps] ", goodSince) != std::string::npos;
            game.screenshot();
            wrong = check(game);
            if (!wrong.empty()) {
                goodSince = std::string::npos;
                if (first.empty())
                    first = wrong + "screenshot " + game.keepScreenshot((shots / (stage + "_first.ppm")).string());
                return false;
            }
            if (goodSince == std::string::npos)
                goodSince = before;
            return framesSince;
        },
        game.logEnd(), seconds * 60);
    if (!settled)
        ADD_FAILURE() << stage << ", at first: " << first << "\nat last: " << wrong << "screenshot "
                      << game.keepScreenshot((shots / (stage + ".ppm")).string());
}

// Colour classes of the menus and boxes (their art's faces as drawn over the screens).
bool optionsFace(const Rgb& c) { return std::abs(c.r - 60) <= 6 && std::abs(c.g - 70) <= 6 && std::abs(c.b - 92) <= 6; }
bool checkBoxFace(const Rgb& c) { return c.r > 200 && c.r < 230 && std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8; }
// A check box's face with or without its green tick over it.
bool checkBoxFaceOrTick(const Rgb& c) { return checkBoxFace(c) || buttonGreen(c); }
bool buttonFace(const Rgb& c) { return c.r > 135 && c.r < 165 && std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8; }
bool closeRed(const Rgb& c) { return c.r > 160 && c.g < 80 && c.b < 70; }
bool hintCream(const Rgb& c) { return std::abs(c.r - 244) <= 8 && std::abs(c.g - 234) <= 8 && std::abs(c.b - 188) <= 10; }
bool talkParchment(const Rgb& c) { return std::abs(c.r - 215) <= 10 && std::abs(c.g - 198) <= 10 && std::abs(c.b - 158) <= 10; }
bool victoryFace(const Rgb& c) { return std::abs(c.r - 43) <= 6 && std::abs(c.g - 51) <= 6 && std::abs(c.b - 69) <= 6; }
bool inkDark(const Rgb& c) { return c.r + c.g + c.b < 200 && c.b < 110; }
bool textLight(const Rgb& c) { return c.r > 200 && c.g > 170; }
bool textWhite(const Rgb& c) { return c.r > 245 && c.g > 245 && c.b > 245; }
bool backdropDark(const Rgb& c) { return c.r + c.g + c.b < 90; }
bool goGreenOrLit(const Rgb& c) { return buttonGreen(c) || (c.r > 200 && c.g > 160 && c.b < 110); }

// The options menu's widgets where its art places them about the panel's centre, with the colour of
// each one's face (assets/swfSrc/ui/options.swfd, in twips).
struct Widget {
    std::string name;
    Design at;
    Colour colour;
};
std::vector<Widget> optionsWidgets(bool inLevel)
{
    std::vector<Widget> out;
    std::istringstream art(readAll(std::string(HV_SOURCE_DIR) + "/assets/swfSrc/ui/options.swfd"));
    for (std::string line; std::getline(art, line);) {
        std::istringstream words(line);
        std::string place, at, nameWord, name;
        int depth = 0, id = 0;
        float x = 0, y = 0;
        if (!(words >> place >> depth >> id >> at >> x >> y >> nameWord >> name) || place != "place" || nameWord != "name")
            continue;
        // Outside a level the menu offers no exit.
        if (name == "buttonExitLevel" && !inLevel)
            continue;
        out.push_back(Widget{name, Design{x / 20, y / 20}, id == 101 ? checkBoxFaceOrTick : id == 102 ? closeRed : buttonFace});
    }
    return out;
}

// Where the options menu, open over the middle of the screen, shows one of its widgets.
Design optionsWidget(const std::string& name)
{
    for (const Widget& w : optionsWidgets(true))
        if (w.name == name)
            return Design{960 + w.at.x, 540 + w.at.y};
    ADD_FAILURE() << "the options menu's art has no " << name;
    return Design{960, 540};
}

// An open options menu: its panel whole inside the window and centred, each of its widgets shown
// where the art puts it.
std::string optionsMenuWhole(const WindowPlayer& game, bool inLevel)
{
    const Area panel = areaOf(game, optionsFace, kWholeScreen, 40);
    if (panel.empty())
        return "no options panel\n";
    std::string wrong;
    if (!panel.inside(8))
        wrong += "the panel " + panel.text() + " is cut by the window's edge\n";
    if (std::abs(panel.width() - 740) > 60 || std::abs(panel.height() - 740) > 60)
        wrong += "the panel " + panel.text() + " is not the menu's 740 x 740\n";
    if (std::abs(panel.centre().x - 960) > 30 || std::abs(panel.centre().y - 540) > 30)
        wrong += "the panel " + panel.text() + " is not centred\n";
    const std::vector<Widget> widgets = optionsWidgets(inLevel);
    if (widgets.size() < (inLevel ? 7u : 6u))
        wrong += "the menu's art names " + std::to_string(widgets.size()) + " widgets\n";
    for (const Widget& w : widgets) {
        // A button is judged by its face's left end, beside its word.
        const float x = 960 + w.at.x - (w.colour == buttonFace ? 135 : 0), y = 540 + w.at.y;
        const Area spot{x - 12, y - 12, x + 12, y + 12};
        if (!spot.inside(0) || shareIn(game, spot, w.colour) < 0.6f)
            wrong += w.name + " is not shown at " + spot.text() + "\n";
    }
    return wrong;
}

// The credits: a dark backdrop over the screen, and the text in short lines at the left, none of
// it on the right half; what is wrong, and how many lines of text (bands of window rows with
// several light pixels) the left part shows.
std::string creditsReadable(const WindowPlayer& game, int& lines)
{
    std::string wrong;
    const Area right{1200, 40, 1900, 1040};
    if (shareIn(game, right, backdropDark) < 0.97f)
        wrong += "no dark backdrop: " + std::to_string(shareIn(game, right, backdropDark)) + " of the right half dark\n";
    if (shareIn(game, right, textLight) > 0.001f)
        wrong += "text runs into the right half\n";
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    game.toWindow(Design{40, 0}, x0, y0);
    game.toWindow(Design{1150, 1080}, x1, y1);
    int gap = 99;
    lines = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, game.height()); ++y) {
        int n = 0;
        for (int x = std::max(x0, 0); x < std::min(x1, game.width()); ++x)
            n += textLight(game.pixel(x, y)) ? 1 : 0;
        if (n >= 6) {
            lines += gap >= 4 ? 1 : 0;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return wrong;
}

// The credits judged on every screenshot while their text rises into view, until one shows three
// lines of it: each screenshot must show the backdrop and no text on the right half, so that a
// fault on screen while the credits scroll (a run-on line across the screen) fails the stage.
void expectCreditsReadable(WindowPlayer& game, const std::filesystem::path& shots)
{
    std::string wrong;
    int lines = 0, screenshots = 0;
    // The text rises 85 units a second of game time from just below the screen: its third line
    // shows within a few seconds of it, long before the credits close (36 s).
    game.waitProgress(
        [&] {
            if (!game.screenshot())
                return false;
            ++screenshots;
            wrong = creditsReadable(game, lines);
            return !wrong.empty() || lines >= 3;
        },
        game.logEnd(), 1200);
    if (!wrong.empty())
        ADD_FAILURE() << "credits, screenshot " << screenshots << ": " << wrong << "screenshot "
                      << game.keepScreenshot((shots / "3_credits.ppm").string());
    else if (lines < 3)
        ADD_FAILURE() << "credits: " << lines << " lines of text shown after " << screenshots << " screenshots; screenshot "
                      << game.keepScreenshot((shots / "3_credits.ppm").string());
}

// The tutorial's hint box on the last screenshot (its cream face, without the pointer's tail), or
// an empty area: the rows of the face first, then its columns over those rows alone, which the
// tail below the face would widen.
Area hintBox(const WindowPlayer& game)
{
    const Area rows = areaOf(game, hintCream, Area{240, 0, 1920, 1080}, 60);
    return rows.empty() ? rows : areaOf(game, hintCream, Area{240, rows.y0, 1920, rows.y1}, 60);
}

// A tutorial hint right of the builder's left bar: a box, with its text inside it, the box's margin
// clear of the text.
std::string hintHoldsItsText(const WindowPlayer& game)
{
    const Area box = hintBox(game);
    if (box.empty() || box.width() < 300 || box.height() < 80)
        return "no hint box (" + box.text() + ")\n";
    std::string wrong;
    if (!box.inside(4))
        wrong += "the hint box " + box.text() + " is cut by the window's edge\n";
    if (shareIn(game, box.shrunk(12), inkDark) < 0.015f)
        wrong += "no text in the hint box " + box.text() + "\n";
    const Area bands[] = {{box.x0 + 2, box.y0 + 2, box.x1 - 2, box.y0 + 9}, {box.x0 + 2, box.y1 - 9, box.x1 - 2, box.y1 - 2},
                          {box.x0 + 2, box.y0 + 2, box.x0 + 9, box.y1 - 2}, {box.x1 - 9, box.y0 + 2, box.x1 - 2, box.y1 - 2}};
    for (const Area& band : bands)
        if (shareIn(game, band, inkDark) > 0.002f)
            wrong += "text crosses the hint box's edge at " + band.text() + "\n";
    return wrong;
}

// The victory panel and the closing dialogue's talking box, both shown: apart, whole, the panel's
// medal and go button and the box's text all in sight.
std::string victoryAndDialogueApart(const WindowPlayer& game)
{
    const Area panel = areaOf(game, victoryFace, kWholeScreen, 60);
    const Area talk = areaOf(game, talkParchment, kWholeScreen, 60);
    if (panel.empty() || talk.empty())
        return "victory panel " + panel.text() + ", talking box " + talk.text() + "\n";
    std::string wrong;
    if (panel.overlaps(talk.shrunk(-4)))
        wrong += "the victory panel " + panel.text() + " and the talking box " + talk.text() + " are shown over each other\n";
    if (!panel.inside(0) || !talk.inside(0))
        wrong += "cut by the window's edge: panel " + panel.text() + ", box " + talk.text() + "\n";
    const Design c = panel.centre();
    if (shareIn(game, Area{c.x - 40, c.y + 20, c.x + 40, c.y + 100}, medalGold) < 0.3f)
        wrong += "the level's medal is not in sight\n";
    if (shareIn(game, Area{c.x - 100, c.y + 215, c.x + 100, c.y + 255}, goGreenOrLit) < 0.5f)
        wrong += "the go button is not in sight\n";
    if (shareIn(game, talk.shrunk(12), inkDark) < 0.01f)
        wrong += "no text in the talking box " + talk.text() + "\n";
    return wrong;
}

// An unlock message: whole inside the window and across its middle.
std::string unlockMessageWhole(const WindowPlayer& game)
{
    const Area text = areaOf(game, unlockLetters, kWholeScreen, 3);
    if (text.empty() || text.width() < 200)
        return "no unlock message (" + text.text() + ")\n";
    std::string wrong;
    if (!text.inside(16))
        wrong += "the message " + text.text() + " is cut by the window's edge\n";
    if (std::abs(text.centre().x - 960) > 40)
        wrong += "the message " + text.text() + " is not centred\n";
    return wrong;
}

// The builder's info panel, shown while the pointer rests on a tray piece: its text (dark brown)
// clear of the icon in the row below it (a yellow star on a dark disc for a gun), which the words
// beside it explain.
bool infoFace(const Rgb& c) { return std::abs(c.r - 195) <= 6 && std::abs(c.g - 181) <= 6 && std::abs(c.b - 146) <= 6; }
bool infoInk(const Rgb& c) { return c.r + c.g + c.b < 150 && c.r >= c.b + 15; }
bool starYellow(const Rgb& c) { return c.r > 235 && c.g > 190 && c.g < 235 && c.b < 80; }
std::string infoTextClearOfItsIcon(const WindowPlayer& game)
{
    const Area panel = areaOf(game, infoFace, kWholeScreen, 60);
    if (panel.empty())
        return "no info panel\n";
    const Area text = areaOf(game, infoInk, panel, 2);
    const Area star = areaOf(game, starYellow, panel, 2);
    if (text.empty() || star.empty())
        return "the info panel " + panel.text() + " shows text " + text.text() + " and icon " + star.text() + "\n";
    // Words may stand beside the icon (they explain it); none may run under it: the icon's disc
    // (its glyph grown to the disc's rim) holds no ink.
    const Area disc = star.shrunk(-6);
    return shareIn(game, disc, infoInk) > 0.005f ? "the info panel's icon " + disc.text() + " has text drawn over it\n"
                                                 : std::string();
}

// The fast-forward button's word inside its button's face (grey, or lit under the pointer), clear
// of its frame.
bool hudFaceOrLit(const Rgb& c) { return hudGrey(c) || (c.r > 200 && c.g > 170 && c.b < 100); }
std::string fastForwardWordInItsButton(const WindowPlayer& game)
{
    const Area around{1560, 20, 1920, 120};
    const Area face = areaOf(game, hudFaceOrLit, around, 20);
    const Area word = areaOf(game, textWhite, around, 1);
    if (face.empty() || word.empty())
        return "no fast-forward button with its word (" + face.text() + ", " + word.text() + ")\n";
    return word.x0 < face.x0 + 8 || word.x1 > face.x1 - 8
               ? "the fast-forward word " + word.text() + " runs into its button's frame " + face.text() + "\n"
               : std::string();
}

// The battle's controls along the top of the screen (stop and fast-forward), whole in the window;
// the pointer, left where the builder's go button was, may light the fast-forward button.
std::string battleControlsWhole(const WindowPlayer& game)
{
    const Area controls = areaOf(game, hudFaceOrLit, Area{1000, 0, 1920, 200}, 20);
    if (controls.empty() || controls.width() < 500)
        return "the battle's two buttons are not shown (" + controls.text() + ")\n";
    if (!controls.inside(4))
        return "the battle's buttons " + controls.text() + " are cut by the window's edge\n";
    return fastForwardWordInItsButton(game);
}

// The level select's bottom bubble (the wheel's centre and radius, objects/levels/levelSelectMenu)
// with the level's number beside it, not drawn over it.
std::string bubbleClearOfItsNumber(const WindowPlayer& game)
{
    const Area bubble{932, 612, 988, 668};
    return shareIn(game, bubble, textWhite) > 0.01f ? "the level's number is drawn over its bubble\n" : std::string();
}

// The first level's number once the wheel has turned it a step (45 degrees) round from the bottom:
// on its bubble's outer side (the bubble at (769, 561), the number below left of it) and upright,
// wider than high, as a number turned with the wheel is not.
std::string turnedNumberUpright(const WindowPlayer& game)
{
    const Area number = areaOf(game, textWhite, Area{650, 580, 790, 660}, 1);
    if (number.empty())
        return "no number beside the first level's bubble\n";
    return number.width() < 1.4f * number.height() ? "the first level's number " + number.text() + " stands at a slant\n"
                                                   : std::string();
}

// The gold halo round the first level's bubble (at (769, 561) once the wheel has turned a step),
// seen on its left, where neither its medal nor its number is: shown exactly while the pointer is
// over the bubble.
std::function<std::string(const WindowPlayer&)> firstBubbleHalo(bool hovered)
{
    return [hovered](const WindowPlayer& game) {
        const float share = shareIn(game, Area{706, 550, 716, 572}, medalGold);
        if (hovered && share < 0.5f)
            return std::string("no halo round the bubble under the pointer\n");
        if (!hovered && share > 0.05f)
            return std::string("a halo round a bubble the pointer is not over\n");
        return std::string();
    };
}

// The step button for the previous level (round, at (64, 915), at the screen's left edge beside the
// papers), its face shown left of its arrow.
std::string previousLevelButtonShown(const WindowPlayer& game)
{
    return shareIn(game, Area{30, 907, 42, 923}, buttonGreen) < 0.6f ? "the previous-level button is hidden\n" : std::string();
}

// The builder's "Structure" tab word inside its tab's face (the tab: 116 x 50 about (62, 40)).
std::string tabWordInItsTab(const WindowPlayer& game)
{
    const Area word = areaOf(game, textWhite, Area{0, 15, 124, 65}, 1);
    if (word.empty())
        return "no word on the structure tab\n";
    return word.x0 < 8 || word.x1 > 116 ? "the structure tab's word " + word.text() + " runs past its tab\n" : std::string();
}

// A file of the save: the game writes each file whole under a hidden name beside it and then puts
// it in place, so a hidden file is a write under way.
bool isSavedFile(const std::filesystem::directory_entry& e)
{
    return e.is_regular_file() && e.path().filename().string().front() != '.';
}

// The pea guns of a saved ship: where each sits on the ship (its saved offset) and whether a weld
// lists it.
struct SavedGun {
    std::string name;
    float x = 0, y = 0;
    bool welded = false;
};
std::vector<SavedGun> savedGuns(const std::string& folder)
{
    std::vector<SavedGun> out;
    if (folder.empty() || !std::filesystem::exists(folder))
        return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!isSavedFile(e))
            continue;
        const std::string body = readAll(e.path().string());
        for (size_t at = body.find("<go "); at != std::string::npos; at = body.find("<go ", at + 1)) {
            const size_t tagEnd = body.find('>', at);
            const std::string tag = body.substr(at, tagEnd - at);
            const size_t nameAt = tag.find("name=\"");
            if (tag.find("peaGun") == std::string::npos || nameAt == std::string::npos)
                continue;
            SavedGun gun;
            gun.name = tag.substr(nameAt + 6, tag.find('"', nameAt + 6) - (nameAt + 6));
            // Its offset is the first translation inside it.
            const size_t translate = body.find("<translate>", tagEnd);
            if (translate != std::string::npos && translate < body.find("</go>", tagEnd))
                std::sscanf(body.c_str() + translate + 11, "%f , %f", &gun.x, &gun.y);
            gun.welded = body.find("parent." + gun.name + "<") != std::string::npos;
            out.push_back(gun);
        }
    }
    return out;
}

// The pea gun dragged from the tray onto the block beside the root, each step proven before the
// next: the pointer rests on the tray's gun until the game shows its info panel, the press (where
// the game logs it) takes a gun out of the tray (which the game logs), the pointer rests
// where it stopped for a hundred of the game's frames, in which the game moves the held gun under
// it, and the release there drops and welds the gun to the ship (which the save shows once the
// game has logged it saved). A drag the game never got where it was aimed is made again, up to
// three times; whether the gun is on the ship.
bool PlayedGameTest::dragGunOntoShip(WindowPlayer& game)
{
    const std::string saved = findFolder(m_home + "/halvoreen/save", "levelShip_alpha");
    const size_t gunsBefore = savedGuns(saved).size();
    // Where the gun lands on the ship, beside the root.
    const Design onShip{102.5f, -77.5f};
    auto onShipAsAimed = [&](std::string& why) {
        for (const SavedGun& g : savedGuns(saved))
            if (std::abs(g.x - onShip.x) <= 12 && std::abs(g.y - onShip.y) <= 12) {
                if (g.welded)
                    return true;
                why = "the gun " + g.name + " is not welded";
            }
        if (why.empty()) {
            why = std::to_string(savedGuns(saved).size() - gunsBefore) + " new guns, none at (" +
                  std::to_string(onShip.x) + ", " + std::to_string(onShip.y) + ") on the ship:";
            for (const SavedGun& g : savedGuns(saved))
                why += " " + g.name + " at (" + std::to_string(g.x) + ", " + std::to_string(g.y) + ")";
        }
        return false;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        game.moveTo(kPeaGunSlot);
        const size_t moved = game.logEnd();
        if (!game.waitProgress(
                [&] {
                    game.screenshot();
                    return !areaOf(game, infoFace, kWholeScreen, 60).empty();
                },
                moved)) {
            const bool goOn = !game.pointerAt(kPeaGunSlot)
                                  ? noteNeverGot(game, moved, "the tray's gun: the pointer was moved off it")
                                  : noteNotActedOn(game, moved, "the tray's gun shows no info panel 100 frames after the pointer came onto it");
            if (!goOn)
                return false;
            continue;
        }
        // The spot the gun goes to, before it comes (the gun, small at the builder's first zoom,
        // changes a tenth of it).
        const Area spot{kBesideRoot.x - 20, kBesideRoot.y - 20, kBesideRoot.x + 20, kBesideRoot.y + 20};
        game.screenshot();
        const std::vector<Rgb> before = game.pixels();
        const WindowPlayer::Received pressed = game.pressButton(1, kPeaGunSlot);
        if (!pressed.got || !pressed.whereAimed) {
            game.releaseButton(1);
            if (!noteNeverGot(game, moved, "the press on the tray's gun: " + pressed.why))
                return false;
            continue;
        }
        if (game.waitLogProgress(kTookAGun, pressed.at) == std::string::npos) {
            game.releaseButton(1);
            if (!noteNotActedOn(game, pressed.at,
                                "the press on the tray's gun took no gun out of it in 100 of the game's frames; the game logged " +
                                    loggedSince(game, pressed.at)))
                return false;
            continue;
        }
        game.dragTo(kPeaGunSlot, kBesideRoot, 20);
        game.waitProgress([] { return false; }, game.logEnd());
        game.screenshot();
        if (changedShare(before, game, spot) <= 0.05f)
            std::printf("[played game] the held gun is not seen at its spot; dropped all the same\n");
        const size_t at = game.logEnd();
        const Design dropped = game.releaseButton(1);
        if (!game.near(dropped, kBesideRoot)) {
            if (!noteNeverGot(game, at,
                              dropped.x < 0 ? std::string("the drop: no release logged in 100 of the game's frames")
                                            : "the drop: the release logged at (" + std::to_string(int(dropped.x)) + ", " +
                                                  std::to_string(int(dropped.y)) + "): the pointer was moved off"))
                return false;
            continue;
        }
        // Read once the game has said the ship is saved since the drop, so that the ship read is
        // the one it saved.
        std::string why;
        auto shipSaved = [&] { return game.log().find("[ship] saved /save/playerShips/levelShip_alpha/", at) != std::string::npos; };
        if (game.waitProgress([&] { return shipSaved() && onShipAsAimed(why); }, at))
            return true;
        if (!shipSaved())
            why = "the game logged no save of the ship";
        if (!noteNotActedOn(game, at, "the drop at the gun's spot did not weld it there: " + why + "; the game logged " + loggedSince(game, at)))
            return false;
    }
    return false;
}

// The last screen of a level's opening or closing that the game logged from `from` on, of those
// a press of Return moves on from: a dialogue line ("[director] text will = ...") or an unlock
// message ("[unlocks] k of n: ..."). It is ready for the press once the game logs that it waits for
// one ("... waits for a press" after it): before that a press only hurries its text, or is let go
// as too soon to have read it.
struct DialogueScreen {
    size_t at = std::string::npos;
    std::string line;
    bool ready = false;
};
DialogueScreen lastDialogueScreen(const std::string& log, size_t from)
{
    const auto shows = [](std::string_view line) {
        if (line.starts_with("[director] text will = "))
            return true;
        // "[unlocks] k of n: text", not the lines that tell what became of that message.
        int k = 0, n = 0;
        char colon = 0;
        return line.starts_with("[unlocks] ") && std::sscanf(line.data() + 10, "%d of %d%c", &k, &n, &colon) == 3 &&
               colon == ':';
    };
    DialogueScreen s;
    for (size_t at = from; at < log.size();) {
        const size_t end = std::min(log.find('\n', at), log.size());
        if (shows(std::string_view(log).substr(at, end - at)))
            s.at = at;
        at = end + 1;
    }
    if (s.at == std::string::npos)
        return s;
    s.line = log.substr(s.at, log.find('\n', s.at) - s.at);
    s.ready = log.find(" waits for a press\n", s.at) != std::string::npos;
    return s;
}

// One press of Return on a screen the game logged at `screenAt`, noted in the test's output:
// the game logs the screen gone (the next screen, or done()) within 100 of its frames. Made again
// only when the game never got it; whether the screen went.
bool returnOnScreen(WindowPlayer& game, const std::string& screen, size_t screenAt, size_t from,
                    const std::function<bool()>& done)
{
    notePress("Return on " + screen);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const WindowPlayer::Received r = game.key(XK_Return);
        if (!r.got) {
            if (!noteNeverGot(game, screenAt, "Return on " + screen + ": " + r.why))
                return false;
            continue;
        }
        const bool gone = game.waitProgress(
            [&] {
                const size_t last = lastDialogueScreen(game.log(), from).at;
                return done() || (last != std::string::npos && last > screenAt);
            },
            r.at);
        if (gone)
            return true;
        if (!noteNotActedOn(game, r.at,
                            "Return on " + screen + ": the game got it and logged no next screen in 100 of its frames; it logged " +
                                loggedSince(game, r.at)))
            return false;
    }
    return false;
}

// Enter through a level's opening or closing as the game logs it from `from` on, until done()
// holds (a log line of what comes after it): one press of Return for each screen the game shows
// whole, each made once the game has logged the screen before it gone, so that no press is left
// over for the screen that follows. Whether done() came to hold.
bool enterThroughDialogue(WindowPlayer& game, size_t from, const std::function<bool()>& done)
{
    size_t pressed = std::string::npos;
    // A level's opening and closing show a few lines each: this many screens is a dialogue that
    // does not end.
    for (int screens = 0; screens < 30; ++screens) {
        DialogueScreen s;
        // The opening first pans over the level: 900 frames leave it time.
        const bool next = game.waitProgress(
            [&] {
                if (done())
                    return true;
                s = lastDialogueScreen(game.log(), from);
                return s.ready && (pressed == std::string::npos || s.at > pressed);
            },
            game.logEnd(), 900);
        if (done())
            return true;
        if (!next) {
            if (gameEnded(game, from, "the dialogue"))
                return false;
            ADD_FAILURE() << "no screen of the dialogue shown whole, nor what follows it, in 900 of the game's frames; the game logged "
                          << loggedSince(game, pressed == std::string::npos ? from : pressed);
            return false;
        }
        const std::string dialogueMark = "[director] text will = ";
        const std::string screen = s.line.starts_with(dialogueMark) ? "the line \"" + s.line.substr(dialogueMark.size()) + "\""
                                                                     : "the unlock message \"" + s.line.substr(10) + "\"";
        if (!returnOnScreen(game, screen, s.at, from, done))
            return false;
        pressed = s.at;
    }
    ADD_FAILURE() << "the dialogue does not end after 30 screens";
    return false;
}

// ---- The ships as the player sees them ----

// A ship's own pixels: the dark outlines of its guns, wheels and crew, and the wood and brass of
// its structure, none of which the levels' hazy scenery, nor a fire's bright yellows, have.
bool woodOrBrass(const Rgb& c) { return c.r >= 130 && c.r <= 225 && c.r >= c.g && c.r - c.b >= 60 && c.g - c.b >= 15; }
bool shipPixel(const Rgb& c)
{
    const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    return (high < 80 && high - low <= 24) || woodOrBrass(c);
}

// A ship found on the window: its box in window pixels and how many of its pixels were seen.
struct ShipSeen {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, pixels = 0, wood = 0;
    int width() const { return x1 - x0; }
    int centreX() const { return (x0 + x1) / 2; }
    std::string text() const
    {
        return std::to_string(width()) + " px wide at (" + std::to_string(x0) + ", " + std::to_string(y0) + ")-(" +
               std::to_string(x1) + ", " + std::to_string(y1) + ")";
    }
};

// The ships on the last screenshot, left to right: the two largest clusters of ship pixels outside
// the hidden areas (the game's own panels, whose frames and text are as dark as a ship's
// outlines). The window is cut into cells of 6 x 6 pixels; a cell with a few ship pixels belongs
// to a ship, and cells up to eight apart to the same one, so that a ship's pieces hold together
// across its grey iron, which the scenery's greys hide, while two ships, far apart, stay apart.
std::vector<ShipSeen> shipsSeen(const WindowPlayer& game, const std::vector<Area>& hidden)
{
    constexpr int kCell = 6, kLeast = 5, kReach = 8;
    const int cols = game.width() / kCell, rows = game.height() / kCell;
    std::vector<int> counts(size_t(cols) * size_t(rows), 0), woods(counts.size(), 0);
    std::vector<std::array<int, 4>> hiddenPixels;
    for (const Area& a : hidden) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        game.windowRect(Design{a.x0, a.y0}, Design{a.x1, a.y1}, x0, y0, x1, y1);
        hiddenPixels.push_back({x0, y0, x1, y1});
    }
    for (int y = 0; y < rows * kCell; ++y)
        for (int x = 0; x < cols * kCell; ++x) {
            if (!shipPixel(game.pixel(x, y)))
                continue;
            const bool isHidden = std::any_of(hiddenPixels.begin(), hiddenPixels.end(), [&](const std::array<int, 4>& h) {
                return x >= h[0] && x < h[2] && y >= h[1] && y < h[3];
            });
            const size_t cell = size_t(y / kCell) * size_t(cols) + size_t(x / kCell);
            if (!isHidden) {
                ++counts[cell];
                woods[cell] += woodOrBrass(game.pixel(x, y)) ? 1 : 0;
            }
        }
    std::vector<ShipSeen> found;
    std::vector<char> seen(counts.size(), 0);
    for (size_t start = 0; start < counts.size(); ++start) {
        if (seen[start] || counts[start] < kLeast)
            continue;
        ShipSeen ship{game.width(), game.height(), 0, 0, 0};
        std::vector<size_t> open{start};
        seen[start] = 1;
        while (!open.empty()) {
            const size_t at = open.back();
            open.pop_back();
            const int cx = int(at % size_t(cols)), cy = int(at / size_t(cols));
            ship.x0 = std::min(ship.x0, cx * kCell);
            ship.y0 = std::min(ship.y0, cy * kCell);
            ship.x1 = std::max(ship.x1, (cx + 1) * kCell);
            ship.y1 = std::max(ship.y1, (cy + 1) * kCell);
            ship.pixels += counts[at];
            ship.wood += woods[at];
            for (int ny = std::max(cy - kReach, 0); ny <= std::min(cy + kReach, rows - 1); ++ny)
                for (int nx = std::max(cx - kReach, 0); nx <= std::min(cx + kReach, cols - 1); ++nx) {
                    const size_t next = size_t(ny) * size_t(cols) + size_t(nx);
                    if (!seen[next] && counts[next] >= kLeast) {
                        seen[next] = 1;
                        open.push_back(next);
                    }
                }
        }
        found.push_back(ship);
    }
    std::sort(found.begin(), found.end(), [](const ShipSeen& a, const ShipSeen& b) { return a.pixels > b.pixels; });
    // A ship shows hundreds of its pixels; a shell, a spark or a loose piece far fewer.
    std::erase_if(found, [](const ShipSeen& s) { return s.pixels < 300 || s.wood < 30; });
    // The ships stand on the ground; a cluster whose foot is far above the lowest one's is a
    // floating mine (burning, when a shell struck it, with the colours of wood), not a ship.
    int lowest = 0;
    for (const ShipSeen& s : found)
        lowest = std::max(lowest, s.y1);
    std::erase_if(found, [&](const ShipSeen& s) { return s.y1 < lowest - game.height() / 7; });
    if (found.size() > 2)
        found.resize(2);
    std::sort(found.begin(), found.end(), [](const ShipSeen& a, const ShipSeen& b) { return a.x0 < b.x0; });
    return found;
}

// The builder's first view of a level: the player's ship (left) and the enemy (right) each at
// least 120 pixels wide in the 1280 x 720 window, and a tutorial box shown there clear of both.
// The left bar, the go button and the boxes themselves are not searched for ships.
std::string shipsBigAtTheBuildersFirstView(const WindowPlayer& game, std::string& figures)
{
    std::vector<Area> hidden{Area{0, 0, 365, 1080}, Area{1650, 0, 1920, 130}};
    const Area box = hintBox(game);
    // The box's dark frame lies round its face.
    if (!box.empty())
        hidden.push_back(box.shrunk(-16));
    const Area info = areaOf(game, infoFace, kWholeScreen, 60);
    if (!info.empty())
        hidden.push_back(info.shrunk(-16));
    const std::vector<ShipSeen> ships = shipsSeen(game, hidden);
    if (ships.size() < 2)
        return std::to_string(ships.size()) + " ship(s) seen\n";
    figures = "player's ship " + ships[0].text() + ", enemy " + ships[1].text();
    std::string wrong;
    const char* names[] = {"the player's ship", "the enemy"};
    for (size_t i = 0; i < 2; ++i) {
        if (ships[i].width() < 120)
            wrong += std::string(names[i]) + " is " + ships[i].text() + ", under 120\n";
        // Clear of the box: a ship the box covers shows up to its frame.
        int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
        game.toWindow(Design{box.x0 - 24, box.y0 - 24}, bx0, by0);
        game.toWindow(Design{box.x1 + 24, box.y1 + 24}, bx1, by1);
        if (!box.empty() && ships[i].x0 < bx1 && bx0 < ships[i].x1 && ships[i].y0 < by1 && by0 < ships[i].y1)
            wrong += "the tutorial box " + box.text() + " is not clear of " + names[i] + " (" + ships[i].text() + ")\n";
    }
    return wrong;
}

// The builder's first view of a level judged on the settled screen, its figures in the output.
void expectShipsBigAtTheBuildersFirstView(WindowPlayer& game, const std::filesystem::path& shots, const std::string& level)
{
    std::string figures;
    expectLayout(game, shots, level + "_firstView", 30,
                 [&](const WindowPlayer& g) { return shipsBigAtTheBuildersFirstView(g, figures); });
    std::printf("[played game] %s, the builder's first view: %s\n", level.c_str(), figures.c_str());
    std::fflush(stdout);
}

// The battle's controls and its arrow to a ship out of view are not searched for ships.
const std::vector<Area> kBattleHud{Area{1000, 0, 1920, 130}};

// The battle's first 10 s of the game's time (600 of its frames from the battle's start): on every
// screenshot both ships are in view and the one nearer the view's centre is at least 200 pixels
// wide in the 1280 x 720 window. The first screenshot that shows otherwise is kept.
void PlayedGameTest::expectBattleFramed(WindowPlayer& game, const std::string& level, size_t battleStart)
{
    // The first 10 s of the battle: 600 of the game's frames.
    game.waitProgress([] { return false; }, battleStart, 600, 900);
    const std::string log = game.log().substr(battleStart);
    ASSERT_FALSE(game.gone()) << level << ": the game ended in the battle's first 10 s (" << game.ending()
                              << "); its log from the battle's start:\n"
                              << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    // Judged on the view the game drew and the ships' boxes, as its automatic camera logs them
    // once a second: the ships' steel and ice look like the scenery to a judge of pixels.
    const char* kLine = "[camera] framed view ";
    std::string wrong;
    int lines = 0;
    float narrowest = float(game.width());
    // The first line comes with the battle's first frame, then one a second: eleven lines span
    // its first 10 s.
    for (size_t at = log.find(kLine); at != std::string::npos && lines < 11; at = log.find(kLine, at + 1)) {
        float v[4], ship[2][4];
        if (std::sscanf(log.c_str() + at, "[camera] framed view %f %f %f %f player %f %f %f %f target %f %f %f %f", &v[0],
                        &v[1], &v[2], &v[3], &ship[0][0], &ship[0][1], &ship[0][2], &ship[0][3], &ship[1][0], &ship[1][1],
                        &ship[1][2], &ship[1][3]) != 12)
            continue;
        ++lines;
        const float pixels = float(game.width()) / (v[2] - v[0]);
        // The part of a ship's box inside the view, in window pixels across.
        auto shown = [&](const float* b) {
            const bool overlaps = b[1] < v[3] && b[3] > v[1];
            return overlaps ? std::max(0.0f, std::min(b[2], v[2]) - std::max(b[0], v[0])) * pixels : 0.0f;
        };
        const float middle = (v[0] + v[2]) / 2;
        const int near = std::abs((ship[0][0] + ship[0][2]) / 2 - middle) <= std::abs((ship[1][0] + ship[1][2]) / 2 - middle) ? 0 : 1;
        std::string now;
        for (int i = 0; i < 2; ++i)
            if (shown(ship[i]) < 0.5f * (ship[i][2] - ship[i][0]) * pixels)
                now += std::string(i ? "the enemy" : "the player's ship") + " is mostly out of view; ";
        narrowest = std::min(narrowest, shown(ship[near]));
        if (shown(ship[near]) < 200)
            now += "the ship nearer the view's centre shows " + std::to_string(int(shown(ship[near]))) + " px wide";
        if (!now.empty() && wrong.empty())
            wrong = "second " + std::to_string(lines) + ": " + now + " (" + log.substr(at, log.find('\n', at) - at) + ")";
    }
    std::printf("[played game] %s, the battle's first 10 s: %d framings logged, the nearer ship at least %d px wide\n",
                level.c_str(), lines, int(narrowest));
    std::fflush(stdout);
    EXPECT_TRUE(wrong.empty()) << level << ", the battle's first 10 s: " << wrong << "; screenshot "
                               << game.keepScreenshot((m_shots / (level + "_battle.ppm")).string());
    EXPECT_GE(lines, 5) << level << ": too few framings logged in the battle's first 10 s";
}

// The mouse wheel in battle: three steps out, each taken by the game (its camera logs the player's
// zoom), make the larger ship show at most five sixths as wide (the steps scale the view by 0.66).
// Out, because the view zooms about its centre: a step in pushes the ships, framed with little room
// around them, across the window's edges, where their width cannot be judged (the builder's check
// judges the steps in). The automatic camera holds off for a second of the game's time after the
// player's last step and then frames the ships again, which it logs: the zoom is looked for on the
// screenshots until then.
void PlayedGameTest::expectBattleWheelZooms(WindowPlayer& game)
{
    // The larger ship's width, when it is whole in the window (its box clear of the window's
    // edges); 0 otherwise.
    auto largerWhole = [&] {
        game.screenshot();
        int most = 0;
        bool whole = false;
        for (const ShipSeen& s : shipsSeen(game, kBattleHud))
            if (s.width() > most) {
                most = s.width();
                whole = s.x0 > 0 && s.x1 < game.width() && s.y0 > 0 && s.y1 < game.height();
            }
        return whole ? most : 0;
    };
    int before = 0;
    game.waitProgress([&] { return (before = largerWhole()) > 0; }, game.logEnd());
    ASSERT_GT(before, 0) << "no ship whole in the battle's view; screenshot " << shot(game, "5c_battleZoom");
    int after = before;
    game.moveTo(Design{960, 540});
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(wheelUntilZoomed(game, false)) << "the wheel step " << step + 1 << " was not taken";
    const size_t zoomed = game.log().rfind("[camera] user zoom");
    const std::string framedAgain = "[camera] framed view";
    // A screenshot judged only when the log shows the ships not yet framed again after it.
    game.waitProgress(
        [&] {
            const int now = largerWhole();
            if (game.log().find(framedAgain, zoomed) != std::string::npos)
                return true;
            if (now)
                after = std::min(after, now);
            return after <= before * 5 / 6;
        },
        zoomed);
    std::printf("[played game] the wheel in battle: the larger ship from %d to %d px wide\n", before, after);
    std::fflush(stdout);
    EXPECT_LE(after, before * 5 / 6) << "the wheel did not zoom the battle; screenshot " << shot(game, "5c_battleZoom");
}

// ---- The stages of those checks in the played game ----


// Clicks until the click's effect shows, each click given 100 frames of the game's own: made
// again (up to three clicks) only when the game never got it where it was aimed. Whether it
// showed.
bool clickUntil(WindowPlayer& game, const Design& p, const std::function<bool()>& shown, const std::string& what)
{
    const std::string where = " at (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
    const size_t from = game.logEnd();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const WindowPlayer::Received r = game.click(p);
        if (!r.got || !r.whereAimed) {
            if (!noteNeverGot(game, from, what + ", the click" + where + ": " + r.why))
                return false;
            continue;
        }
        if (game.waitProgress(shown, r.at))
            return true;
        if (!noteNotActedOn(game, r.at,
                            what + ", the click" + where + ": nothing shown 100 frames after the game got it; the game logged " +
                                loggedSince(game, r.at)))
            return false;
    }
    return false;
}
// The same until a text shows in the game's log after `from`.
bool clickUntilLogged(WindowPlayer& game, const Design& p, const std::string& text, size_t from)
{
    return clickUntil(game, p, [&] { return game.log().find(text, from) != std::string::npos; }, "\"" + text + "\"");
}
// The same until a text shows in the game's log after `from`.
bool pressUntilLogged(WindowPlayer& game, KeySym key, const std::string& text, size_t from)
{
    return pressUntil(game, key, [&] { return game.log().find(text, from) != std::string::npos; }, "\"" + text + "\"");
}
bool optionsShown(WindowPlayer& game)
{
    game.screenshot();
    return !areaOf(game, optionsFace, kWholeScreen, 40).empty();
}

// The victory panel's go button, where the panel puts it (235 below its centre, by its art in
// assets/swfSrc/ui/victory.swfd), once the panel has revealed it, last of its parts.
Design victoryGoButton(WindowPlayer& game)
{
    Area panel;
    const bool revealed = game.waitProgress(
        [&] {
            game.screenshot();
            panel = areaOf(game, victoryFace, kWholeScreen, 60);
            const Design c = panel.centre();
            return !panel.empty() && shareIn(game, Area{c.x - 100, c.y + 215, c.x + 100, c.y + 255}, goGreenOrLit) > 0.5f;
        },
        game.logEnd());
    EXPECT_TRUE(revealed) << "the victory panel shows no go button in 100 of the game's frames";
    return panel.empty() ? kVictoryGo : Design{panel.centre().x, panel.centre().y + 235};
}

std::string optionsClosed(const WindowPlayer& game)
{
    return areaOf(game, optionsFace, kWholeScreen, 40).empty() ? std::string() : "the options menu is still open\n";
}

// Esc until the options menu is gone from the screen.
bool escapeUntilOptionsClosed(WindowPlayer& game)
{
    return pressUntil(
        game, XK_Escape,
        [&] {
            game.screenshot();
            return optionsClosed(game).empty();
        },
        "the options menu closed");
}

// From the level select: a tap on Menu, the pointer coming from over nothing, opens the options
// menu at once, whole and centred, and its credits over a dark backdrop in short lines; a click
// closes the credits and Esc the menu.
void checkOptionsAndCredits(WindowPlayer& game, const std::filesystem::path& shots)
{
    game.moveTo(kOverNothing);
    const size_t rested = game.logEnd();
    game.waitProgress([] { return false; }, rested);
    const WindowPlayer::Received tapped = game.tap(kLevelSelectMenu);
    if (!tapped.got || !tapped.whereAimed) {
        if (!noteNeverGot(game, rested, "the tap on Menu: " + tapped.why))
            return;
    } else if (!game.waitProgress([&] { return optionsShown(game); }, tapped.at)) {
        if (!noteNotActedOn(game, tapped.at,
                            "a tap on Menu, the pointer coming from elsewhere, did not open the options; screenshot " +
                                game.keepScreenshot((shots / "3_tapMenu.ppm").string()) + "; the game logged " +
                                loggedSince(game, tapped.at)))
            return;
    }
    if (!optionsShown(game)) {
        EXPECT_TRUE(clickUntil(game, kLevelSelectMenu, [&] { return optionsShown(game); }, "options menu")) << "no options menu";
    }
    expectLayout(game, shots, "3_options", 30, [](const WindowPlayer& g) { return optionsMenuWhole(g, false); });
    EXPECT_TRUE(clickUntil(
        game, optionsWidget("buttonCredits"),
        [&] {
            game.screenshot();
            return shareIn(game, Area{1200, 40, 1900, 1040}, backdropDark) > 0.9f;
        },
        "credits"))
        << "no credits";
    expectCreditsReadable(game, shots);
    EXPECT_TRUE(clickUntil(game, Design{960, 1000}, [&] { return optionsShown(game); }, "credits closed")) << "the credits stay";
    expectLayout(game, shots, "3_creditsClosed", 30, [](const WindowPlayer& g) {
        return areaOf(g, optionsFace, kWholeScreen, 40).empty() ? std::string("the options menu is not back\n") : std::string();
    });
    EXPECT_TRUE(escapeUntilOptionsClosed(game)) << "Esc left the options menu open";
    expectLayout(game, shots, "3_optionsClosed", 30, optionsClosed);
}

// In the builder: the options menu from the left bar's Menu button, whole and centred with its
// exit; Esc closes it.
void checkOptionsFromTheBuilder(WindowPlayer& game, const std::filesystem::path& shots)
{
    EXPECT_TRUE(clickUntil(game, kBuilderMenu, [&] { return optionsShown(game); }, "builder's options menu"))
        << "no options menu";
    expectLayout(game, shots, "4_options", 30, [](const WindowPlayer& g) { return optionsMenuWhole(g, true); });
    EXPECT_TRUE(escapeUntilOptionsClosed(game)) << "Esc left the options menu open";
    expectLayout(game, shots, "4_optionsClosed", 30, optionsClosed);
}

// The clear box's panel (its cream face as drawn over the builder, assets/swfSrc/ui/builderBar.swfd),
// and the light band of the ring round the answer Enter takes.
bool confirmCream(const Rgb& c) { return std::abs(c.r - 202) <= 6 && std::abs(c.g - 187) <= 6 && std::abs(c.b - 153) <= 6; }
bool ringLight(const Rgb& c) { return c.r > 235 && c.g > 235 && c.b > 235; }
const Area kClearBoxAround{560, 340, 1360, 740};
// The band just outside a confirmation button's frame (160 x 60 about its centre), above it.
Area ringAbove(const Design& button) { return Area{button.x - 76, button.y - 35, button.x + 76, button.y - 32}; }
// The clear box's panel, 640 wide in the screen's middle; empty without it.
Area clearBoxPanel(const WindowPlayer& game)
{
    const Area panel = areaOf(game, confirmCream, kClearBoxAround, 60);
    return std::abs(panel.width() - 640) > 40 || std::abs(panel.centre().x - 960) > 30 ? Area{} : panel;
}

// The clear box open: its panel in the screen's middle, "No" ringed and "Yes" not.
std::string clearBoxShown(const WindowPlayer& game)
{
    if (clearBoxPanel(game).empty())
        return "no clear box in the screen's middle (" + areaOf(game, confirmCream, kClearBoxAround, 60).text() + ")\n";
    std::string wrong;
    if (shareIn(game, ringAbove(kClearNo), ringLight) < 0.6f)
        wrong += "\"No\" is not ringed\n";
    if (shareIn(game, ringAbove(kClearYes), ringLight) > 0.1f)
        wrong += "\"Yes\" is ringed\n";
    return wrong;
}
std::string clearBoxGone(const WindowPlayer& game)
{
    const Area panel = clearBoxPanel(game);
    return panel.empty() ? std::string() : "the clear box " + panel.text() + " is still shown\n";
}

// The saved files of a folder, by name, as one text.
std::string folderText(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (isSavedFile(e))
            paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    std::string out;
    for (const std::string& p : paths)
        out += p + "\n" + readAll(p);
    return out;
}

// The left bar's Clear, answered three ways, none of which throws the ship away: Return (the
// pointer still on Clear) and then a click where "No" was, Esc, and a click on "No". Each time the
// box shows with "No" ringed, then the game logs "No" taken and the screen shows no box, and the
// saved ship is as it was. A box that Return leaves standing, or opens again over itself, is still
// shown 100 of the game's frames later.
void PlayedGameTest::checkClearKeepsTheShip(WindowPlayer& game)
{
    const std::string saved = findFolder(m_home + "/halvoreen/save", "levelShip_alpha");
    ASSERT_FALSE(saved.empty()) << "no saved ship for the first level";
    const std::string ship = folderText(saved);
    const std::string box = "[ui] /templs/ui/builderHud/clearConfirm";
    auto shown = [&] {
        game.screenshot();
        return !clearBoxPanel(game).empty();
    };
    auto open = [&](const std::string& way) {
        notePress("Clear, to answer by " + way);
        const bool opened = clickUntil(game, kBuilderClear, shown, "the clear box, to answer by " + way);
        if (opened)
            expectLayout(game, m_shots, "4_clearBox", 30, clearBoxShown);
        return opened;
    };
    // Since `from` the game took "No" that way, and the box is gone from the screen.
    auto answered = [&](size_t from, const std::string& how) {
        return game.log().find(box + ": buttonNo taken by " + how, from) != std::string::npos && !shown();
    };
    auto expectKept = [&](const std::string& way) {
        expectLayout(game, m_shots, "4_clearBoxAnswered", 30, clearBoxGone);
        EXPECT_EQ(folderText(saved), ship) << "the saved ship changed after " << way;
    };

    ASSERT_TRUE(open("Return"));
    size_t from = game.logEnd();
    notePress("Return on the clear box");
    EXPECT_TRUE(pressUntil(game, XK_Return, [&] { return answered(from, "key"); }, "Return on the clear box"))
        << "screenshot " << shot(game, "4_clearReturn");
    expectKept("Return");
    // A click where "No" was lands on the builder (its grab tool logs what the press found there:
    // nothing, the sky), whose ship it leaves alone; no box comes back. The pointer leaps there
    // from Clear with the press, which drags nothing: the view stays for the zoom that follows.
    from = game.logEnd();
    EXPECT_TRUE(clickUntilLogged(game, kClearNo, "[btg] target", from));
    EXPECT_EQ(game.log().find(box, from), std::string::npos) << loggedSince(game, from);
    expectKept("Return and a click where \"No\" was");

    ASSERT_TRUE(open("Esc"));
    from = game.logEnd();
    notePress("Esc on the clear box");
    EXPECT_TRUE(pressUntil(game, XK_Escape, [&] { return answered(from, "cancel"); }, "Esc on the clear box"))
        << "screenshot " << shot(game, "4_clearEsc");
    expectKept("Esc");

    ASSERT_TRUE(open("a click on \"No\""));
    from = game.logEnd();
    EXPECT_TRUE(clickUntil(game, kClearNo, [&] { return answered(from, "click"); }, "\"No\" on the clear box"))
        << "screenshot " << shot(game, "4_clearNo");
    expectKept("a click on \"No\"");
}

// A press at `from`, slid in steps to `to` and let go there, until done() holds: made again only
// when the game never got the press where it was aimed. While it is held on `to`, once the game
// has drawn that, held() says what is wrong with the screen ("" for nothing; the screenshot of a
// fault is kept as `shot`). Whether done() held.
bool slideUntil(WindowPlayer& game, const Design& from, const Design& to, const std::function<std::string()>& held,
                const std::function<bool()>& done, const std::string& what, const std::filesystem::path& shot)
{
    const size_t start = game.logEnd();
    for (int attempt = 0; attempt < 3; ++attempt) {
        game.moveTo(from);
        const WindowPlayer::Received r = game.pressButton(1, from);
        if (!r.got || !r.whereAimed) {
            game.releaseButton(1);
            if (!noteNeverGot(game, start, what + ": " + r.why))
                return false;
            continue;
        }
        game.dragTo(from, to, 8);
        // Two of the game's statistics lines: it has read the moves and drawn since.
        const size_t moved = game.logEnd();
        game.waitProgress([] { return false; }, moved, 100);
        game.screenshot();
        const std::string wrong = held();
        EXPECT_TRUE(wrong.empty()) << what << ", held: " << wrong << "screenshot " << game.keepScreenshot(shot.string());
        const Design up = game.releaseButton(1);
        EXPECT_TRUE(game.near(up, to)) << what << ": let go at (" << up.x << ", " << up.y << "), not at (" << to.x << ", " << to.y << ")";
        if (game.waitProgress(done, r.at))
            return true;
        if (!noteNotActedOn(game, r.at, what + ": not shown 100 frames after the game got it; the game logged " + loggedSince(game, r.at)))
            return false;
    }
    return false;
}

// The clear box's buttons' faces (assets/swfSrc/ui/builderBar.swfd): at rest (also ringed) and
// lit under the pointer; a strip of a face left of its word.
bool confirmFaceAtRest(const Rgb& c) { return std::abs(c.r - 60) <= 8 && std::abs(c.g - 150) <= 8 && std::abs(c.b - 70) <= 8; }
bool confirmFaceLit(const Rgb& c) { return std::abs(c.r - 110) <= 8 && std::abs(c.g - 215) <= 8 && std::abs(c.b - 110) <= 8; }
Area confirmFace(const Design& button) { return Area{button.x - 68, button.y - 18, button.x - 48, button.y + 18}; }

// A press is taken only where it is let go: "Yes" pressed and let go on "No", then "No" pressed and
// let go on the sky above the box. While each is held nothing lights but the pressed button under
// the pointer ("No" keeps its ring, unlit); the game logs each release as taking nothing, the box
// stays until Esc, and the saved ship stays byte for byte as it was (read once the game has
// finished writing it: the same over 200 of its frames).
void PlayedGameTest::checkClearSlidesTakeNothing(WindowPlayer& game)
{
    const std::string saved = findFolder(m_home + "/halvoreen/save", "levelShip_alpha");
    ASSERT_FALSE(saved.empty()) << "no saved ship for the first level";
    std::string ship = folderText(saved);
    for (int i = 0; i < 10; ++i) {
        game.waitProgress([] { return false; }, game.logEnd(), 200);
        const std::string again = folderText(saved);
        if (again == ship)
            break;
        ship = again;
    }
    const std::string box = "[ui] /templs/ui/builderHud/clearConfirm";
    auto shown = [&] {
        game.screenshot();
        return !clearBoxPanel(game).empty();
    };
    notePress("Clear, to slide off its answers");
    ASSERT_TRUE(clickUntil(game, kBuilderClear, shown, "the clear box, to slide off its answers"));
    expectLayout(game, m_shots, "4_clearBoxSlides", 30, clearBoxShown);
    const size_t from = game.logEnd();
    // Since `from` the game let go of `button` taking nothing, and the box is still shown.
    auto releasedOff = [&](const std::string& button) {
        return game.log().find(box + ": " + button + " released off it: nothing taken", from) != std::string::npos && shown();
    };
    auto face = [&](const Design& button, Colour colour) { return shareIn(game, confirmFace(button), colour); };

    notePress("\"Yes\" on the clear box, let go on \"No\"");
    EXPECT_TRUE(slideUntil(
        game, kClearYes, kClearNo,
        [&] {
            std::string wrong;
            if (face(kClearNo, confirmFaceLit) > 0.1f || face(kClearNo, confirmFaceAtRest) < 0.6f)
                wrong += "\"No\" lit under the pointer while \"Yes\" is held\n";
            if (face(kClearYes, confirmFaceAtRest) < 0.6f)
                wrong += "\"Yes\" not at rest with the pointer off it\n";
            return wrong;
        },
        [&] { return releasedOff("buttonYes"); }, "\"Yes\" slid onto \"No\"", m_shots / "4_clearSlideYesHeld.ppm"))
        << "screenshot " << shot(game, "4_clearSlideYes");
    notePress("\"No\" on the clear box, let go on the sky");
    EXPECT_TRUE(slideUntil(
        game, kClearNo, Design{kClearNo.x, 200},
        [&] {
            std::string wrong;
            if (face(kClearNo, confirmFaceAtRest) < 0.6f)
                wrong += "\"No\" not at rest with the pointer off it\n";
            if (shareIn(game, ringAbove(kClearNo), ringLight) < 0.6f)
                wrong += "\"No\" lost its ring\n";
            return wrong;
        },
        [&] { return releasedOff("buttonNo"); }, "\"No\" slid onto the sky", m_shots / "4_clearSlideNoHeld.ppm"))
        << "screenshot " << shot(game, "4_clearSlideNo");
    EXPECT_EQ(game.log().find(box + ": buttonYes taken", from), std::string::npos) << loggedSince(game, from);
    EXPECT_EQ(game.log().find(box + ": buttonNo taken", from), std::string::npos) << loggedSince(game, from);
    expectLayout(game, m_shots, "4_clearBoxAfterSlides", 30, clearBoxShown);

    const size_t esc = game.logEnd();
    notePress("Esc on the clear box after the slides");
    EXPECT_TRUE(pressUntil(
        game, XK_Escape,
        [&] { return game.log().find(box + ": buttonNo taken by cancel", esc) != std::string::npos && !shown(); },
        "Esc on the clear box after the slides"))
        << "screenshot " << shot(game, "4_clearSlidesEsc");
    EXPECT_EQ(folderText(saved), ship) << "the saved ship changed after the slides";
}

// A setting's value in the game's settings file ("sound.sfxOn" is the element sfxOn in sound), or
// "" without it.
std::string PlayedGameTest::setting(const std::string& key) const
{
    const std::string text = configText();
    size_t at = 0;
    std::string name = key;
    for (size_t dot; (dot = name.find('.')) != std::string::npos; name = name.substr(dot + 1)) {
        at = text.find("<" + name.substr(0, dot) + ">", at);
        if (at == std::string::npos)
            return {};
    }
    const size_t open = text.find("<" + name + ">", at);
    const size_t close = open == std::string::npos ? open : text.find("</" + name + ">", open);
    if (close == std::string::npos)
        return {};
    const size_t from = open + name.size() + 2;
    return text.substr(from, close - from);
}

// Full screen from the options menu, switched on, off, on and off, with a click on the menu's
// sound box after each switch: each click shows in the settings file, full screen covers the
// screen, and the window comes back each time at the remembered size, whole on the screen at
// (80, 80), with the remembered size kept.
void PlayedGameTest::checkFullScreenSwitches(WindowPlayer& game)
{
    const std::string width = setting("screenSize.x"), height = setting("screenSize.y");
    ASSERT_TRUE(!width.empty() && !height.empty()) << configText();
    const WindowPlayer::Geometry screen = game.screen();
    const WindowPlayer::Geometry windowed{80, 80, std::stoi(width), std::stoi(height)};
    EXPECT_EQ(game.geometry(), (WindowPlayer::Geometry{0, 0, windowed.width, windowed.height})) << game.geometry().text();
    ASSERT_TRUE(clickUntil(game, kLevelSelectMenu, [&] { return optionsShown(game); }, "options menu")) << "no options menu";
    for (int i = 0; i < 4; ++i) {
        const bool full = i % 2 == 0;
        SCOPED_TRACE(full ? "full screen" : "windowed");
        const std::string want = full ? "true" : "false";
        ASSERT_TRUE(clickUntil(game, optionsWidget("checkBoxFullscreen"), [&] { return setting("fullScreen") == want; },
                               "full screen " + want))
            << "the full-screen box did not switch to " << want;
        const WindowPlayer::Geometry expected = full ? screen : windowed;
        EXPECT_TRUE(game.waitProgress([&] { return game.geometry() == expected; }, game.logEnd()))
            << "the window is " << game.geometry().text() << ", not " << expected.text();
        // The game draws for the window it has: the menu whole and centred in it. Until the game
        // has taken the new size, the window system may yet put the pointer back where it was.
        expectLayout(game, m_shots, "8_fullScreenMenu", 30, [](const WindowPlayer& g) { return optionsMenuWhole(g, false); });
        // A click after the switch lands where the player sees the box; by then the game has taken
        // the window's new size, and kept the remembered one.
        const std::string sound = setting("sound.sfxOn");
        EXPECT_TRUE(clickUntil(game, optionsWidget("checkBoxMuteSound"), [&] { return setting("sound.sfxOn") != sound; },
                               "mute sound"))
            << "a click after the switch did not reach the sound box; screenshot " << shot(game, "8_fullScreen");
        EXPECT_EQ(setting("screenSize.x") + "x" + setting("screenSize.y"), width + "x" + height);
    }
    EXPECT_TRUE(escapeUntilOptionsClosed(game)) << "Esc left the options menu open";
    expectLayout(game, m_shots, "8_optionsClosed", 30, optionsClosed);
}

// The second level, entered for the first time: its own cutscene, then, after its dialogue, its
// first unlock message whole across the middle of the screen.
void checkSecondLevelsOpening(WindowPlayer& game, const std::filesystem::path& shots)
{
    size_t at = game.logEnd();
    ASSERT_TRUE(clickUntilLogged(game, kLevelSelectGo, "music start cutscene", at)) << game.log().substr(at);
    at = game.logEnd();
    ASSERT_TRUE(pressUntilLogged(game, XK_Escape, "music start builder", at)) << game.log().substr(at);
    EXPECT_TRUE(enterThroughDialogue(game, at, [&] { return game.log().find("[unlocks] 1 of ", at) != std::string::npos; }))
        << "no unlock message after the second level's dialogue";
    expectLayout(game, shots, "9_unlock", 20, unlockMessageWhole);
}

TEST_F(PlayedGameTest, FromAnEmptySaveToAWonFirstLevelAndBackAfterARestart)
{
    std::unique_ptr<WindowPlayer> game = start("first.log");
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->attach()) << game->ending() << "\n" << game->log();
    // Checks a stage on a screenshot: each region's share of pixels of its colour class.
    struct Region {
        Design min, max;
        bool (*colour)(const Rgb&);
        float least;
    };
    // Waits (up to 300 frames of the game's) for a stage to show on the window: each region's
    // share of pixels of its colour class; the last screenshot is kept when it does not.
    auto expectScreen = [&](const std::string& stage, std::initializer_list<Region> regions) {
        std::string failures;
        const bool shown = game->waitProgress(
            [&] {
                game->screenshot();
                failures.clear();
                for (const Region& r : regions) {
                    const float got = game->share(r.min, r.max, r.colour);
                    if (got < r.least)
                        failures += "region (" + std::to_string(r.min.x) + ", " + std::to_string(r.min.y) + ")-(" +
                                    std::to_string(r.max.x) + ", " + std::to_string(r.max.y) +
                                    "): " + std::to_string(got) + " of the colour, wanted " + std::to_string(r.least) + "\n";
                }
                return failures.empty();
            },
            game->logEnd(), 300);
        if (!shown)
            ADD_FAILURE() << stage << ":\n" << failures << "screenshot " << shot(*game, stage);
    };

    // The start screen: its music starts once the data is built and the screen is up (the first
    // start builds the data, minutes on a loaded machine under sanitizers).
    ASSERT_NE(game->waitStartLog("music start menu"), std::string::npos) << game->ending() << "\n" << game->log();
    expectScreen("1_start", {{{0, 0}, {1920, 60}, skyBlue, 0.9f}, {{600, 150}, {1330, 240}, titleOrange, 0.15f}});

    // Enter: the opening cutscene; Esc skips it to the level select.
    size_t at = game->logEnd();
    game->moveTo(Design{960, 540});
    ASSERT_TRUE(pressUntilLogged(*game, XK_Return, "music start cutscene", at)) << game->log().substr(at);
    expectScreen("2_intro", {{{0, 750}, {1920, 1080}, nightDark, 0.6f}});
    at = game->logEnd();
    ASSERT_TRUE(pressUntilLogged(*game, XK_Escape, "music start menu", at)) << game->log().substr(at);
    expectScreen("3_levelSelect", {{{645, 375}, {705, 435}, wheelBrown, 0.6f}, {{1620, 680}, {1780, 720}, buttonGreen, 0.5f}});
    expectLayout(*game, m_shots, "3_levelSelectBubble", 30, bubbleClearOfItsNumber);
    checkOptionsAndCredits(*game, m_shots);

    // Go: the first level's cutscene; Esc enters the level.
    at = game->logEnd();
    ASSERT_TRUE(clickUntilLogged(*game, kLevelSelectGo, "music start cutscene", at)) << game->log().substr(at);
    at = game->logEnd();
    ASSERT_TRUE(pressUntilLogged(*game, XK_Escape, "music start builder", at)) << game->log().substr(at);
    EXPECT_TRUE(enterThroughDialogue(*game, at, [&] { return game->log().find("[director] state build", at) != std::string::npos; }))
        << "no builder after the first level's dialogue";
    expectShipsBigAtTheBuildersFirstView(*game, m_shots, "1-1");
    // The ground's earth right of the builder's left bar.
    expectScreen("4_build", {{{400, 1000}, {1920, 1080}, groundEarth, 0.9f}, {{1700, 40}, {1860, 100}, buttonGreen, 0.5f}});
    expectLayout(*game, m_shots, "4_buildHint", 30, hintHoldsItsText);
    expectLayout(*game, m_shots, "4_buildTabs", 10, tabWordInItsTab);
    checkOptionsFromTheBuilder(*game, m_shots);

    // The pea gun dragged from the tray onto the block beside the root, where it is welded.
    game->moveTo(kPeaGunSlot);
    expectLayout(*game, m_shots, "4_buildInfo", 20, infoTextClearOfItsIcon);
    ASSERT_TRUE(dragGunOntoShip(*game)) << "the gun is not on the ship; screenshot " << shot(*game, "4_gunDragged");
    // The clear box's last click, where "No" was, lands on the empty sky and drags nothing: the
    // zoom after it keeps the ship in view all the same.
    checkClearKeepsTheShip(*game);
    checkClearSlidesTakeNothing(*game);
    expectShipFramedAfterZoom(*game);

    // Go: the battle.
    at = game->logEnd();
    ASSERT_TRUE(clickUntilLogged(*game, kBuilderGo, "music start battle", at)) << game->log().substr(at);
    expectBattleOpensOnBothShips(*game, game->log().find("music start battle", at));
    expectScreen("5_battle", {{{1260, 40}, {1540, 100}, hudGrey, 0.5f}, {{0, 1000}, {1920, 1080}, groundEarth, 0.9f}});
    expectLayout(*game, m_shots, "5_battleControls", 20, battleControlsWhole);
    expectBattleWheelZooms(*game);
    // Fast-forward held until the battle is decided: the press, where the game logs it, runs the
    // battle fast (or the battle was over first); made again only when the game never got it.
    bool fast = false;
    for (int attempt = 0; attempt < 3 && !fast; ++attempt) {
        game->moveTo(kFastForward);
        const WindowPlayer::Received r = game->pressButton(1, kFastForward);
        if (!r.got || !r.whereAimed) {
            game->releaseButton(1);
            if (!noteNeverGot(*game, at, "fast forward: " + r.why))
                break;
            continue;
        }
        fast = game->waitProgress(
            [&] {
                const std::string log = game->log();
                return log.find("[battle] fast forward on", r.at) != std::string::npos ||
                       log.find("[levelogic] end", at) != std::string::npos;
            },
            r.at);
        if (!fast) {
            game->releaseButton(1);
            if (!noteNotActedOn(*game, r.at,
                                "fast forward: not on 100 frames after the game got the press; the game logged " +
                                    loggedSince(*game, r.at)))
                break;
        }
    }
    EXPECT_TRUE(fast) << "the fast-forward button was not taken";
    // Every battle is over within three minutes of game time: 2,200 frames at five passes each.
    game->waitProgress([&] { return game->log().find("[levelogic] end", at) != std::string::npos; }, at, 3000);
    const size_t end = game->log().find("[levelogic] end", at);
    game->releaseButton(1);
    ASSERT_NE(end, std::string::npos) << game->log().substr(at);
    ASSERT_NE(game->waitLogProgress("music start mBattle", end), std::string::npos) << game->log().substr(at);
    ASSERT_NE(game->log().find("music start mBattleWon", end), std::string::npos) << "the battle was lost\n"
                                                                                  << game->log().substr(at);
    expectScreen("6_victory", {{{600, 485}, {1300, 725}, panelNavy, 0.5f}, {{900, 465}, {1020, 585}, medalGold, 0.3f}});

    // The victory menu's Go, the end dialogue, and the level select with the first level's medal.
    at = game->logEnd();
    // The closing dialogue plays with the victory panel still open.
    ASSERT_TRUE(clickUntilLogged(*game, victoryGoButton(*game), "[director] text will", at)) << game->log().substr(at);
    expectLayout(*game, m_shots, "6_victoryDialogue", 30, victoryAndDialogueApart);
    // Off the spot where the level select shows the first level's bubble, which the presses that
    // end the dialogue would otherwise press.
    game->moveTo(kOverNothing);
    ASSERT_TRUE(enterThroughDialogue(*game, at, [&] { return game->log().find("music start menu", at) != std::string::npos; }))
        << game->log().substr(at);
    expectScreen("7_levelSelectWon", {{{645, 375}, {705, 435}, wheelBrown, 0.3f}, {{795, 540}, {835, 580}, medalGold, 0.1f}});
    expectLayout(*game, m_shots, "7_levelSelectWonPrevious", 30, previousLevelButtonShown);
    expectLayout(*game, m_shots, "7_levelSelectWonNumber", 30, turnedNumberUpright);
    expectLayout(*game, m_shots, "7_levelSelectNoHalo", 30, firstBubbleHalo(false));
    // The pointer on the bubble's middle, over its world image.
    game->moveTo(Design{769, 561});
    expectLayout(*game, m_shots, "7_levelSelectHalo", 30, firstBubbleHalo(true));
    game->moveTo(kOverNothing);
    expectLayout(*game, m_shots, "7_levelSelectHaloGone", 30, firstBubbleHalo(false));

    // Closed through its window.
    EXPECT_EQ(game->closeAndWait(60), 0) << game->log();
    EXPECT_EQ(game->log().find("zibError"), std::string::npos) << game->log();
    // Every text the game shows is in its strings file.
    EXPECT_EQ(game->log().find("[strings]"), std::string::npos) << game->log();

    // The save: the progress, and the player's ship with its new gun, held by welds (which list
    // their pieces as "parent." entries: the gun's add to them).
    const std::string save = m_home + "/halvoreen/save";
    EXPECT_GE(countIn(findFolder(save, "playerData"), "alpha"), 2) << "started and beaten";
    const std::string shipped = m_tree + "/objects/levels/spLevels/production/01_jungle/01_alpha/playerShip";
    const std::string saved = findFolder(save, "levelShip_alpha");
    EXPECT_GE(countIn(saved, "<weld"), countIn(shipped, "<weld"));
    EXPECT_GT(countIn(saved, "parent."), countIn(shipped, "parent."));
    EXPECT_GT(countIn(saved, "peaGun"), countIn(shipped, "peaGun"));

    // Started again over the same save, its window made smaller by the player (a size that fits
    // on the screen at (80, 80)): Enter goes straight to the level select.
    std::string config = configText();
    for (const auto& [from, to] : {std::pair{"<x>1280</x>", "<x>1040</x>"}, std::pair{"<y>720</y>", "<y>585</y>"}}) {
        ASSERT_NE(config.find(from), std::string::npos) << config;
        config.replace(config.find(from), std::strlen(from), to);
    }
    std::ofstream(m_home + "/halvoreen/save/config/config.xml", std::ios::binary) << config;
    game = start("second.log");
    ASSERT_TRUE(game->attach()) << game->ending() << "\n" << game->log();
    ASSERT_NE(game->waitStartLog("music start menu"), std::string::npos) << game->ending() << "\n" << game->log();
    at = game->logEnd();
    game->moveTo(Design{960, 540});
    ASSERT_TRUE(pressUntilLogged(*game, XK_Return, "music start menu", at)) << game->log().substr(at);
    EXPECT_EQ(game->log().find("music start cutscene"), std::string::npos);
    expectScreen("8_secondRun", {{{645, 375}, {705, 435}, wheelBrown, 0.3f}, {{795, 540}, {835, 580}, medalGold, 0.1f}});
    checkFullScreenSwitches(*game);
    const size_t secondLevel = game->logEnd();
    checkSecondLevelsOpening(*game, m_shots);
    expectUnlockMessagesOfTheSecondLevel(*game, secondLevel);
    EXPECT_EQ(game->closeAndWait(60), 0) << game->log();
    EXPECT_EQ(game->log().find("zibError"), std::string::npos) << game->log();
    // Every text the game shows is in its strings file.
    EXPECT_EQ(game->log().find("[strings]"), std::string::npos) << game->log();
}

// A box that opens during a press takes the press's release. With the save folder made unwritable
// (a limit of 0 bytes on the files the game writes), a drag of the ship's root lets the root go of
// its welds, whose save fails, and the window system's box says so (the game runs as a player's,
// without unattended answers). The player lets go on the box and answers it with its first button.
// The game then ends the press at once, as let go on the box, and the player's next press, on the
// tray's gun, is taken the first time: it takes a gun.
TEST_F(PlayedGameTest, APressABoxTookEndsWithTheBoxAndTheNextPressIsTakenTheFirstTime)
{
    std::unique_ptr<WindowPlayer> game = startShowingBoxes("box.log");
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->attach()) << game->ending() << "\n" << game->log();
    ASSERT_NE(game->waitStartLog("music start menu"), std::string::npos) << game->ending() << "\n" << game->log();
    size_t at = game->logEnd();
    game->moveTo(Design{960, 540});
    ASSERT_TRUE(pressUntilLogged(*game, XK_Return, "music start cutscene", at)) << game->log().substr(at);
    at = game->logEnd();
    ASSERT_TRUE(pressUntilLogged(*game, XK_Escape, "music start menu", at)) << game->log().substr(at);
    at = game->logEnd();
    ASSERT_TRUE(clickUntilLogged(*game, kLevelSelectGo, "music start cutscene", at)) << game->log().substr(at);
    at = game->logEnd();
    ASSERT_TRUE(pressUntilLogged(*game, XK_Escape, "music start builder", at)) << game->log().substr(at);
    ASSERT_TRUE(enterThroughDialogue(*game, at, [&] { return game->log().find("[director] state build", at) != std::string::npos; }))
        << "no builder after the first level's dialogue";

    rlimit limit{};
    ASSERT_EQ(prlimit(game->pid(), RLIMIT_FSIZE, nullptr, &limit), 0) << std::strerror(errno);
    limit.rlim_cur = 0;
    ASSERT_EQ(prlimit(game->pid(), RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);

    // The press on the root, which the game takes as a press on a piece, then the drag that
    // starts its move, and the box it brings.
    game->moveTo(kOnRoot);
    const WindowPlayer::Received pressed = game->pressButton(1, kOnRoot);
    ASSERT_TRUE(pressed.got && pressed.whereAimed) << pressed.why;
    const size_t target = game->waitLogProgress("[btg] target ", pressed.at);
    ASSERT_NE(target, std::string::npos) << "the press went to no piece; the game logged " << loggedSince(*game, pressed.at);
    ASSERT_NE(game->log().compare(target, 15, "[btg] target 0\n"), 0) << "the press found no piece under it; screenshot "
                                                                        << shot(*game, "box_noPiece");
    game->dragTo(kOnRoot, Design{kOnRoot.x, kOnRoot.y - 40}, 8);
    Window box = 0;
    ASSERT_TRUE(game->waitProgress([&] { return (box = game->topWindowNamed("fp")) != 0; }, pressed.at))
        << "no box 100 frames after the drag; the game logged " << loggedSince(*game, pressed.at) << "; screenshot "
        << shot(*game, "box_none");
    // Let go on the box's text, then its first button (Retry) clicked.
    const size_t boxUp = game->logEnd();
    game->moveOnto(box, 0.5f, 0.15f);
    game->releaseAnywhere();
    int rx = 0, ry = 0;
    ASSERT_TRUE(game->boxFirstButton(box, rx, ry)) << "no buttons seen on the box";
    game->clickScreen(rx, ry);
    ASSERT_TRUE(game->waitWhileLogging([&] { return game->topWindowNamed("fp") == 0; }, 60))
        << "the box stays after a click on its first button";
    // The game lets go of the press the box took at once, without another input.
    const size_t letGo = game->waitLogProgress(", let go on a box", boxUp);
    EXPECT_NE(letGo, std::string::npos) << "the game still holds the press the box took; it logged " << loggedSince(*game, boxUp);
    EXPECT_EQ(game->log().find("[input] button 1 down", boxUp), std::string::npos) << game->log().substr(boxUp);

    // The next press, on the tray's gun: taken the first time, it takes a gun.
    game->moveTo(kPeaGunSlot);
    const WindowPlayer::Received again = game->pressButton(1, kPeaGunSlot);
    EXPECT_TRUE(again.got && again.whereAimed) << "the first press after the box: " << again.why << "; the game logged "
                                               << loggedSince(*game, boxUp);
    if (again.got) {
        EXPECT_NE(game->waitLogProgress(kTookAGun, again.at), std::string::npos)
            << "the press took no gun; the game logged " << loggedSince(*game, again.at);
    }
    const Design up = game->releaseButton(1);
    EXPECT_TRUE(game->near(up, kPeaGunSlot)) << "the release logged at (" << up.x << ", " << up.y << ")";
    EXPECT_EQ(game->closeAndWait(60), 0) << game->log();
}

// The saved ship of level 1-1: each piece (its structure, guns, wheels and balloons) as its name,
// template and place on the ship, and each joint (weld or motor) as its place and the pieces it
// joins, not as its name, which every drop makes anew. Places to a tenth of a unit and a
// thousandth of a radian.
std::vector<std::string> savedShip(const std::string& folder)
{
    std::vector<std::string> out;
    if (!std::filesystem::exists(folder))
        return out;
    auto numbers = [](const TiXmlElement* e) {
        std::vector<float> v;
        std::istringstream in(e && e->GetText() ? e->GetText() : "");
        for (std::string n; std::getline(in, n, ',');)
            v.push_back(std::round(std::stof(n) * 10) / 10 + 0.0f);
        return v;
    };
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (!isSavedFile(e))
            continue;
        TiXmlDocument doc;
        doc.Parse(readAll(e.path().string()).c_str());
        const TiXmlElement* gos = doc.RootElement();
        const TiXmlElement* ship = gos ? gos->FirstChildElement("go") : nullptr;
        for (const TiXmlElement* go = ship ? ship->FirstChildElement("go") : nullptr; go; go = go->NextSiblingElement("go")) {
            const std::string templs = go->Attribute("templs") ? go->Attribute("templs") : "";
            const TiXmlElement* placement = go->FirstChildElement("placement");
            const TiXmlElement* offset = placement ? placement->FirstChildElement("childOffset") : nullptr;
            const std::vector<float> at = numbers(offset ? offset->FirstChildElement("translate") : nullptr);
            const TiXmlElement* rotate = offset ? offset->FirstChildElement("rotate") : nullptr;
            const float turned = rotate && rotate->GetText() ? std::round(std::stof(rotate->GetText()) * 1000) / 1000 : 0;
            char place[96];
            std::snprintf(place, sizeof place, "at (%.1f, %.1f) turned %.3f", at.size() > 0 ? at[0] : 0.0f,
                          at.size() > 1 ? at[1] : 0.0f, turned + 0.0f);
            if (templs.rfind("/templs/ship/pieces/", 0) == 0) {
                out.push_back(std::string(go->Attribute("name") ? go->Attribute("name") : "") + " " + templs + " " + place);
            } else if (templs == "/templs/ship/weld" || templs == "/templs/ship/motor") {
                std::vector<std::string> pieces;
                const TiXmlElement* weld = go->FirstChildElement("weld");
                const TiXmlElement* list = weld ? weld->FirstChildElement("pieces") : nullptr;
                for (const TiXmlElement* p = list ? list->FirstChildElement("entry") : nullptr; p;
                     p = p->NextSiblingElement("entry"))
                    pieces.push_back(p->GetText() ? p->GetText() : "");
                std::sort(pieces.begin(), pieces.end());
                std::string joint = templs.substr(templs.rfind('/') + 1) + " " + place + " joining";
                for (const std::string& p : pieces)
                    joint += " " + p;
                out.push_back(joint);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out.empty() ? "\n  (none)" : out;
}

// A gun taken from the tray and still held when the game is killed (-9), three times in a row,
// then the ship's root dragged, and held, when it is killed a fourth time: each time started again
// on the same save folder, the ship's file holds the ship it held before the first press, every
// piece where it was and welded as it was (the root's move let go of its welds, and the ship was
// saved meanwhile), and every start shows the same material and gun bulbs in the builder (as the
// game logs what its resource display shows). Each input is made once and proven by the game's
// log: the gun's press by the gun it took, its drag by the gun entering the build space, the
// root's press by the piece it found and its drag by the save the welds let go of asked for; what
// is held is held a hundred of the game's frames before the kill, long past any save the press or
// the hold would make. The fifth start is closed through its window.
TEST_F(PlayedGameTest, APieceHeldWhenTheGameIsKilledNeverReachesTheShipsFile)
{
    // Between two starts no client of the display is left, and a display that resets as its last
    // client leaves closes a connection made meanwhile (the next start's, or this test's own): a
    // client of its own holds it for the whole run.
    const DisplayKeeper keeper(std::getenv("DISPLAY"));
    ASSERT_TRUE(keeper.up()) << "no connection to the display " << std::getenv("DISPLAY");
    // The first level begun: Enter leads to the level select, and Go into the level's builder
    // without a cutscene or dialogue.
    std::filesystem::create_directories(m_home + "/halvoreen/save/objects/playerData");
    std::ofstream(m_home + "/halvoreen/save/objects/playerData/objects.xml", std::ios::binary)
        << "<gos>\n    <go templs=\"/templs/playerData/playerData\" name=\"playerData\">\n        <playerData>\n"
           "            <startedLevels>\n                <entry>alpha</entry>\n            </startedLevels>\n"
           "            <lastLevel>0</lastLevel>\n        </playerData>\n    </go>\n</gos>\n";
    const std::string shipFolder = m_home + "/halvoreen/save/objects/playerShips/levelShip_alpha";
    // Where the gun is held, in the sky over the build zone.
    const Design heldAt{700, 400};
    const std::string showsLine = "[builder] shows material ";
    std::vector<std::string> before;
    std::string firstShown;
    constexpr int kGunKills = 3, kStarts = kGunKills + 2;
    for (int run = 1; run <= kStarts; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        std::unique_ptr<WindowPlayer> game = start("held_" + std::to_string(run) + ".log");
        ASSERT_TRUE(game);
        ASSERT_TRUE(game->attach()) << game->ending() << "\n" << game->log();
        ASSERT_NE(game->waitStartLog("music start menu"), std::string::npos) << game->ending() << "\n" << game->log();
        game->moveTo(Design{960, 540});
        const WindowPlayer::Received enter = game->key(XK_Return);
        ASSERT_TRUE(enter.got) << enter.why;
        ASSERT_NE(game->waitLogProgress("music start menu", enter.at), std::string::npos)
            << "no level select; the game logged " << loggedSince(*game, enter.at);
        const WindowPlayer::Received go = game->click(kLevelSelectGo);
        ASSERT_TRUE(go.got && go.whereAimed) << go.why;
        // The opening pans over the level first: 900 frames leave it time.
        ASSERT_NE(game->waitLogProgress("[director] state build", go.at, 900), std::string::npos)
            << "no builder; the game logged " << loggedSince(*game, go.at);
        const size_t built = game->log().find("[director] state build", go.at);
        // What the display shows, once it has shown the ship and a hundred frames more have passed.
        ASSERT_NE(game->waitLogProgress(showsLine, built), std::string::npos)
            << "the builder's resource display logs nothing; the game logged " << loggedSince(*game, built);
        game->waitProgress([] { return false; }, game->logEnd());
        const std::string log = game->log();
        const size_t lastShown = log.rfind(showsLine);
        const std::string shown = log.substr(lastShown, log.find('\n', lastShown) - lastShown);
        const std::vector<std::string> ship = savedShip(shipFolder);
        notePress("start " + std::to_string(run) + ": " + shown + "; the saved ship has " + std::to_string(ship.size()) +
                  " pieces and joints");
        if (run == 1) {
            before = ship;
            firstShown = shown;
            ASSERT_FALSE(before.empty()) << "no saved ship in " << shipFolder;
        } else {
            EXPECT_EQ(shown, firstShown) << "after " << run - 1 << " kill(s)";
            EXPECT_EQ(ship, before) << "after " << run - 1 << " kill(s), the saved ship holds" << joined(ship)
                                    << "\nwhere it held" << joined(before);
        }
        if (run == kStarts) {
            EXPECT_EQ(game->closeAndWait(60), 0) << game->log();
            EXPECT_EQ(game->log().find("zibError"), std::string::npos) << game->log();
            break;
        }

        size_t pressedAt = 0;
        const char* held = "";
        if (run <= kGunKills) {
            // The gun taken from the tray and dragged into the sky, held there.
            held = "the gun";
            game->moveTo(kPeaGunSlot);
            const WindowPlayer::Received pressed = game->pressButton(1, kPeaGunSlot);
            ASSERT_TRUE(pressed.got && pressed.whereAimed) << pressed.why;
            ASSERT_NE(game->waitLogProgress(kTookAGun, pressed.at), std::string::npos)
                << "the press took no gun; the game logged " << loggedSince(*game, pressed.at);
            game->dragTo(kPeaGunSlot, heldAt, 10);
            ASSERT_NE(game->waitLogProgress(" enters the build space", pressed.at), std::string::npos)
                << "the held gun did not follow the pointer; the game logged " << loggedSince(*game, pressed.at);
            pressedAt = pressed.at;
        } else {
            // The root pressed and dragged up, held there: it lets go of its welds, and the ship
            // is saved.
            held = "the root";
            game->moveTo(kOnRoot);
            const WindowPlayer::Received pressed = game->pressButton(1, kOnRoot);
            ASSERT_TRUE(pressed.got && pressed.whereAimed) << pressed.why;
            const size_t target = game->waitLogProgress("[btg] target ", pressed.at);
            ASSERT_NE(target, std::string::npos) << "the press went to no piece; the game logged "
                                                 << loggedSince(*game, pressed.at);
            ASSERT_NE(game->log().compare(target, 15, "[btg] target 0\n"), 0)
                << "the press found no piece under it; screenshot " << shot(*game, "held_noPiece");
            game->dragTo(kOnRoot, Design{kOnRoot.x, kOnRoot.y - 60}, 8);
            ASSERT_NE(game->waitLogProgress("[ship] saved /save/playerShips/levelShip_alpha/ship", pressed.at),
                      std::string::npos)
                << "the drag moved no piece off its welds; the game logged " << loggedSince(*game, pressed.at);
            pressedAt = pressed.at;
        }
        game->waitProgress([] { return false; }, game->logEnd());
        const size_t savedWhileHeld = game->log().find("[ship] saved", pressedAt);
        kill(game->pid(), SIGKILL);
        ASSERT_TRUE(game->waitWhileLogging([&] { return game->gone(); }, 60)) << "the game outlived SIGKILL";
        // The display, held, does not reset and forget the button the game was killed with.
        game->releaseAfterTheGame(1);
        const std::vector<std::string> afterKill = savedShip(shipFolder);
        EXPECT_EQ(afterKill, before) << "killed with " << held << " held (the game "
                                     << (savedWhileHeld == std::string::npos ? "logged no save of the ship meanwhile"
                                                                             : "saved the ship meanwhile")
                                     << "), the saved ship holds" << joined(afterKill) << "\nwhere it held"
                                     << joined(before);
    }
}

// Every level, from a save that has every level open (written as the game writes its progress:
// all six beaten, the first started, the level select on the walk's first level): each one's
// builder at its first view and its battle's first 10 s, fought with the level's starting ship,
// then left through the battle's stop button and the builder's menu. A world a game, so that the
// two walks run side by side.
void PlayedGameTest::walkLevels(size_t first, size_t end)
{
    const std::vector<std::string> levels{"1-1", "1-2", "1-3", "2-1", "2-2", "2-3"};
    std::filesystem::create_directories(m_home + "/halvoreen/save/objects/playerData");
    std::ofstream(m_home + "/halvoreen/save/objects/playerData/objects.xml", std::ios::binary)
        << "<gos>\n    <go templs=\"/templs/playerData/playerData\" name=\"playerData\">\n        <playerData>\n"
           "            <startedLevels>\n                <entry>alpha</entry>\n            </startedLevels>\n"
           "            <beatLevels>\n"
        << [] {
               std::string entries;
               for (const char* key : {"alpha", "bigFish", "canopy", "iceFloe", "stoneHarbour", "driftMines"})
                   entries += std::string("                <entry>") + key + "</entry>\n";
               return entries;
           }()
        << "            </beatLevels>\n            <lastLevel>" << first
        << "</lastLevel>\n            <lastMaxLevel>5</lastMaxLevel>\n"
           "        </playerData>\n    </go>\n</gos>\n";
    std::unique_ptr<WindowPlayer> game = start("levels_" + levels[first] + ".log");
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->attach()) << game->ending() << "\n" << game->log();
    ASSERT_NE(game->waitStartLog("music start menu"), std::string::npos) << game->ending() << "\n" << game->log();
    size_t at = game->logEnd();
    game->moveTo(Design{960, 540});
    // The first level begun: Enter goes straight to the level select.
    ASSERT_TRUE(pressUntilLogged(*game, XK_Return, "music start menu", at)) << game->log().substr(at);
    const std::string progress = m_home + "/halvoreen/save/objects/playerData/objects.xml";
    for (size_t i = first; i < end; ++i) {
        const std::string& level = levels[i];
        SCOPED_TRACE(level);
        at = game->logEnd();
        if (i == 0) {
            // The first level, begun before, has no cutscene, and its opening pan no dialogue.
            ASSERT_TRUE(clickUntilLogged(*game, kLevelSelectGo, "music start builder", at)) << game->log().substr(at);
            ASSERT_TRUE(enterThroughDialogue(*game, at, [&] { return game->log().find("[director] state build", at) != std::string::npos; }))
                << "no builder after the opening; screenshot " << shot(*game, level + "_builder");
            expectShipsBigAtTheBuildersFirstView(*game, m_shots, level);
            expectLevelsBattleFramed(*game, level);
            continue;
        }
        if (i > first) {
            // The wheel turned a step on to the next level, as the level select logs it.
            const std::string turnedTo = "[levelSelect] target " + std::to_string(i);
            const bool turned = pressUntil(
                *game, XK_Right, [&] { return game->log().find(turnedTo, at) != std::string::npos; }, level + ": the level select turned to it");
            ASSERT_TRUE(turned) << "the level select stays; screenshot " << shot(*game, level + "_levelSelect");
            at = game->logEnd();
        }
        ASSERT_TRUE(clickUntilLogged(*game, kLevelSelectGo, "music start cutscene", at)) << game->log().substr(at);
        at = game->logEnd();
        ASSERT_TRUE(pressUntilLogged(*game, XK_Escape, "music start builder", at)) << game->log().substr(at);
        // The game saves the level as the last one started.
        ASSERT_NE(readAll(progress).find("<lastLevel>" + std::to_string(i) + "</lastLevel>"), std::string::npos)
            << readAll(progress);
        ASSERT_TRUE(enterThroughDialogue(*game, at, [&] { return game->log().find("[director] state build", at) != std::string::npos; }))
            << "no builder after the dialogue; screenshot " << shot(*game, level + "_builder");
        expectShipsBigAtTheBuildersFirstView(*game, m_shots, level);
        expectLevelsBattleFramed(*game, level);
    }
    EXPECT_EQ(game->closeAndWait(60), 0) << game->log();
    EXPECT_EQ(game->log().find("zibError"), std::string::npos) << game->log();
}

TEST_F(PlayedGameTest, EveryLevelOfTheFirstWorldShowsItsShipsAtTheBuildersFirstViewAndInBattle)
{
    walkLevels(0, 3);
}

TEST_F(PlayedGameTest, EveryLevelOfTheSecondWorldShowsItsShipsAtTheBuildersFirstViewAndInBattle)
{
    walkLevels(3, 6);
}

// From the builder: the battle's first 10 s, then out of the battle to the builder and out of the
// level by the builder's menu.
void PlayedGameTest::expectLevelsBattleFramed(WindowPlayer& game, const std::string& level)
{
    size_t at = game.logEnd();
    ASSERT_TRUE(clickUntilLogged(game, kBuilderGo, "music start battle", at)) << game.log().substr(at);
    expectBattleFramed(game, level, game.waitLogProgress("[levelogic] startBattle", at));
    at = game.logEnd();
    ASSERT_TRUE(clickUntilLogged(game, kBattleStop, "music start builder", at)) << game.log().substr(at);
    ASSERT_TRUE(clickUntil(game, kBuilderMenu, [&] { return optionsShown(game); }, "builder's options menu"))
        << "no options menu; screenshot " << shot(game, level + "_options");
    at = game.logEnd();
    ASSERT_TRUE(clickUntilLogged(game, optionsWidget("buttonExitLevel"), "music start menu", at)) << game.log().substr(at);
}

} // namespace
