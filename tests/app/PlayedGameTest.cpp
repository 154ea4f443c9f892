// The game binary played from an empty save folder, driven only through its window: key presses,
// pointer motion and button presses are made by the X server's test extension, as a player's
// would be. Each stage is checked on a screenshot of the window (the colours of the regions that
// show it) and on the game's log; the program is then closed through its window, started again,
// and its save read back.
#include "support/DevTreeCopy.h"
#include "support/GameWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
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

// The game's window seen and played through the X server.
class WindowPlayer {
public:
    WindowPlayer(pid_t pid, std::string logPath) : m_pid(pid), m_logPath(std::move(logPath))
    {
        m_display = XOpenDisplay(nullptr);
    }
    ~WindowPlayer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    WindowPlayer(const WindowPlayer&) = delete;
    WindowPlayer& operator=(const WindowPlayer&) = delete;

    static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Waits for the game's window to show; whether it did.
    bool attach(int seconds)
    {
        if (!m_display)
            return false;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end && !gone()) {
            m_window = findWindow(m_display, DefaultRootWindow(m_display), "Halvoreen", m_pid);
            XWindowAttributes a{};
            if (m_window && XGetWindowAttributes(m_display, m_window, &a) && a.map_state == IsViewable) {
                m_width = a.width;
                m_height = a.height;
                return true;
            }
            sleepMs(100);
        }
        return false;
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

    std::string log() const { return readAll(m_logPath); }
    // Waits until the log holds the text after position from; its position, or npos.
    size_t waitLog(const std::string& text, int seconds, size_t from = 0)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            const size_t at = log().find(text, from);
            if (at != std::string::npos)
                return at;
            if (gone())
                return log().find(text, from);
            sleepMs(50);
        }
        return std::string::npos;
    }
    size_t logEnd() const { return log().size(); }

    // The window pixel of a design point: the game letterboxes the 16:9 design area into the window.
    void toWindow(const Design& p, int& x, int& y) const
    {
        const float scale = std::min(float(m_width) / 1920.0f, float(m_height) / 1080.0f);
        const float left = (float(m_width) - 1920.0f * scale) * 0.5f;
        const float top = (float(m_height) - 1080.0f * scale) * 0.5f;
        x = int(std::lround(left + p.x * scale));
        y = int(std::lround(top + p.y * scale));
    }
    void moveTo(const Design& p)
    {
        int x = 0, y = 0;
        toWindow(p, x, y);
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
        XFlush(m_display);
        sleepMs(60);
    }
    // Moves in steps, so that the game sees the way and not only the ends.
    void dragTo(const Design& from, const Design& to, int steps)
    {
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            moveTo(Design{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down, CurrentTime);
        XFlush(m_display);
        sleepMs(120);
    }
    void click(const Design& p)
    {
        moveTo(p);
        sleepMs(150);
        button(true);
        button(false);
    }
    void key(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        XTestFakeKeyEvent(m_display, code, true, CurrentTime);
        XFlush(m_display);
        sleepMs(120);
        XTestFakeKeyEvent(m_display, code, false, CurrentTime);
        XFlush(m_display);
        sleepMs(120);
    }

    // The window's pixels now.
    bool screenshot()
    {
        XImage* image = XGetImage(m_display, m_window, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
        if (!image)
            return false;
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
    // The share of the design rectangle's pixels (of the last screenshot) that the test accepts.
    float share(const Design& min, const Design& max, const std::function<bool(const Rgb&)>& accept) const
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        toWindow(min, x0, y0);
        toWindow(max, x1, y1);
        x0 = std::clamp(x0, 0, m_width);
        x1 = std::clamp(x1, 0, m_width);
        y0 = std::clamp(y0, 0, m_height);
        y1 = std::clamp(y1, 0, m_height);
        int n = 0, hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                ++n;
                hits += accept(m_pixels[size_t(y) * size_t(m_width) + size_t(x)]) ? 1 : 0;
            }
        return n ? float(hits) / float(n) : 0.0f;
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

    // Closes the window as the window manager would, and waits for the process to end; its
    // exit status, or -1 when it had to be killed.
    int closeAndWait(int seconds)
    {
        closeWindow("Halvoreen", m_pid);
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end && !gone())
            sleepMs(50);
        if (!gone()) {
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
    std::vector<Rgb> m_pixels;
};

// Design points of what the player presses, from the game's own screens.
const Design kLevelSelectGo{1700, 720};
const Design kBuilderGo{1780, 70};
const Design kFastForward{1740, 70};
const Design kVictoryGo{960, 775};
// The pea gun's slot in the builder's tray, and the spot of level 1-1's build screen where the gun,
// held where it was pressed, lands on the block beside the root (root + (41, -31)).
const Design kPeaGunSlot{65, 150};
const Design kBesideRoot{981.5f, 943};

class PlayedGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        char tmpl[] = "/tmp/hvPlayedXXXXXX";
        m_home = mkdtemp(tmpl);
        m_tree = makeDevTreeCopy(HV_SOURCE_DIR);
        m_cleanup.paths = {m_home, m_tree};
        // Screenshots of failed stages stay here.
        m_shots = std::filesystem::temp_directory_path() / "hvPlayedShots";
        std::filesystem::create_directories(m_shots);
    }
    std::unique_ptr<WindowPlayer> start(const std::string& logName)
    {
        const std::string logPath = m_home + "/" + logName;
        const pid_t pid = startGame(HV_GAME_BINARY, m_tree + "/install", m_home, logPath, HV_LSAN_SUPPRESSIONS);
        if (pid < 0)
            return nullptr;
        return std::make_unique<WindowPlayer>(pid, logPath);
    }
    std::string shot(WindowPlayer& game, const std::string& stage)
    {
        game.screenshot();
        return game.keepScreenshot((m_shots / (stage + ".ppm")).string());
    }

    std::string m_home, m_tree;
    std::filesystem::path m_shots;
    RemoveOnExit m_cleanup;
};

