// The battle camera: its moves, zoom, world bounds and shake on their own, then a camera object in
// a small level with ships, driven through the input layer.
#include "ship/ShipLevel.h"

#include "support/ErrorCapture.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/WoThinker.h"
#include "flow/CoCamera.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ui/CoUiButton.h"
#include "support/InputReset.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDt = 1.0f / 60;
const Vec2 kView(1920, 1080);

TEST(CameraMoves, EaseCoversFiveThousandUnitsInNineteenThinks)
{
    Vec2 corner(0, 0), velocity;
    const Vec2 target(3000, 4000);
    std::vector<float> steps;
    while (!(corner == target) && steps.size() < 100) {
        const Vec2 before = corner;
        CoCamera::easeCorner(corner, velocity, target, kDt);
        const float step = length(corner - before);
        steps.push_back(step);
        EXPECT_NEAR(length(velocity), step / kDt, 0.05f);
    }
    ASSERT_EQ(steps.size(), 19u);
    EXPECT_NEAR(steps[0], 500.0f, 0.01f);
    float left = 4500;
    for (size_t i = 1; i < 18; ++i) {
        const float expected = 0.1f * left > 200 ? 0.1f * left : 200;
        EXPECT_NEAR(steps[i], expected, 0.05f) << i;
        left -= steps[i];
    }
    EXPECT_LT(steps[18], 200.0f);
    EXPECT_NEAR(steps[18], left, 0.05f);
    // At rest on the target: no move, no velocity.
    CoCamera::easeCorner(corner, velocity, target, kDt);
    EXPECT_EQ(corner, target);
    EXPECT_EQ(velocity, Vec2());
}

TEST(CameraMoves, SpringCapsItsSpeedAndItsChangeOfSpeed)
{
    const struct {
        const char* name;
        Vec2 velocity;
        Vec2 expected;
    } cases[] = {
        // Far away from rest: the desired 4000 is reached at 20000 per second per second.
        {"from rest", Vec2(0, 0), Vec2(20000 * kDt, 0)},
        // Arriving faster than the cap: it slows down by 20000 x dt, no more.
        {"arriving fast", Vec2(30000, 0), Vec2(30000 - 20000 * kDt, 0)},
        // Near the cap: it settles on it exactly.
        {"near the cap", Vec2(4100, 0), Vec2(4000, 0)},
    };
    for (const auto& c : cases) {
        Vec2 corner(0, 0), velocity = c.velocity;
        CoCamera::springCorner(corner, velocity, Vec2(5000, 0), kDt);
        EXPECT_NEAR(velocity.m[0], c.expected.m[0], 0.05f) << c.name;
        EXPECT_NEAR(corner.m[0], velocity.m[0] * kDt, 0.01f) << c.name;
    }
    // Left alone for a long time it never passes the desired speed's cap.
    Vec2 corner(0, 0), velocity;
    for (int i = 0; i < 600; ++i) {
        CoCamera::springCorner(corner, velocity, Vec2(100000, -100000), kDt);
        ASSERT_LE(length(velocity), 4000.5f) << i;
    }
}

TEST(CameraMoves, ZoomOfASideBelowOneUnitUsesOne)
{
    StrongPtr<CoCamera> camera(new CoCamera);
    camera->m_viewSize = kView;
    const struct {
        Rect shown;
        float zoom;
    } cases[] = {
        {Rect(0, 0, 3840, 2160), 0.5f},
        {Rect(5, 5, 5.5f, 5.5f), 1080.0f},
        {Rect(0, 0, 3840, 0.2f), 0.5f},
        {Rect(0, 0, 0, 540), 2.0f},
        {Rect(10, 0, 0, 540), 2.0f},
    };
    for (const auto& c : cases) {
        camera->m_current = c.shown;
        EXPECT_FLOAT_EQ(camera->currentScale(), c.zoom) << c.shown.x0 << " " << c.shown.x1;
    }
}

