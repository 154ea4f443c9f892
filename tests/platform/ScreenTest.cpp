/*
 * Tests how the screen is laid out. computeScreenGeometry fits the 1920x1080 design area into a
 * window at one uniform scale, centred with bars on the spare side. windowedPlacement places a
 * client area so the whole framed window stays on the usable display. setScreenSize applies the
 * geometry to the globals and stores the windowed size in the configuration. The ScreenConfig
 * fixture mounts a fresh temporary install and save tree and creates a new g_config for each test,
 * so configuration writes can be read back from disk.
 */
#include "fs/fileSystem.h"
#include "platform/Config.h"
#include "platform/Screen.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct GeometryCase {
    const char* what;
    float w, h;
    ViewportRect viewport;
    float scale;
};

TEST(ScreenGeometry, LetterboxesTheDesignArea)
{
    const GeometryCase cases[] = {
        {"16:9 at design size", 1920, 1080, {0, 0, 1920, 1080}, 1.0f},
        {"16:9 smaller", 1280, 720, {0, 0, 1280, 720}, 0.6666667f},
        // 16/9 as a float times 1080 lies a hair above 1920: the half difference truncates to 319.
        {"wider", 2560, 1080, {319, 0, 1920, 1080}, 1.0f},
        {"taller", 1280, 1024, {0, 152, 1280, 720}, 0.6666667f},
        {"minimum window", 640, 480, {0, 60, 640, 360}, 0.33333334f},
        {"one pixel wider", 1281, 720, {0, 0, 1280, 720}, 0.6666667f},
    };
    for (const GeometryCase& c : cases) {
        ScreenGeometry g = computeScreenGeometry(c.w, c.h);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(g.viewport.x, c.viewport.x);
        EXPECT_EQ(g.viewport.y, c.viewport.y);
        EXPECT_FLOAT_EQ(g.viewport.width, c.viewport.width);
        EXPECT_FLOAT_EQ(g.viewport.height, c.viewport.height);
        EXPECT_FLOAT_EQ(g.scale, c.scale);
    }
}

struct PlacementCase {
    const char* what;
    int width, height;
    ScreenRect usable;
    int left, top, right, bottom;
    ScreenRect placed;
};

TEST(WindowedPlacement, KeepsTheClientSizeWithTheWholeWindowOnTheDisplay)
{
    const PlacementCase cases[] = {
        {"fits at (80, 80)", 1000, 600, {0, 0, 1280, 720}, 0, 0, 0, 0, {80, 80, 1000, 600}},
        {"as large as the display", 1280, 720, {0, 0, 1280, 720}, 0, 0, 0, 0, {0, 0, 1280, 720}},
        {"moved left and up just enough", 1240, 660, {0, 0, 1280, 720}, 0, 0, 0, 0, {40, 60, 1240, 660}},
        {"the frame fits too", 1000, 600, {0, 32, 1920, 1048}, 4, 30, 4, 4, {84, 142, 1000, 600}},
        {"the frame pushes it back", 1272, 686, {0, 0, 1280, 720}, 4, 30, 4, 4, {4, 30, 1272, 686}},
        {"larger than the display: cut", 1920, 1080, {0, 0, 1280, 720}, 2, 20, 2, 2, {2, 20, 1276, 698}},
        {"on a second display", 800, 600, {1920, 0, 1280, 720}, 0, 0, 0, 0, {2000, 80, 800, 600}},
        {"an empty size is one pixel", 0, -5, {0, 0, 1280, 720}, 0, 0, 0, 0, {80, 80, 1, 1}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenRect r = windowedPlacement(c.width, c.height, c.usable, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}),
                  std::vector<int>({c.placed.x, c.placed.y, c.placed.width, c.placed.height}));
    }
}

class ScreenConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hvScreenXXXXXX";
        // mkdtemp replaces the XXXXXX in the writable array and returns the created directory's
        // path.
        root = mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/install");
        std::filesystem::create_directories(root + "/save");
        fs::initMounts(root + "/install/", root + "/save");
        g_config = new Config("/config/config.xml");
    }
    void TearDown() override
    {
        // The configuration is released before its directory is removed.
        g_config = nullptr;
        std::filesystem::remove_all(root);
    }
    std::string configText() const
    {
        std::ifstream in(root + "/save/config/config.xml");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string root;
};

TEST_F(ScreenConfig, AWindowedSizeIsRememberedAtOnce)
{
    setScreenSize(1280, 1024);
    EXPECT_EQ(viewportRect.y, 152);
    EXPECT_FLOAT_EQ(screenScale.x(), 0.6666667f);
    EXPECT_FLOAT_EQ(screenScaleInv.y(), 1.5f);
    std::string text = configText();
    EXPECT_NE(text.find("<x>1280</x>"), std::string::npos) << text;
    EXPECT_NE(text.find("<y>1024</y>"), std::string::npos) << text;
    EXPECT_NE(text.find("<fullScreen>false</fullScreen>"), std::string::npos) << text;

    // A point in the letterbox maps outside the design area; the viewport's corner is the origin.
    Vec2 p = windowToDesign(Vec2(0, 152));
    EXPECT_FLOAT_EQ(p.x(), 0);
    EXPECT_FLOAT_EQ(p.y(), 0);
    Vec2 q = windowToDesign(Vec2(640, 100));
    // The x coordinate maps as (640 - 0) * 1.5 = 960. The y coordinate, 100, lies above the
    // viewport's top at 152, so it maps to a negative design value.
    EXPECT_FLOAT_EQ(q.x(), 960);
    EXPECT_LT(q.y(), 0);
}

TEST_F(ScreenConfig, FullScreenSizesAreNotRememberedAndMinimisingChangesNothing)
{
    g_config->setBool("fullScreen", true);
    setScreenSize(2560, 1440);
    EXPECT_EQ(g_config->peekInt("screenSize.x", -1), -1);
    EXPECT_FLOAT_EQ(screenScale.x(), 4.0f / 3.0f);

    g_config->setBool("fullScreen", false);
    // A zero size, as when the window is minimised, leaves the scale from the previous call
    // unchanged and stores nothing.
    setScreenSize(0, 0);
    EXPECT_FLOAT_EQ(screenScale.x(), 4.0f / 3.0f);
    EXPECT_EQ(g_config->peekInt("screenSize.x", -1), -1);
}

} // namespace