// Colour classes of the game's screens.
bool skyBlue(const Rgb& c) { return c.b > 150 && c.b > c.r + 40; }
bool titleOrange(const Rgb& c) { return c.r > 180 && c.g > 90 && c.g < 210 && c.b < 100; }
bool nightDark(const Rgb& c) { return c.r + c.g + c.b < 150; }
bool wheelBrown(const Rgb& c) { return c.r > 80 && c.r > c.g + 15 && c.g > c.b && c.b < 90; }
bool buttonGreen(const Rgb& c) { return c.g > 120 && c.g > c.r + 30 && c.g > c.b + 30; }
bool grassGreen(const Rgb& c) { return c.g > 90 && c.g > c.r + 20 && c.g > c.b + 30; }
bool hudGrey(const Rgb& c) { return c.r > 120 && std::abs(c.r - c.g) < 15 && std::abs(c.g - c.b) < 15; }
bool panelNavy(const Rgb& c) { return c.r < 90 && c.b > c.r + 10 && c.b < 140; }
bool medalGold(const Rgb& c) { return c.r > 200 && c.g > 150 && c.b < 120; }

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

TEST_F(PlayedGameTest, FromAnEmptySaveToAWonFirstLevelAndBackAfterARestart)
{
    std::unique_ptr<WindowPlayer> game = start("first.log");
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->attach(120)) << game->log();
    // Checks a stage on a screenshot: each region's share of pixels of its colour class.
    struct Region {
        Design min, max;
        bool (*colour)(const Rgb&);
        float least;
    };
    // Waits (up to 30 s) for a stage to show on the window: each region's share of pixels of its
    // colour class; the last screenshot is kept when it does not.
    auto expectScreen = [&](const std::string& stage, std::initializer_list<Region> regions) {
        std::string failures;
        for (int attempt = 0; attempt < 100; ++attempt) {
            game->screenshot();
            failures.clear();
            for (const Region& r : regions) {
                const float got = game->share(r.min, r.max, r.colour);
                if (got < r.least)
                    failures += "region (" + std::to_string(r.min.x) + ", " + std::to_string(r.min.y) + ")-(" +
                                std::to_string(r.max.x) + ", " + std::to_string(r.max.y) + "): " + std::to_string(got) +
                                " of the colour, wanted " + std::to_string(r.least) + "\n";
            }
            if (failures.empty())
                return;
            WindowPlayer::sleepMs(300);
        }
        ADD_FAILURE() << stage << ":\n" << failures << "screenshot " << shot(*game, stage);
    };

    // The start screen: its music starts once the data is built and the screen is up.
    ASSERT_NE(game->waitLog("music start menu", 120), std::string::npos) << game->log();
    expectScreen("1_start", {{{0, 0}, {1920, 60}, skyBlue, 0.9f}, {{600, 150}, {1330, 240}, titleOrange, 0.15f}});

    // Enter: the opening cutscene; Esc skips it to the level select.
    size_t at = game->logEnd();
    game->moveTo(Design{960, 540});
    game->key(XK_Return);
    ASSERT_NE(game->waitLog("music start cutscene", 30, at), std::string::npos) << game->log().substr(at);
    expectScreen("2_intro", {{{0, 750}, {1920, 1080}, nightDark, 0.6f}});
    at = game->logEnd();
    game->key(XK_Escape);
    ASSERT_NE(game->waitLog("music start menu", 30, at), std::string::npos) << game->log().substr(at);
    expectScreen("3_levelSelect", {{{645, 375}, {705, 435}, wheelBrown, 0.6f}, {{1620, 700}, {1780, 740}, buttonGreen, 0.5f}});

    // Go: the first level's cutscene; Esc enters the level.
    at = game->logEnd();
    game->click(kLevelSelectGo);
    ASSERT_NE(game->waitLog("music start cutscene", 30, at), std::string::npos) << game->log().substr(at);
    WindowPlayer::sleepMs(1500);
    at = game->logEnd();
    game->key(XK_Escape);
    ASSERT_NE(game->waitLog("music start builder", 30, at), std::string::npos) << game->log().substr(at);
    // Enter skips the pan to the dialogue, and steps through its lines.
    for (int i = 0; i < 20; ++i) {
        game->key(XK_Return);
        WindowPlayer::sleepMs(400);
    }
    WindowPlayer::sleepMs(1500);
    // The ground right of the builder's left bar.
    expectScreen("4_build", {{{400, 1000}, {1920, 1080}, grassGreen, 0.9f}, {{1700, 40}, {1860, 100}, buttonGreen, 0.5f}});

    // The pea gun dragged from the tray onto the block beside the root, where it is welded.
    game->moveTo(kPeaGunSlot);
    WindowPlayer::sleepMs(300);
    game->button(true);
    game->dragTo(kPeaGunSlot, kBesideRoot, 20);
    WindowPlayer::sleepMs(300);
    game->button(false);
    WindowPlayer::sleepMs(500);

    // Go: the battle.
    at = game->logEnd();
    game->click(kBuilderGo);
    ASSERT_NE(game->waitLog("music start battle", 30, at), std::string::npos) << game->log().substr(at);
    WindowPlayer::sleepMs(500);
    expectScreen("5_battle", {{{1260, 40}, {1540, 100}, hudGrey, 0.5f}, {{0, 1000}, {1920, 1080}, grassGreen, 0.9f}});
    // Fast-forward held until the battle is decided.
    game->moveTo(kFastForward);
    WindowPlayer::sleepMs(200);
    game->button(true);
    const size_t end = game->waitLog("[levelogic] end", 400, at);
    game->button(false);
    ASSERT_NE(end, std::string::npos) << game->log().substr(at);
    ASSERT_NE(game->waitLog("music start mBattleWon", 30, at), std::string::npos) << game->log().substr(at);
    WindowPlayer::sleepMs(4000);
    expectScreen("6_victory", {{{600, 560}, {1300, 800}, panelNavy, 0.5f}, {{900, 540}, {1020, 660}, medalGold, 0.3f}});

    // The victory menu's Go, the end dialogue, and the level select with the first level's medal.
    at = game->logEnd();
    game->click(kVictoryGo);
    for (int i = 0; i < 20 && game->log().find("music start menu", at) == std::string::npos; ++i) {
        WindowPlayer::sleepMs(400);
        game->key(XK_Return);
    }
    ASSERT_NE(game->waitLog("music start menu", 30, at), std::string::npos) << game->log().substr(at);
    WindowPlayer::sleepMs(3000);
    expectScreen("7_levelSelectWon", {{{645, 375}, {705, 435}, wheelBrown, 0.3f}, {{795, 570}, {835, 610}, medalGold, 0.1f}});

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

    // Started again over the same save: Enter goes straight to the level select.
    game = start("second.log");
    ASSERT_TRUE(game->attach(120)) << game->log();
    ASSERT_NE(game->waitLog("music start menu", 120), std::string::npos) << game->log();
    WindowPlayer::sleepMs(1500);
    at = game->logEnd();
    game->moveTo(Design{960, 540});
    game->key(XK_Return);
    ASSERT_NE(game->waitLog("music start menu", 30, at), std::string::npos) << game->log().substr(at);
    WindowPlayer::sleepMs(3000);
    EXPECT_EQ(game->log().find("music start cutscene"), std::string::npos);
    expectScreen("8_secondRun", {{{645, 375}, {705, 435}, wheelBrown, 0.3f}, {{795, 570}, {835, 610}, medalGold, 0.1f}});
    EXPECT_EQ(game->closeAndWait(60), 0) << game->log();
    EXPECT_EQ(game->log().find("zibError"), std::string::npos) << game->log();
    // Every text the game shows is in its strings file.
    EXPECT_EQ(game->log().find("[strings]"), std::string::npos) << game->log();
}

} // namespace