TEST(CameraMoves, TheWrittenViewStaysInsideTheWorld)
{
    const struct {
        const char* name;
        Vec2 size;
        Vec2 centre;
        float zoom;
        Rect shown;
    } cases[] = {
        {"inside", kView, Vec2(0, -1000), 1, Rect(-960, -1540, 960, -460)},
        {"taller than 5700", kView, Vec2(0, -2000), 0.1f, Rect(-5066.6665f, -5500, 5066.6665f, 200)},
        {"bottom below 200", kView, Vec2(0, 0), 1, Rect(-960, -880, 960, 200)},
        {"top above -5500", kView, Vec2(0, -5400), 1, Rect(-960, -5500, 960, -4420)},
        {"right past 9200", kView, Vec2(9000, -1000), 1, Rect(7280, -1540, 9200, -460)},
        {"left past -9000", kView, Vec2(-9000, -1000), 1, Rect(-9000, -1540, -7080, -460)},
        {"wider than 18200: the left edge wins", Vec2(4000, 100), Vec2(0, -1000), 0.2f,
         Rect(-9000, -1250, 11000, -750)},
    };
    for (const auto& c : cases) {
        Vec2 centre = c.centre;
        float zoom = c.zoom;
        CoCamera::clampView(centre, zoom, c.size);
        const Rect v = CoCamera::viewRect(centre, c.size, zoom);
        EXPECT_NEAR(v.x0, c.shown.x0, 0.05f) << c.name;
        EXPECT_NEAR(v.y0, c.shown.y0, 0.05f) << c.name;
        EXPECT_NEAR(v.x1, c.shown.x1, 0.05f) << c.name;
        EXPECT_NEAR(v.y1, c.shown.y1, 0.05f) << c.name;
    }
}

// A level with a camera, ships of one 40 x 40 block each and a control object with a focus group.
class CameraLevel : public ::testing::Test, public ShipLevel {
protected:
    CameraLevel()
    {
        putTemplates("templs/ship/enemyIndicator/indicators.xml", indicators());
        resetInput();
    }
    ~CameraLevel() override
    {
        if (env)
            env->killAll();
        env = nullptr;
        resetInput();
    }
    static void resetInput()
    {
        for (int b : {1, 2, 4, 5})
            onMouseUp(b);
        onKeyUp(9);
        clearTestInput();
    }
    static std::string indicator(const std::string& name)
    {
        return "<go name=\"" + name + "\"><placement><spaceName>ui</spaceName></placement>"
               "<shapeSource><shape><convexPoly><vertices><entry>-50, -50</entry><entry>0, -50</entry>"
               "<entry>0, 50</entry><entry>-50, 50</entry></vertices></convexPoly></shape></shapeSource>"
               "<uiTarget/><uiButton/><go name=\"textLabel\"><placement/><textRender/></go></go>";
    }
    static std::string indicators() { return "<gos>" + indicator("right") + indicator("left") + "</gos>"; }
    static std::string shipAt(const std::string& name, float x)
    {
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, -1000) +
               "</transform></placement><ship/>" + shipTest::part("b", "block", 0, 0) + "</go>";
    }
    // The level: the camera, the ships at those x and more objects.
    void loadLevel(std::initializer_list<float> shipXs, const std::string& extra = "",
                   const std::string& camera = "<camera/>")
    {
        std::string gos = "<go name=\"camera\">" + camera + "</go><go name=\"hud\"><focusGroup/></go>" + extra;
        int i = 0;
        for (float x : shipXs)
            gos += shipAt("ship" + std::to_string(i++), x);
        ASSERT_TRUE(load("<gos>" + gos + "</gos>"));
        cam = go("camera")->getComponentOrWarn<CoCamera>();
        world = env->getWoGraphical("default");
        ASSERT_TRUE(cam && world);
    }
    // Shows the rectangle centred there at that zoom, at once.
    void show(const Vec2& centre, float zoom = 1)
    {
        cam->moveTo(centre, zoom, 0);
        frame();
    }
    void frame(Vec2 pointer = Vec2(500, 500))
    {
        pollInput();
        mousePosition = pointer;
        env->m_woThinker->think(kDt);
    }
    static void notch(int button)
    {
        onMouseDown(button);
        pollInput();
        onMouseUp(button);
        pollInput();
    }
    std::string label(GameObject* indicator)
    {
        return componentOf<CoTextRender>(indicator->findChild("textLabel"))->m_text;
    }

    CoCamera* cam = nullptr;
    WoGraphical* world = nullptr;
};

