// Ship pictures of the levels' ships, rendered into the working folder's "save" folder in a hidden
// window (Xvfb and Mesa in the test runs) and read back from the PNG.
#include "core/Env.h"
#include "core/TemplDir.h"
#include "flow/ShipImages.h"
#include "render/SourceImage.h"

#include "render/GlTestSetup.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string piece(const std::string& name, float x, float y, const char* color)
{
    return "<go name=\"" + name + "\"><placement><childOffset><translate>" + std::to_string(x) + ", " +
           std::to_string(y) +
           "</translate></childOffset></placement><renderLayer/><piece/><body/><shapeSource><shape><convexPoly><vertices>"
           "<entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry></vertices>"
           "</convexPoly></shape></shapeSource><shapeRenderFill><color>" +
           color + "</color></shapeRenderFill></go>";
}

// The working folder is the install folder while a test runs.
class ShipImages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureGl(); }
    void SetUp() override
    {
        char* old = getcwd(nullptr, 0);
        m_oldCwd = old ? old : "";
        std::free(old);
        ASSERT_EQ(chdir(glTestTree().install().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(m_oldCwd.c_str()), 0); }

    std::string m_oldCwd;
};

TEST_F(ShipImages, AMirroredLevelShipIsDrawnCentredOnItsBoundsAtZoomFourTenths)
{
    RenderTestTree& tree = glTestTree();
    tree.putObjects("templs/playerData/playerData.xml", "<gos><go name=\"playerData\"><playerData/></go></gos>");
    tree.putObjects("templs/levelInfos/levelInfos.xml",
                    "<gos><go name=\"1-1\"><levelInfo><displayName>Test Run</displayName></levelInfo></go></gos>");
    // Red and blue side by side, green further out and higher: the box runs from -50 to 150 once
    // mirrored, so its centre is 50 units right of the ship's origin.
    tree.putObjects("templs/sh/ships.xml", "<gos><go name=\"boat\" instance=\"false\"><placement/><ship/>" +
                                               piece("red", -30, 0, "1, 0, 0, 1") +
                                               piece("blue", 30, 0, "0, 0, 1, 1") +
                                               piece("green", -130, -40, "0, 1, 0, 1") + "</go></gos>");
    tree.putObjects("levels/spLevels/production/w1/01_testRun/level/level.xml",
                    "<gos><go name=\"rock\"><placement/></go><go name=\"boat1\" templs=\"/templs/sh/boat\"><placement>"
                    "<transform><translate>500, 0</translate><xmirror/></transform></placement></go></gos>");
    tree.putObjects("levels/shipImageUtil/stage.xml", "<gos></gos>");

    TestFramebuffer fb(1280, 720);
    ErrorCapture errors;
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    renderShipImages(env.get());
    env->killAll();
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");

    // Written whole under its one name, no temporary file left beside it.
    EXPECT_EQ(tree.list("proj/bin/save"), std::vector<std::string>{"ship_templs_sh_boat.png"});
    SourceImage image("/root/save/ship_templs_sh_boat.png");
    ASSERT_TRUE(image.m_decoded);
    ASSERT_EQ(image.m_width, 1280);
    ASSERT_EQ(image.m_height, 720);
    auto at = [&](float worldX, float worldY) {
        // Zoom 0.4 around the bounds' centre (50, 0); 2/3 of a pixel per design unit.
        const int x = int((960 + 0.4f * (worldX - 50)) * 2 / 3);
        const int y = int((540 + 0.4f * worldY) * 2 / 3);
        const uint8_t* p = &image.m_pixels[(size_t(y) * 1280 + size_t(x)) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    const struct {
        const char* what;
        float x, y;
        Rgba expected;
    } cases[] = {
        {"the red piece, mirrored to the right", 30, 0, Rgba{255, 0, 0, 255}},
        {"the blue piece, mirrored to the left", -30, 0, Rgba{0, 0, 255, 255}},
        {"the green piece, above and furthest right", 130, -40, Rgba{0, 255, 0, 255}},
        {"between red and blue", 0, 0, Rgba{0, 0, 0, 0}},
        {"below the green piece", 130, 10, Rgba{0, 0, 0, 0}},
        {"left of the ship", -80, 0, Rgba{0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Rgba got = at(c.x, c.y);
        EXPECT_TRUE(near(got, c.expected, 3)) << c.what << ": " << got;
    }
}

TEST(ShipImageName, EverySlashOfThePathBecomesAnUnderscore)
{
    EXPECT_EQ(shipImageFileName("/templs/ship/enemies/raft"), "save/ship_templs_ship_enemies_raft.png");
    EXPECT_EQ(shipImageFileName("/a/../../b"), "save/ship_a_.._.._b.png");
}

} // namespace
