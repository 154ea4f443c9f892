// The widgets' own art: the button and check box of assets/ui/common.swf with their bases from
// objects/swfBases/ui/common, drawn in a hidden window (Xvfb and Mesa in the test runs) while the
// pointer is scripted through the input layer, and read back.
#include "app/MainLoop.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoGame.h"
#include "GlTestSetup.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "support/ErrorCapture.h"
#include "render/CoTextRender.h"
#include "ui/CoTutorialBox.h"
#include "ui/CoUiCheckBox.h"
#include "flow/CoLevelLogic.h"

#include "platform/Config.h"
#include "platform/Screen.h"
#include "platform/Window.h"

#include <SDL.h>

#include <fstream>
#include <iterator>

namespace {

// Reads a file from the source checkout under HV_SOURCE_DIR in binary mode and returns all of its
// bytes. If the file cannot be opened, a non-fatal failure names the path and the result is an
// empty string, so the suite goes on and the later checks fail instead.
std::string sourceFile(const std::string& relative)
{
    std::ifstream in(std::string(HV_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Design-space points. kButton and kBox match the translations of the button and the check box in
// the widgets level below. kAway lies off both widgets, so a frame there shows them at rest.
const Vec2 kButton(960, 540), kBox(400, 540), kAway(1600, 200);
// Expected face colours for the button at rest, the button under the pointer and the box's tick.
// The tests compare them with near and a tolerance of 12 rather than requiring an exact match.
const Rgba kIdle{150, 150, 150, 255}, kHover{245, 210, 40, 255}, kTick{30, 150, 60, 255};

} // namespace

class UiPixelTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. It sets up GL, fills the shared test tree with every asset
    // and object file the levels need, and then loads the widgets level. All tests share that one
    // environment, so the tests that load other levels are placed after the widget tests.
    static void SetUpTestSuite()
    {
        ensureGl();
        RenderTestTree& tree = glTestTree();
        // Each asset is copied byte for byte from the source tree into proj/bin/data in the test
        // tree, where the loader reads it.
        tree.put("proj/bin/data/assets/ui/common.swf", sourceFile("assets/ui/common.swf"));
        tree.put("proj/bin/data/assets/ui/reticle.swf", sourceFile("assets/ui/reticle.swf"));
        tree.put("proj/bin/data/assets/ui/options.swf", sourceFile("assets/ui/options.swf"));
        tree.putObjects("swfBases/ui/options/options.xml", sourceFile("objects/swfBases/ui/options/options.xml"));
        tree.put("proj/bin/data/assets/ui/victory.swf", sourceFile("assets/ui/victory.swf"));
        tree.putObjects("swfBases/ui/victory/victory.xml", sourceFile("objects/swfBases/ui/victory/victory.xml"));
        // The medals' grade animations take the common base of every sprite.
        tree.putObjects("swfBases/default.xml", sourceFile("objects/swfBases/default.xml"));
        tree.putObjects("templs/pauseMenus/victory/menu.xml", sourceFile("objects/templs/pauseMenus/victory/menu.xml"));
        // Fresh progress and an empty level list: the won level is the one the test names.
        tree.putObjects("templs/playerData/playerData.xml", sourceFile("objects/templs/playerData/playerData.xml"));
        tree.putObjects("templs/levelInfos/levelInfos.xml", "<gos/>");
        // A won level: gold at 600 material and 2 guns, silver at 900 and 4.
        tree.putObjects("levels/victory/level.xml",
                        "<gos><go name=\"logic\"><levelLogic/></go><go name=\"info\"><levelInfo><displayName>Won"
                        "</displayName><goldMaterial>600</goldMaterial><silverMaterial>900</silverMaterial><goldGun>2"
                        "</goldGun><silverGun>4</silverGun></levelInfo></go><go name=\"camera\"><camera/></go></gos>");
        // The options level puts the options menu template at (960, 540). The options tests probe
        // at offsets from that centre.
        tree.putObjects("levels/options/level.xml",
                        "<gos><go name=\"menu\" templs=\"/swf/ui/options/options\"><placement><transform>"
                        "<translate>960, 540</translate></transform></placement></go></gos>");
        // The buttons' label font (Debian's copy: the asset sources hold it only once set up).
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        tree.put("proj/bin/data/assets/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
        tree.put("proj/bin/data/assets/text/enStrings.txt", sourceFile("assets/text/enStrings.txt"));
        tree.putObjects("swfBases/ui/common/common.xml", sourceFile("objects/swfBases/ui/common/common.xml"));
        tree.putObjects("swfBases/ui/reticle/reticle.xml", sourceFile("objects/swfBases/ui/reticle/reticle.xml"));
        tree.putObjects("templs/ui/tutorial/tutorial.xml", sourceFile("objects/templs/ui/tutorial/tutorial.xml"));
        tree.putObjects("templs/game/game.xml", "<gos><go name=\"game\"><game /></go></gos>");
        // The widgets level nests the button and the check box in screen s, which has a focus
        // group and a dispatcher. The reticle at (1500, 800), the tutorial box hint and its target
        // hintTarget are placed beside s, not under it. The hint and its target use the ui space.
        tree.putObjects("levels/widgets/level.xml",
                        "<gos><go name=\"s\"><focusGroup/><uiDispatch/>"
                        "<go name=\"button\" templs=\"/swf/ui/common/button\"><placement><transform><translate>960, 540"
                        "</translate></transform></placement></go>"
                        "<go name=\"box\" templs=\"/swf/ui/common/checkBox\"><placement><transform><translate>400, 540"
                        "</translate></transform></placement></go></go>"
                        "<go name=\"reticle\" templs=\"/swf/ui/reticle/reticle\"><placement><transform><translate>"
                        "1500, 800</translate></transform></placement></go>"
                        "<go name=\"hint\" templs=\"/templs/ui/tutorial/box\"><placement><transform><translate>"
                        "1000, 100</translate></transform><spaceName>ui</spaceName></placement></go>"
                        "<go name=\"hintTarget\"><placement><transform><translate>1100, 400</translate></transform>"
                        "<spaceName>ui</spaceName></placement></go></gos>");
        // Drops the handlers and groups left on the focus stack by earlier tests, so no stale
        // group is registered when this level loads.
        for (auto& group : focusStack())
            group->m_handlers.clear();
        focusStack().clear();
        CoGame::loadLevel("/levels/widgets", {}, nullptr);
    }
    // Kills every object of whichever level is loaded last and clears the global, so later suites
    // start without it.
    static void TearDownTestSuite()
    {
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
    // One frame with the pointer there, read back.
    static void frame(TestFramebuffer& fb, Vec2 pointer)
    {
        // Follows the order of a game frame. Queued input is polled first, then the pointer is
        // placed, then one step is simulated and rendered at 1/60 s. Last, the framebuffer is read
        // back, so atDesign sees this frame's picture.
        pollInput();
        mousePosition = pointer;
        simulateAndRender(1.0f / 60);
        fb.read();
    }
};

TEST_F(UiPixelTest, ReticleShowsItsBracketsAndCentre)
{
    ErrorCapture errors;
    // Probes are given in design coordinates, and atDesign maps them into this 1280 x 720 target.
    TestFramebuffer fb(1280, 720);
    frame(fb, kAway);
    // Checks a pixel at an offset from the reticle's placement (1500, 800) for a strong red
    // channel with weak green and blue.
    auto red = [&](float dx, float dy) {
        Rgba c = fb.atDesign(1500 + dx, 800 + dy);
        return c.r > 150 && c.g < 80 && c.b < 80;
    };
    // The centre and the four diagonal points at ±112.5 must be red. The points at (-62.5, 0) and
    // (0, 75) must not be, which shows the shapes are drawn apart rather than as one filled block.
    for (Vec2 p : {Vec2(0, 0), Vec2(-112.5f, -112.5f), Vec2(112.5f, -112.5f), Vec2(-112.5f, 112.5f), Vec2(112.5f, 112.5f)})
        EXPECT_TRUE(red(p.m[0], p.m[1])) << p.m[0] << ", " << p.m[1];
    EXPECT_FALSE(red(-62.5f, 0));
    EXPECT_FALSE(red(0, 75));
    // Any error captured while drawing fails the test, and the message shows the first captured
    // text.
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.texts().front() : std::string());
}

TEST_F(UiPixelTest, ButtonLightsUpTheFrameAfterThePointerArrives)
{
    ErrorCapture errors;
    TestFramebuffer fb(1280, 720);
    frame(fb, kAway);
    // Each check below follows a single frame at the new pointer position. One frame at kButton
    // must already show the hover colour, and one frame away must bring back the idle colour.
    frame(fb, kAway);
    EXPECT_TRUE(near(fb.atDesign(kButton.m[0], kButton.m[1]), kIdle, 12)) << fb.atDesign(kButton.m[0], kButton.m[1]);
    frame(fb, kButton);
    EXPECT_TRUE(near(fb.atDesign(kButton.m[0], kButton.m[1]), kHover, 12)) << fb.atDesign(kButton.m[0], kButton.m[1]);
    frame(fb, kAway);
    EXPECT_TRUE(near(fb.atDesign(kButton.m[0], kButton.m[1]), kIdle, 12)) << fb.atDesign(kButton.m[0], kButton.m[1]);
    // The GL error state is checked after the frames as well as the captured errors.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.texts().front() : std::string());
}

TEST_F(UiPixelTest, CheckBoxShowsItsTickAfterAClick)
{
    ErrorCapture errors;
    TestFramebuffer fb(1280, 720);
    frame(fb, kBox);
    // Before any click, the box centre must not show the tick colour.
    EXPECT_FALSE(near(fb.atDesign(kBox.m[0], kBox.m[1]), kTick, 12));
    // The press and the release are each picked up by the poll of the next frame. The click
    // therefore spans two frames, with the pointer kept on the box.
    onMouseDown(1);
    frame(fb, kBox);
    onMouseUp(1);
    frame(fb, kBox);
    // The box is found as a child of screen s, where the level nests it. Both its state and the
    // pixels are checked.
    auto* box = componentOf<CoUiCheckBox>(g_currentEnv->findGo("/levels/widgets/s")->findChild("box"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(near(fb.atDesign(kBox.m[0], kBox.m[1]), kTick, 12)) << fb.atDesign(kBox.m[0], kBox.m[1]);
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.texts().front() : std::string());
}

TEST_F(UiPixelTest, TutorialBoxShowsItsFillOutlineAndPointer)
{
    ErrorCapture errors;
    GameObject* hint = g_currentEnv->findGo("/levels/widgets/hint");
    ASSERT_NE(hint, nullptr);
    // The tutorial box is pointed at hintTarget at (1100, 400). The twenty frames that follow run
    // before any probe is read.
    componentOf<CoTutorialBox>(hint)->addTarget(g_currentEnv->findGo("/levels/widgets/hintTarget"));
    TestFramebuffer fb(1280, 720);
    for (int i = 0; i < 20; ++i)
        frame(fb, kAway);
    const Rgba fill{245, 234, 188, 255}, outline{40, 51, 86, 255}, clear{76, 76, 76, 255};
    // Each probe names a point and the colour it must be near. The points at y 300 lie between the
    // box probes at y 150 and the target at y 400.
    struct Probe {
        const char* what;
        float x, y;
        Rgba expected;
    } probes[] = {
        {"box", 1100, 150, fill},
        {"outline right of the box", 1218, 150, outline},
        {"triangle below the box", 1100, 300, fill},
        {"triangle's outline beside it", 1100 + 18, 300, outline},
        {"clear beside the triangle", 1160, 300, clear},
        {"clear right of the outline", 1260, 150, clear},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(fb.atDesign(p.x, p.y), p.expected, 12)) << p.what << ": " << fb.atDesign(p.x, p.y);
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.texts().front() : std::string());
}

// Last: it replaces the widgets' level with the options menu.
TEST_F(UiPixelTest, OptionsMenuShowsItsWidgetsLabelled)
{
    ErrorCapture errors;
    // Loading replaces the widgets level in g_currentEnv. From here on, the suite's teardown kills
    // this level.
    CoGame::loadLevel("/levels/options", {}, nullptr);
    TestFramebuffer fb(1280, 720);
    frame(fb, kAway);
    frame(fb, kAway);
    GameObject* menu = g_currentEnv->findGo("/levels/options/menu");
    ASSERT_NE(menu, nullptr);
    // All seven named children of the options template must be present.
    for (const char* child : {"checkBoxMuteSound", "checkBoxMuteMusic", "checkBoxFullscreen", "buttonExitLevel",
                              "buttonQuit", "buttonCredits", "buttonClose"})
        EXPECT_NE(menu->findChild(child), nullptr) << child;
    auto* quitLabel = componentOf<CoTextRender>(menu->findChild("buttonQuit")->findChild("label"));
    ASSERT_NE(quitLabel, nullptr);
    EXPECT_EQ(quitLabel->m_text, "$(optionsQuit)");
    EXPECT_FALSE(menu->findChild("buttonExitLevel")->m_active);
    const Rgba panel{60, 70, 92, 255}, box{215, 215, 215, 255}, button{150, 150, 150, 255};
    // The three probes are offsets from the menu centre (960, 540): one on the panel, one on a
    // check box face and one on a button face.
    EXPECT_TRUE(near(fb.atDesign(960 + 300, 540 + 330), panel, 12)) << fb.atDesign(960 + 300, 540 + 330);
    EXPECT_TRUE(near(fb.atDesign(960 - 200, 540 - 250), box, 12)) << fb.atDesign(960 - 200, 540 - 250);
    EXPECT_TRUE(near(fb.atDesign(960 - 140, 540 + 120), button, 12)) << fb.atDesign(960 - 140, 540 + 120);

    // The full-screen box puts the window over the display, and back to a window of the remembered
    // client size at (80, 80), where it fits whole; switched back and forth, the remembered size
    // stays, and the screen geometry follows the window each time.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    // The window returns at (80, 80) with 960 x 540 in size, so it fits whole only on a display of
    // at least 1040 x 620.
    ASSERT_TRUE(display.w >= 1040 && display.h >= 620) << "the test's display is " << display.w << "x" << display.h;
    auto* fullScreen = componentOf<CoUiCheckBox>(menu->findChild("checkBoxFullscreen"));
    ASSERT_NE(fullScreen, nullptr);
    // Sets the remembered windowed size to 960 x 540 before the first toggle. Each return from
    // full screen is expected to restore exactly this size.
    g_config->setInt("screenSize.x", 960);
    g_config->setInt("screenSize.y", 540);
    // Position and size are returned as one vector, so a mismatch shows all four values in one
    // failure message.
    auto geometry = [&] {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        return std::vector<int>({x, y, w, h});
    };
    // The second round checks that the remembered size survives another switch into full screen
    // and back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fullScreen->toggle();
        // The window events raised by the switch are pumped before the frame runs and before SDL's
        // state is read.
        pumpMessages();
        frame(fb, kAway);
        EXPECT_EQ(g_config->getString("fullScreen", ""), "true");
        EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
        // In full screen, the window must cover the bounds of display 0 exactly.
        EXPECT_EQ(geometry(), std::vector<int>({display.x, display.y, display.w, display.h}));
        fullScreen->toggle();
        pumpMessages();
        frame(fb, kAway);
        EXPECT_EQ(g_config->getString("fullScreen", ""), "false");
        EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
        // Back in a window, it must sit at (80, 80) at 960 x 540. The config and windowSize must
        // also keep 960 x 540.
        EXPECT_EQ(geometry(), std::vector<int>({80, 80, 960, 540}));
        EXPECT_EQ(std::vector<int>({g_config->getInt("screenSize.x", 0), g_config->getInt("screenSize.y", 0)}),
                  std::vector<int>({960, 540}));
        EXPECT_EQ(std::vector<float>({windowSize.x(), windowSize.y()}), std::vector<float>({960, 540}));
    }
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.texts().front() : std::string());
}

// The options menu's own art: its buttons and check boxes light under the pointer and darken
// while pressed, the close box keeps its ring in both, and each is back at rest once the press
// slides off it (which takes nothing: Quit quits nothing here).
TEST_F(UiPixelTest, OptionsMenuWidgetsLightUnderThePointerAndDarkenWhileHeld)
{
    ErrorCapture errors;
    CoGame::loadLevel("/levels/options", {}, nullptr);
    GameObject* menu = g_currentEnv->findGo("/levels/options/menu");
    ASSERT_NE(menu, nullptr);
    TestFramebuffer fb(1280, 720);
    // A point on the menu panel away from every widget. The pointer rests here between the stages
    // of each widget.
    const Vec2 panel(960 + 300, 540 + 330);
    frame(fb, panel);
    const Rgba grey{150, 150, 150, 255}, light{215, 215, 215, 255}, lit{245, 210, 40, 255}, held{200, 140, 20, 255},
        red{190, 50, 40, 255}, litRed{250, 110, 80, 255}, heldRed{120, 30, 24, 255}, ring{250, 250, 250, 255};
    // The pointer goes to at, and colours are read at face. For the two buttons, face is 140 left
    // of at.
    const struct {
        const char* name;
        Vec2 at;
        // Probed on the face beside the label (a button's word lies in its middle).
        Vec2 face;
        Rgba rest, hover, pressed;
    } widgets[] = {
        {"Credits", {960, 660}, {820, 660}, grey, lit, held},
        {"Quit", {960, 750}, {820, 750}, grey, lit, held},
        {"the mute sound box", {760, 290}, {760, 290}, light, lit, held},
        {"the full screen box", {760, 450}, {760, 450}, light, lit, held},
        {"the close box", {1290, 210}, {1290, 210}, red, litRed, heldRed},
    };
    for (const auto& w : widgets) {
        SCOPED_TRACE(w.name);
        // Only the close box carries the ring, and it is picked out by its position.
        const bool ringed = w.at == Vec2(1290, 210);
        std::vector<std::string> wrong;
        // expect gathers mismatches in wrong instead of failing at once. A single failure then
        // lists every wrong stage of one widget under its trace.
        auto expect = [&](const char* when, const Rgba& face) {
            const Rgba shown = fb.atDesign(w.face.m[0], w.face.m[1]);
            if (!near(shown, face, 12))
                wrong.push_back(std::string(when) + ": face " + ::testing::PrintToString(shown));
            // The ring's light band, between the frame and its dark edge.
            const Rgba band = fb.atDesign(w.at.m[0] + 35, w.at.m[1]);
            if (ringed && !near(band, ring, 12))
                wrong.push_back(std::string(when) + ": ring " + ::testing::PrintToString(band));
        };
        // The stages run in order: at rest, under the pointer, pressed, held while slid off, and
        // let go off the widget.
        frame(fb, panel);
        expect("at rest", w.rest);
        frame(fb, w.at);
        expect("under the pointer", w.hover);
        // The press is made while the pointer is on the widget, and the next frame delivers it.
        onMouseDown(1);
        frame(fb, w.at);
        expect("pressed", w.pressed);
        frame(fb, panel);
        expect("pressed, the pointer slid off", w.rest);
        onMouseUp(1);
        frame(fb, panel);
        expect("let go off it", w.rest);
        EXPECT_EQ(wrong, std::vector<std::string>());
    }
    // Every press ended off its widget, so nothing was taken: the menu still lives, mute sound is
    // unchecked and no credits child was made.
    EXPECT_FALSE(menu->isDestroyed());
    EXPECT_FALSE(componentOf<CoUiCheckBox>(menu->findChild("checkBoxMuteSound"))->isChecked());
    EXPECT_EQ(menu->findChild("credits"), nullptr);
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.texts().front() : std::string());
}