TEST_F(CameraLevel, ShakesOnlyYAndNeverTheShownRectangle)
{
    loadLevel({});
    show(Vec2(0, -1000), 2);
    cam->shake();
    frame();
    EXPECT_FLOAT_EQ(world->m_center.m[0], 0);
    EXPECT_FLOAT_EQ(world->m_center.m[1], -1000 + std::cos(80 * 0.15f) / 2 * 5);
    EXPECT_FLOAT_EQ(cam->m_shakeTimer, 0.15f - kDt);
    int shaking = 1;
    for (; shaking < 20 && cam->isShaking(); ++shaking) {
        frame();
        EXPECT_FLOAT_EQ(world->m_center.m[0], 0);
        EXPECT_LE(std::fabs(world->m_center.m[1] + 1000), 2.5f + 1e-3f);
    }
    EXPECT_GE(shaking, 9);
    EXPECT_LE(shaking, 10);
    frame();
    EXPECT_EQ(world->m_center, Vec2(0, -1000));
    EXPECT_EQ(cam->m_current.center(), Vec2(0, -1000));
}

TEST_F(CameraLevel, ClampsTheWrittenViewButNotTheShownRectangle)
{
    loadLevel({});
    show(Vec2(9500, 1000), 1);
    EXPECT_EQ(cam->m_current, Rect(8540, 460, 10460, 1540));
    EXPECT_EQ(world->m_center, Vec2(8240, -340));
    EXPECT_FLOAT_EQ(world->m_zoom, 1);
}

TEST_F(CameraLevel, InitialViewReachesTheViewSizeToEachSide)
{
    loadLevel({}, "", "<camera><setInitial>true</setInitial><initialCenter>100, -2000</initialCenter>"
                      "<initialScale>3</initialScale></camera>");
    EXPECT_EQ(world->m_center, Vec2(100, -2000));
    EXPECT_FLOAT_EQ(world->m_zoom, 3);
    EXPECT_EQ(cam->m_current, Rect(-1820, -3080, 2020, -920));
    EXPECT_EQ(cam->m_target, cam->m_current);
    frame();
    EXPECT_FLOAT_EQ(world->m_zoom, 0.5f);
    EXPECT_EQ(world->m_center, Vec2(100, -2000));
}

TEST_F(CameraLevel, InitialViewWithoutCentreOrScaleIsReportedAndIgnored)
{
    for (const char* given : {"<initialCenter>100, -2000</initialCenter>", "<initialScale>3</initialScale>", ""}) {
        ErrorCapture errors;
        loadLevel({}, "", std::string("<camera><setInitial>true</setInitial>") + given + "</camera>");
        EXPECT_TRUE(errors.contains("without initialCenter and initialScale")) << given;
        EXPECT_FALSE(cam->m_setInitial);
        // The camera keeps the view the render world had.
        EXPECT_EQ(world->m_center, Vec2(960, 540)) << given;
        EXPECT_EQ(cam->m_current, Rect(0, 0, 1920, 1080)) << given;
        env->killAll();
        env = nullptr;
    }
}

TEST_F(CameraLevel, DragMovesTheViewOneToOneOnScreen)
{
    loadLevel({});
    show(Vec2(0, -1000), 2);
    frame(Vec2(500, 500));
    EXPECT_FALSE(cam->m_userMoving);
    onMouseDown(2);
    frame(Vec2(600, 550));
    EXPECT_EQ(world->m_center, Vec2(-50, -1025));
    EXPECT_EQ(cam->m_mode, 0);
    EXPECT_TRUE(cam->m_userMoving);
    EXPECT_FLOAT_EQ(cam->m_userMoveTimer, 1.0f - kDt);
    onMouseUp(2);
    frame(Vec2(700, 700));
    EXPECT_EQ(world->m_center, Vec2(-50, -1025));
    // The flag stays up one input step after the timer has run out.
    int steps = 0;
    while (cam->m_userMoveTimer > 0 && steps < 100) {
        frame(Vec2(700, 700));
        ++steps;
        EXPECT_TRUE(cam->m_userMoving);
    }
    EXPECT_TRUE(cam->m_userMoving);
    frame(Vec2(700, 700));
    EXPECT_FALSE(cam->m_userMoving);
}

TEST_F(CameraLevel, AnObjectHeldInPanGoDragsUntilItIsKilled)
{
    loadLevel({}, "<go name=\"tool\"/>");
    show(Vec2(0, -1000), 1);
    cam->m_panGo = go("tool");
    frame(Vec2(400, 500));
    EXPECT_EQ(world->m_center, Vec2(100, -1000));
    go("tool")->kill();
    frame(Vec2(300, 500));
    EXPECT_EQ(world->m_center, Vec2(100, -1000));
}

TEST_F(CameraLevel, ZoomStepsApplyAtTheNextThinkAndWaitOutTheLock)
{
    loadLevel({});
    cam->setControlGo(go("hud"));
    show(Vec2(0, -1000), 1);
    notch(4);
    notch(4);
    frame();
    EXPECT_FLOAT_EQ(world->m_zoom, std::pow(2.0f, 0.4f));
    EXPECT_EQ(world->m_center, Vec2(0, -1000));
    notch(5);
    frame();
    EXPECT_FLOAT_EQ(world->m_zoom, std::pow(2.0f, 0.2f));

    // Locked: neither the drag nor the wheel moves anything; the steps wait.
    cam->m_inputLocked = true;
    const Rect shown = cam->m_current;
    onMouseDown(2);
    frame(Vec2(100, 100));
    notch(4);
    notch(4);
    frame(Vec2(900, 900));
    EXPECT_EQ(cam->m_current, shown);
    EXPECT_EQ(cam->m_zoomSteps, 2);
    onMouseUp(2);
    frame(Vec2(900, 900));
    cam->m_inputLocked = false;
    frame(Vec2(900, 900));
    EXPECT_FLOAT_EQ(world->m_zoom, std::pow(2.0f, 0.6f));
    EXPECT_EQ(cam->m_zoomSteps, 0);
}

// Aimed below the floor, as the builder opens, the view rests on the floor, 880 units above the
// shown rectangle's centre. A press of the middle button that drags nothing (a click on the sky)
// leaves the camera as the level aimed it, snapped there or eased there: the wheel then zooms as
// it would have without it.
TEST_F(CameraLevel, APressThatDragsNothingLeavesTheNextZoomAsItWas)
{
    for (const int mode : {0, 1}) {
        Vec2 centres[2];
        float zooms[2] = {};
        for (const bool press : {false, true}) {
            loadLevel({});
            cam->setControlGo(go("hud"));
            show(Vec2(0, -300), 0.5f);
            cam->moveTo(Vec2(0, 0), 0.5f, mode);
            const Vec2 pointer(1110, 610);
            for (int i = 0; i < 300; ++i)
                frame(pointer);
            ASSERT_NEAR(world->m_center.m[1], -880, 0.01f) << mode;
            if (press) {
                onMouseDown(2);
                frame(pointer);
                onMouseUp(2);
                frame(pointer);
            }
            for (int i = 0; i < 3; ++i) {
                notch(4);
                frame(pointer);
            }
            centres[press] = world->m_center;
            zooms[press] = world->m_zoom;
            env->killAll();
            env = nullptr;
        }
        EXPECT_FLOAT_EQ(zooms[1], zooms[0]) << mode;
        EXPECT_NEAR(centres[1].m[0], centres[0].m[0], 0.01f) << mode;
        EXPECT_NEAR(centres[1].m[1], centres[0].m[1], 0.01f) << mode;
    }
}