// After the options menu: it loads a level of its own.
TEST_F(UiPixelTest, VictoryMenuRevealsItsMedalsInTheGradesColours)
{
    ErrorCapture errors;
    CoGame::loadLevel("/levels/victory", {}, nullptr);
    ASSERT_TRUE(g_currentEnv);
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    // The logic is pointed at this level's info object by hand before endBattle reads it.
    logic->m_levelInfo = g_currentEnv->findGo("/levels/victory/info");
    // Gold for the material, silver for the guns and so for the level.
    logic->m_materialUsed = 500;
    // 500 material is under the gold limit of 600. 3 guns is over the gold limit of 2 but within
    // the silver limit of 4.
    logic->m_gunsUsed = 3;
    // Ends the battle as won; the frames below draw the result.
    logic->endBattle(true);
    TestFramebuffer fb(1280, 720);
    frame(fb, kAway);
    const Rgba gold{240, 195, 50, 255}, silver{200, 205, 215, 255}, red{200, 40, 40, 255}, white{255, 255, 255, 255},
        green{70, 150, 80, 255}, face{50, 58, 77, 255};
    // The panel's centre: it stands in the upper part of the screen, above the closing dialogue.
    const float kPanelY = 465;
    // Probe points are placed relative to the panel centre kPanelY. The medals sit above it and
    // the go button below it.
    struct Probe {
        const char* what;
        float x, y;
        Rgba shown;
    } probes[] = {
        {"material medal", 1280 - 18, kPanelY - 170, gold},
        {"gun medal", 1280 - 18, kPanelY - 70, silver},
        {"level medal", 960 - 45, kPanelY + 70, silver},
        {"new-best badge", 1110, kPanelY + 130, red},
        {"its letters", 1110 - 32, kPanelY + 100, white},
        {"go button", 960 - 80, kPanelY + 235, green},
    };
    // Hidden at first: the panel shows through.
    for (const Probe& p : probes)
        EXPECT_TRUE(near(fb.atDesign(p.x, p.y), face, 12)) << p.what << ": " << fb.atDesign(p.x, p.y);
    // After 100 more frames the same probes must show the colours of their grades instead of the
    // panel face.
    for (int i = 0; i < 100; ++i)
        frame(fb, kAway);
    for (const Probe& p : probes)
        EXPECT_TRUE(near(fb.atDesign(p.x, p.y), p.shown, 12)) << p.what << ": " << fb.atDesign(p.x, p.y);
    // The burst behind the level's medal.
    Rgba ray = fb.atDesign(960, kPanelY + 160);
    // The ray behind the level medal is checked only for a strong red and a lower blue, not
    // against one exact colour.
    EXPECT_TRUE(ray.r > 180 && ray.b < 140) << ray;
    // Each captured error is reported as its own failure, not just the first one.
    for (const std::string& text : errors.texts())
        ADD_FAILURE() << text;
}