// Aimed below the floor, the view rests on it; then the middle button drags it, and three notches
// zoom in. A view that shows the ground (its bottom edge at or below y = 0) keeps its bottom edge,
// as the one the level aimed does: a drag does not take the ground out of the next zoom. One in
// the sky zooms about its centre.
TEST_F(CameraLevel, AZoomKeepsTheGroundWhereTheViewShowsIt)
{
    const float zoomIn = 0.5f * std::pow(2.0f, 0.6f);
    const struct {
        const char* what;
        Vec2 drag;     // the pointer's move with the middle button held, design units
        bool keepsBottom;
        float bottom;  // the view's bottom edge before the zoom (and after it, when kept)
    } cases[] = {
        {"as aimed", Vec2(), true, 200},
        {"dragged sideways", Vec2(-300, 0), true, 200},
        {"dragged sideways and down", Vec2(-300, -40), true, 200},
        {"lifted a little, the ground still shown", Vec2(-300, 50), true, 100},
        {"lifted into the sky", Vec2(-300, 400), false, -600},
    };
    for (const auto& c : cases) {
        loadLevel({});
        cam->setControlGo(go("hud"));
        show(Vec2(0, 0), 0.5f);
        const Vec2 pointer(900, 500);
        frame(pointer);
        if (c.drag != Vec2()) {
            onMouseDown(2);
            frame(pointer);
            frame(pointer + c.drag);
            onMouseUp(2);
            frame(pointer + c.drag);
        }
        const Rect before = world->visibleRect();
        ASSERT_NEAR(before.y1, c.bottom, 0.01f) << c.what;
        ASSERT_NEAR(before.center().m[0], -c.drag.m[0] / 0.5f, 0.01f) << c.what;
        for (int i = 0; i < 3; ++i)
            notch(4);
        frame(pointer + c.drag);
        const Rect after = world->visibleRect();
        EXPECT_FLOAT_EQ(world->m_zoom, zoomIn) << c.what;
        EXPECT_NEAR(after.center().m[0], before.center().m[0], 0.01f) << c.what;
        if (c.keepsBottom)
            EXPECT_NEAR(after.y1, before.y1, 0.01f) << c.what;
        else
            EXPECT_NEAR(after.center().m[1], before.center().m[1], 0.01f) << c.what;
        env->killAll();
        env = nullptr;
    }
}

TEST_F(CameraLevel, CycleWalksTheShipsFromLeftToRightAndWraps)
{
    loadLevel({3000, -2000, 0});
    cam->setControlGo(go("hud"));
    show(Vec2(3000, -1000), 1);
    const float expected[] = {-2000, 0, 3000, -2000};
    for (float x : expected) {
        onKeyDown(9);
        pollInput();
        onKeyUp(9);
        EXPECT_EQ(cam->m_target.center(), Vec2(x, 200));
        EXPECT_EQ(cam->m_mode, 1);
    }
}

TEST_F(CameraLevel, CycleWithoutShipsIsIgnored)
{
    loadLevel({});
    cam->setControlGo(go("hud"));
    show(Vec2(0, -1000), 1);
    const Rect target = cam->m_target;
    onKeyDown(9);
    pollInput();
    EXPECT_EQ(cam->m_target, target);
    EXPECT_EQ(cam->m_mode, 0);
}

// A builder's left bar that draws a panel of that width from the screen's left edge.
std::string drawnLeftBar(float width)
{
    const float h = width / 2;
    return "<go name=\"bar\"><placement><spaceName>ui</spaceName></placement><builderLeftBar/>"
           "<go name=\"back\"><placement><spaceName>ui</spaceName><childOffset>" +
           translate(h, 540) + "</childOffset></placement><shapeSource><shape><convexPoly><vertices><entry>" +
           std::to_string(-h) + ", -540</entry><entry>" + std::to_string(h) + ", -540</entry><entry>" +
           std::to_string(h) + ", 540</entry><entry>" + std::to_string(-h) +
           ", 540</entry></vertices></convexPoly></shape></shapeSource><shapeRenderFill/></go></go>";
}

TEST_F(CameraLevel, WhileBuildingTheWheelStopsAtTheBuilderZoomLimits)
{
    const std::string limited = "<camera><builderZoomMin>0.25</builderZoomMin><builderZoomMax>1</builderZoomMax></camera>";
    loadLevel({}, drawnLeftBar(240), limited);
    cam->setControlGo(go("hud"));
    show(Vec2(0, -1000), 0.5f);
    for (int i = 0; i < 8; ++i) {
        notch(4);
        frame();
    }
    EXPECT_FLOAT_EQ(world->m_zoom, 1.0f);
    for (int i = 0; i < 12; ++i) {
        notch(5);
        frame();
    }
    EXPECT_FLOAT_EQ(world->m_zoom, 0.25f);
    // Back in from the limit, the first notch counts.
    notch(4);
    frame();
    EXPECT_FLOAT_EQ(world->m_zoom, 0.25f * std::pow(2.0f, 0.2f));

    // Without the builder the wheel goes on.
    go("bar")->kill();
    frame();
    for (int i = 0; i < 12; ++i) {
        notch(4);
        frame();
    }
    EXPECT_GT(world->m_zoom, 1.5f);
}

TEST_F(CameraLevel, TabWhileBuildingFramesEachShipRightOfTheBarAndLeavesNoneUnderIt)
{
    // The screen x of a ship's block (40 wide) as the camera shows it.
    auto span = [&](float shipX) {
        const float x = world->toSpace("ui", Vec2(shipX, -1000)).m[0];
        return Rect(x - 20 * world->m_zoom, 0, x + 20 * world->m_zoom, 1);
    };
    auto press = [&] {
        onKeyDown(9);
        pollInput();
        onKeyUp(9);
        for (int i = 0; i < 40; ++i)
            frame();
    };
    const struct {
        const char* name;
        float zoom;
        float other;
        float firstCentre; // of the view after the first press
    } cases[] = {
        // The other ship in the middle of the part right of the 240-unit bar; the player's stays
        // in view right of the bar.
        {"both in view", 0.5f, 1850, 1850 - 120 / 0.5f},
        // Centred right of the bar, the player's ship would be under it: the view moves on until
        // that ship is off the screen's left edge (the shorter move).
        {"one under the bar", 1, 1400, 1400 - 120 + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadLevel({400, c.other}, drawnLeftBar(240));
        cam->setControlGo(go("hud"));
        show(Vec2(400, -1000), c.zoom);
        press();
        EXPECT_NEAR(cam->m_target.center().m[0], c.firstCentre, 0.01f);
        const Rect player = span(400);
        EXPECT_TRUE(player.x1 <= 0 || player.x0 >= 240) << player.x0 << " - " << player.x1;
        EXPECT_GE(span(c.other).x0, 240.0f);
        // The next press goes on to the player's ship, and the one after it back: Tab walks the
        // ships and wraps.
        press();
        EXPECT_NEAR((span(400).x0 + span(400).x1) / 2, 1080.0f, 0.5f);
        press();
        EXPECT_NEAR(cam->m_target.center().m[0], c.firstCentre, 0.01f);
        env->killAll();
        env = nullptr;
    }
    // Zoomed in on the player's ship framed by Tab, so that it lies right of the middle: the next
    // press still goes on to the other ship.
    loadLevel({400, 1850}, drawnLeftBar(240));
    cam->setControlGo(go("hud"));
    show(Vec2(400, -1000), 0.5f);
    press();
    press();
    cam->zoomTo(1, 0);
    frame();
    press();
    EXPECT_NEAR(cam->m_target.center().m[0], 1850 - 120.0f, 0.01f);
}

TEST_F(CameraLevel, ControlObjectWithoutFocusGroupBindsNothing)
{
    loadLevel({}, "<go name=\"plain\"/>");
    ErrorCapture errors;
    cam->setControlGo(go("plain"));
    EXPECT_TRUE(errors.contains("Requested missing component focusGroup"));
    EXPECT_FALSE(cam->m_zoomInHandler || cam->m_zoomOutHandler || cam->m_cycleHandler);
    EXPECT_EQ(cam->m_controlGo.get(), go("plain"));
    // Binding another object lets the old handlers go.
    cam->setControlGo(go("hud"));
    StrongPtr<InputButtonHandler> old = cam->m_zoomInHandler;
    ASSERT_TRUE(old);
    cam->setControlGo(go("hud"));
    EXPECT_TRUE(old->isDead());
    EXPECT_NE(cam->m_zoomInHandler, old);
}

TEST_F(CameraLevel, IndicatorsShowTheDistanceInMetresAndSitAtTheEdges)
{
    // A left bar that draws a panel 300 units wide from the screen's left edge.
    const std::string kDrawnBar =
        "<go name=\"bar\"><placement><spaceName>ui</spaceName></placement><builderLeftBar/>"
        "<go name=\"back\"><placement><spaceName>ui</spaceName><childOffset>" + translate(150, 540) +
        "</childOffset></placement><shapeSource><shape><convexPoly><vertices><entry>-150, -540</entry>"
        "<entry>150, -540</entry><entry>150, 540</entry><entry>-150, 540</entry></vertices></convexPoly></shape>"
        "</shapeSource><shapeRenderFill/></go></go>";
    const Vec2 low(0, 1080 * 0.6666667f);
    const struct {
        const char* name;
        float gap; // from the shown rectangle (x -960 to 960) to the block's near side
        bool left;
        bool leftBar;
        const char* text;
        float x;
    } cases[] = {
        {"250 right", 250, false, false, "2m", 1920},
        {"99 right", 99, false, false, "0m", 1920},
        {"1234 left", 1234, true, false, "12m", 0},
        // Just right of the bar as it is drawn.
        {"left with the builder's left bar", 1234, true, true, "12m", 300},
        {"touching on the left", 0, true, false, "0m", 0},
    };
    for (const auto& c : cases) {
        // Blocks are 40 wide; the ship's centre is 20 beyond its near side.
        const float shipX = c.left ? -960 - c.gap - 20 : 960 + c.gap + 20;
        loadLevel({shipX, 0}, c.leftBar ? kDrawnBar : "");
        cam->setControlGo(go("hud"));
        cam->m_showIndicators = true;
        show(Vec2(0, -1000), 1);
        StrongPtr<GameObject>& shown = c.left ? cam->m_leftIndicator : cam->m_rightIndicator;
        ASSERT_TRUE(shown) << c.name;
        EXPECT_FALSE(c.left ? cam->m_rightIndicator : cam->m_leftIndicator) << c.name;
        EXPECT_EQ(shown->m_parent, go("hud")) << c.name;
        EXPECT_EQ(label(shown.get()), c.text) << c.name;
        EXPECT_EQ(shown->getPlacement()->m_transform.translation(), Vec2(c.x, low.m[1])) << c.name;
        EXPECT_EQ(c.left ? cam->m_leftTarget : cam->m_rightTarget, Vec2(shipX, 200)) << c.name;
        env->killAll();
        env = nullptr;
    }
}

// An indicator tells how far its ship stands from the player's, and the player's own indicator how
// far it stands from the other ship: the same number whichever way it points and whatever the
// view's zoom or pan, the distance a newcomer reads it for. Tab from the player's ship to the enemy
// turns the enemy's "15m" into the player's "15m".
TEST_F(CameraLevel, AnIndicatorTellsTheDistanceBetweenTheShipsWhicheverWayItPoints)
{
    const std::string player = "<go name=\"player\"><placement><transform>" + translate(0, -1000) +
                               "</transform></placement><ship/><teamOwned><teamId>0</teamId></teamOwned>" +
                               shipTest::part("b", "block", 0, 0) + "</go>";
    // The enemy's near side 1500 right of the player's block (which ends at 20), 4 ship widths.
    loadLevel({1540}, player);
    cam->setControlGo(go("hud"));
    cam->m_showIndicators = true;
    const struct {
        const char* name;
        Vec2 centre;
        float zoom;
        const char* right;
        const char* left;
    } cases[] = {
        {"the player's ship in the middle", Vec2(0, -1000), 1, "15m", nullptr},
        // The enemy 149 beyond the edge of the view, which alone would read "1m".
        {"zoomed out, the enemy just beyond the edge", Vec2(0, -1000), 0.7f, "15m", nullptr},
        {"panned right, the enemy 60 beyond the edge", Vec2(500, -1000), 1, "15m", nullptr},
        // A view 960 wide between the two, 260 from either ship.
        {"between the ships", Vec2(760, -1000), 2, "15m", "15m"},
        // The player's ship 100 beyond the left edge.
        {"on the enemy", Vec2(1100, -1000), 1, nullptr, "15m"},
        {"on the enemy, zoomed in", Vec2(1540, -1000), 1.5f, nullptr, "15m"},
    };
    for (const auto& c : cases) {
        show(c.centre, c.zoom);
        EXPECT_EQ(bool(cam->m_rightIndicator), c.right != nullptr) << c.name;
        if (c.right && cam->m_rightIndicator) {
            EXPECT_EQ(label(cam->m_rightIndicator.get()), c.right) << c.name;
        }
        EXPECT_EQ(bool(cam->m_leftIndicator), c.left != nullptr) << c.name;
        if (c.left && cam->m_leftIndicator) {
            EXPECT_EQ(label(cam->m_leftIndicator.get()), c.left) << c.name;
        }
    }

    // Tab, as the player presses it, from the player's ship to the enemy.
    show(Vec2(0, -1000), 1);
    ASSERT_TRUE(cam->m_rightIndicator);
    const std::string there = label(cam->m_rightIndicator.get());
    onKeyDown(9);
    frame();
    onKeyUp(9);
    for (int i = 0; i < 60 && std::fabs(cam->m_current.center().m[0] - 1540) > 0.5f; ++i)
        frame();
    ASSERT_NEAR(cam->m_current.center().m[0], 1540, 0.5f) << "Tab did not go to the enemy";
    EXPECT_FALSE(cam->m_rightIndicator);
    ASSERT_TRUE(cam->m_leftIndicator);
    EXPECT_EQ(label(cam->m_leftIndicator.get()), there);
}

TEST_F(CameraLevel, AnIndicatorStaysUntilItsShipIsInViewAndItsPressPansThere)
{
    loadLevel({2000, 0});
    cam->setControlGo(go("hud"));
    cam->m_showIndicators = true;
    show(Vec2(0, -1000), 1);
    StrongPtr<GameObject> right = cam->m_rightIndicator;
    ASSERT_TRUE(right);
    frame();
    EXPECT_EQ(cam->m_rightIndicator, right);

    right->getComponentOrWarn<CoUiButton>()->m_pressEvent->fire();
    EXPECT_EQ(cam->m_target.center(), Vec2(2000, 200));
    EXPECT_EQ(cam->m_mode, 1);
    // Once the view has come over, no ship lies off screen: the indicator goes.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_FALSE(cam->m_rightIndicator);
    EXPECT_TRUE(right->isDestroyed());
    ASSERT_TRUE(cam->m_leftIndicator);

    // Switched off: both go at once.
    StrongPtr<GameObject> left = cam->m_leftIndicator;
    cam->m_showIndicators = false;
    frame();
    EXPECT_FALSE(cam->m_leftIndicator || cam->m_rightIndicator);
    EXPECT_TRUE(left->isDestroyed());
}

TEST_F(CameraLevel, AMissingIndicatorTemplateIsReportedAndNothingIsMade)
{
    putTemplates("templs/ship/enemyIndicator/indicators.xml", "<gos>" + indicator("left") + "</gos>");
    loadLevel({2000});
    cam->setControlGo(go("hud"));
    cam->m_showIndicators = true;
    ErrorCapture errors;
    show(Vec2(0, -1000), 1);
    EXPECT_TRUE(errors.contains("Missing template /templs/ship/enemyIndicator/right"));
    EXPECT_FALSE(cam->m_rightIndicator);
    EXPECT_TRUE(go("hud")->m_children.empty());
}

} // namespace
