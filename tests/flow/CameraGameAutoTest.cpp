// The automatic battle camera: where it puts the view for the player's ship and its target ship,
// the distance arrow at the screen edges, the pieces it counts, and when it leaves the camera alone.
#include "ship/ShipLevel.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/WoThinker.h"
#include "flow/CoCamera.h"
#include "flow/CoCameraGameAuto.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoTeamOwned.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"
#include "weapons/CoGunManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kGameDt = 1.0f / 60;
// Half the width of a view at zoom 0.35.
constexpr float kW = 1920 * 2.857143f / 2;
// High enough above the ground that the camera's world bounds never move the view.
constexpr float kY = -3000;
const Vec2 kScreenView(1920, 1080);
// Frames enough for the camera's spring to settle on a still target.
constexpr int kSpringSettle = 300;

const char* kArrow = R"(<gos><go name="arrow"><placement><spaceName>ui</spaceName></placement>
  <go name="textLabel"><placement/><textRender/></go></go></gos>)";

class CameraGameAuto : public ::testing::Test, public ShipLevel {
protected:
    CameraGameAuto() { putTemplates("templs/ship/enemyIndicator/arrow.xml", kArrow); }
    ~CameraGameAuto() override
    {
        if (env)
            env->killAll();
        env = nullptr;
    }

    // A ship of one 40 x 40 block at (x, kY) of that team, with a gun manager.
    static std::string shipAt(const std::string& name, float x, int team, const std::string& more = "")
    {
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, kY) +
               "</transform></placement><ship/><gunManager/><teamOwned><teamId>" + std::to_string(team) +
               "</teamId></teamOwned>" + shipTest::part("b", "block", 0, 0) + more + "</go>";
    }
    // The player's ship at 0 aiming at the enemy's block, the enemy's ship at enemyX, and a camera
    // showing a view at zoom 0.35 around the player.
    void loadLevel(float enemyX, const std::string& extra = "",
                   const std::string& camera = "<camera/><cameraGameAuto/>")
    {
        ASSERT_TRUE(load("<gos><go name=\"camera\">" + camera + "</go>" + shipAt("player", 0, 0) +
                         shipAt("enemy", enemyX, 1) + extra + "</gos>"));
        world = env->getWoGraphical("default");
        cam = CoCamera::find(env.get());
        guns()->m_target = go("enemy")->findChild("b");
        if (cam)
            cam->moveTo(Vec2(0, kY), 0.35f, 0);
    }
    CoGunManager* guns() { return componentOf<CoGunManager>(go("player")); }
    CoCameraGameAuto* autoCamera() { return componentOf<CoCameraGameAuto>(go("camera")); }
    void frames(int n, const Vec2& pointer = Vec2(500, 500))
    {
        for (int i = 0; i < n; ++i) {
            pollInput();
            mousePosition = pointer;
            env->m_woThinker->think(kGameDt);
        }
    }
    // Puts the enemy's block at x.
    void moveEnemy(float x)
    {
        go("enemy")->findChild("b")->getPlacement()->setTransform(makeTranslation(Vec2(x, kY)));
    }
    std::string label()
    {
        GameObject* arrow = autoCamera()->m_arrow.get();
        return componentOf<CoTextRender>(arrow->findChild("textLabel"))->m_text;
    }
    Vec2 arrowAt() { return autoCamera()->m_arrow->getPlacement()->m_transform.translation(); }

    WoGraphical* world = nullptr;
    CoCamera* cam = nullptr;
};

void expectNear(const Vec2& a, const Vec2& b, const char* what)
{
    EXPECT_NEAR(a.m[0], b.m[0], 0.05f) << what;
    EXPECT_NEAR(a.m[1], b.m[1], 0.05f) << what;
}

void expectRect(const Rect& a, const Rect& b, const char* what)
{
    expectNear(Vec2(a.x0, a.y0), Vec2(b.x0, b.y0), what);
    expectNear(Vec2(a.x1, a.y1), Vec2(b.x1, b.y1), what);
}

TEST_F(CameraGameAuto, FramesBothShipsOrKeepsThePlayerOnItsSideWithTheDistanceArrow)
{
    // Close ships: both blocks grown by 100 and widened to 16:9, 1240 x 697.5 units.
    const Rect closeRight(-120, kY - 348.75f, 1120, kY + 348.75f);
    const struct {
        const char* what;
        float enemyX;
        Rect target;     // the camera's target once settled
        bool arrow;
        Vec2 arrowAt;    // in the "ui" world
        const char* text;
    } cases[] = {
        {"enemy to the right and close", 1000, closeRight, false, Vec2(), ""},
        // The player's left edge minus 500 at the left edge of a view at zoom 0.35; the arrow at
        // the right edge shows the metres from the player's ship to the enemy's near side.
        {"enemy far to the right", 10000, CoCamera::viewRect(Vec2(-20 - 500 + kW, kY), kScreenView, 0.35f), true,
         Vec2(1920, 540), "99m"},
        {"enemy to the left and close", -1000,
         Rect(-closeRight.x1, closeRight.y0, -closeRight.x0, closeRight.y1), false, Vec2(), ""},
        // The mirror case; the arrow sits 200 units in from the left edge (70 at zoom 0.35).
        {"enemy far to the left", -10000, CoCamera::viewRect(Vec2(20 + 500 - kW, kY), kScreenView, 0.35f), true,
         Vec2(70, 540), "99m"},
    };
    for (const auto& c : cases) {
        loadLevel(c.enemyX);
        // The camera springs to its target; the arrow is judged against the view of the frame
        // before.
        frames(kSpringSettle);
        expectRect(cam->m_target, c.target, c.what);
        EXPECT_EQ(cam->m_mode, 2) << c.what;
        expectNear(world->m_center, c.target.center(), c.what);
        EXPECT_NEAR(world->m_zoom, 1920 / c.target.width(), 1e-4f) << c.what;
        ASSERT_EQ(bool(autoCamera()->m_arrow), c.arrow) << c.what;
        if (c.arrow) {
            expectNear(arrowAt(), c.arrowAt, c.what);
            EXPECT_EQ(label(), c.text) << c.what;
            EXPECT_EQ(autoCamera()->m_arrow->m_parent, go("camera")) << c.what;
        }
        env->killAll();
        env = nullptr;
    }
}

TEST_F(CameraGameAuto, TheArrowGoesOnceTheEnemyIsInViewAndItsTextIsTruncatedMetres)
{
    loadLevel(10000);
    frames(kSpringSettle);
    StrongPtr<GameObject> arrow = autoCamera()->m_arrow;
    ASSERT_TRUE(arrow);
    // 59.99 metres from the player's ship (which ends at 20) still reads "59m"; the enemy is
    // beyond the right edge of the view, at 4966.
    const float edge = world->m_center.m[0] + kW;
    ASSERT_LT(edge, 6019.0f);
    moveEnemy(20 + 5999 + 20);
    frames(1);
    EXPECT_EQ(autoCamera()->m_arrow, arrow);
    EXPECT_EQ(label(), "59m");
    moveEnemy(edge - 100);
    frames(1);
    EXPECT_FALSE(autoCamera()->m_arrow);
    EXPECT_TRUE(arrow->isDestroyed());
}

TEST_F(CameraGameAuto, TheFirstThinkAlsoJumpsTheRenderWorldsCentreAndLeavesTheZoomToTheCamera)
{
    loadLevel(1000);
    CoCameraGameAuto* a = autoCamera();
    world->m_center = Vec2(0, 0);
    world->m_zoom = 0.8f;
    a->think(kGameDt);
    EXPECT_EQ(world->m_center, Vec2(500, kY));
    EXPECT_FALSE(a->m_firstThink);
    world->m_center = Vec2(7, 7);
    a->think(kGameDt);
    EXPECT_EQ(world->m_center, Vec2(7, 7));
    EXPECT_EQ(world->m_zoom, 0.8f);
}

TEST_F(CameraGameAuto, AUserPanZoomOrShipPickFreezesItForOneSecond)
{
    enum Move { kPan, kZoom, kCycle };
    for (const Move move : {kPan, kZoom, kCycle}) {
        const char* what = move == kPan ? "pan" : move == kZoom ? "zoom" : "next ship";
        loadLevel(1000, "<go name=\"hand\"/>");
        frames(kSpringSettle);
        const Rect framed = cam->m_target;
        const float before = world->m_zoom;
        switch (move) {
        case kPan:
            // One frame's drag of 100 design units moves the view by 100 over the zoom shown.
            cam->m_panGo = go("hand");
            break;
        case kZoom:
            // One wheel step in, about the shown centre.
            cam->zoomStep(1);
            break;
        case kCycle:
            // Tab: over to the next ship right of the view's centre, the enemy.
            cam->cycleShips();
            break;
        }
        frames(1, Vec2(400, 500));
        cam->m_panGo = nullptr;
        const Rect moved = cam->m_target;
        switch (move) {
        case kPan:
            EXPECT_NEAR(moved.center().m[0], framed.center().m[0] + 100 / before, 0.1f);
            EXPECT_NEAR(moved.width(), framed.width(), 0.01f);
            break;
        case kZoom:
            EXPECT_NEAR(world->m_zoom, before * std::pow(2.0f, 0.2f), 1e-4f);
            expectNear(moved.center(), framed.center(), what);
            break;
        case kCycle:
            expectNear(moved.center(), Vec2(1000, 200), what);
            break;
        }
        frames(58, Vec2(400, 500));
        EXPECT_EQ(cam->m_target, moved) << what;
        frames(6, Vec2(400, 500));
        expectRect(cam->m_target, framed, what);
        env->killAll();
        env = nullptr;
    }
}

TEST_F(CameraGameAuto, WithoutAPlayerShipOrATargetNothingChangesAndTheArrowStays)
{
    enum Take { kNoTarget, kNoPlayerTeam, kTargetUnderNoShip, kPlayerCutLoose, kEnemyCutLoose };
    const struct {
        const char* what;
        Take take;
    } cases[] = {
        {"no target", kNoTarget},
        {"no ship of team 0", kNoPlayerTeam},
        {"a target under no ship", kTargetUnderNoShip},
        // Ships whose last piece was cut loose over two seconds ago: nothing left to frame.
        {"no piece of the player's ship left", kPlayerCutLoose},
        {"no piece of the enemy left", kEnemyCutLoose},
    };
    for (const auto& c : cases) {
        loadLevel(10000, "<go name=\"loose\"><placement/></go>");
        frames(3);
        StrongPtr<GameObject> arrow = autoCamera()->m_arrow;
        ASSERT_TRUE(arrow) << c.what;
        const std::string text = label();
        switch (c.take) {
        case kNoTarget:
            guns()->m_target = nullptr;
            break;
        case kNoPlayerTeam:
            componentOf<CoTeamOwned>(go("player"))->m_teamId = 2;
            break;
        case kTargetUnderNoShip:
            guns()->m_target = go("loose");
            break;
        case kPlayerCutLoose:
        case kEnemyCutLoose:
            go(c.take == kPlayerCutLoose ? "player" : "enemy")->findChild("b")->getComponentOrWarn<CoPiece>()->disconnect();
            env->m_time += 3;
            break;
        }
        // The enemy moves on and the camera is aimed elsewhere: neither is followed.
        moveEnemy(20000);
        cam->panTo(Vec2(-3000, kY), 0);
        frames(3);
        EXPECT_EQ(autoCamera()->m_arrow, arrow) << c.what;
        EXPECT_FALSE(arrow->isDestroyed()) << c.what;
        EXPECT_EQ(label(), text) << c.what;
        EXPECT_EQ(cam->m_target.center(), Vec2(-3000, kY)) << c.what;
        env->killAll();
        env = nullptr;
    }
}

TEST_F(CameraGameAuto, UnderADirectorItWaitsForTheBattle)
{
    loadLevel(10000);
    DirectorPhases phases;
    DirectorPhases::setPhase(env.get(), "build");
    const Rect before = cam->m_target;
    frames(2);
    EXPECT_EQ(cam->m_target, before);
    // The battle intro frames the ships itself.
    DirectorPhases::setPhase(env.get(), "battleIntro");
    frames(2);
    EXPECT_TRUE(autoCamera()->m_firstThink);
    EXPECT_FALSE(autoCamera()->m_arrow);
    DirectorPhases::setPhase(env.get(), "battle");
    frames(2);
    EXPECT_FALSE(autoCamera()->m_firstThink);
    EXPECT_TRUE(autoCamera()->m_arrow);
}

TEST_F(CameraGameAuto, WithoutACameraObjectItDoesNothing)
{
    ErrorCapture errors;
    loadLevel(10000, "", "<cameraGameAuto/>");
    ASSERT_FALSE(cam);
    world->m_center = Vec2(1, 2);
    frames(3);
    EXPECT_EQ(world->m_center, Vec2(1, 2));
    EXPECT_FLOAT_EQ(world->m_zoom, 1);
    EXPECT_FALSE(autoCamera()->m_arrow);
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(CameraGameAuto, AMissingArrowTemplateIsReportedOnceAndTheCameraStillSteers)
{
    putTemplates("templs/ship/enemyIndicator/arrow.xml", "<gos/>");
    ErrorCapture errors;
    loadLevel(10000);
    frames(5);
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"Missing template /templs/ship/enemyIndicator/arrow"});
    EXPECT_FALSE(autoCamera()->m_arrow);
    expectNear(cam->m_target.center(), Vec2(-20 - 500 + kW, kY), "steered");
}

TEST_F(CameraGameAuto, ShipBoundsCountPiecesCutLooseForTwoSeconds)
{
    load("<gos>" + shipAt("enemy", 0, 1, shipTest::part("c", "block", 100, 0)) + "</gos>");
    GameObject* ship = go("enemy");
    EXPECT_EQ(CoCameraGameAuto::shipBounds(ship), Rect(-20, kY - 20, 120, kY + 20));
    env->m_time = 10;
    GameObject* c = ship->findChild("c");
    c->getComponentOrWarn<CoPiece>()->disconnect();
    c->getPlacement()->setTransform(makeTranslation(Vec2(1000, kY)));
    env->m_time = 12;
    EXPECT_EQ(CoCameraGameAuto::shipBounds(ship), Rect(-20, kY - 20, 1020, kY + 20));
    env->m_time = 12.05f;
    EXPECT_EQ(CoCameraGameAuto::shipBounds(ship), Rect(-20, kY - 20, 20, kY + 20));
    // A killed piece never counts; a ship without pieces has the empty box.
    ship->findChild("b")->kill();
    EXPECT_TRUE(CoCameraGameAuto::shipBounds(ship).isEmpty());
}

// A balloon is no piece of its ship: it flies on its rope high above the piece that holds it. The
// battle keeps it in view with its ship (not only the rope below it), and lets it go with its
// piece.
TEST_F(CameraGameAuto, APlayersBalloonIsFramedWithItsShipAndGoesWithThePieceThatHoldsIt)
{
    const std::string balloon = "<go name=\"balloon\"><placement><childOffset>" + translate(0, -400) +
                                "</childOffset></placement><shapeSource><shape><circle><radius>60</radius></circle>"
                                "</shape></shapeSource><body/><animator/><balloon/></go>";
    const std::string player = "<go name=\"player\"><placement><transform>" + translate(0, kY) +
                               "</transform></placement><ship/><gunManager/><teamOwned><teamId>0</teamId></teamOwned>" +
                               shipTest::part("b", "block", 0, 0) + shipTest::part("mount", "block", 40, 0, balloon) +
                               "</go>";
    ErrorCapture errors;
    ASSERT_TRUE(load("<gos><go name=\"camera\"><camera/><cameraGameAuto/></go>" + player + shipAt("enemy", 1000, 1) +
                     "</gos>"));
    world = env->getWoGraphical("default");
    cam = CoCamera::find(env.get());
    guns()->m_target = go("enemy")->findChild("b");
    cam->moveTo(Vec2(0, kY), 0.35f, 0);
    GameObject* ship = go("player");
    const Rect withBalloon(-20, kY - 460, 100, kY + 20);
    EXPECT_EQ(CoCameraGameAuto::shipBounds(ship), withBalloon);
    frames(kSpringSettle);
    const Rect view = CoCamera::viewRect(world->m_center, world->viewSize(), world->m_zoom);
    EXPECT_TRUE(view.contains(Vec2(withBalloon.x0, withBalloon.y0)) &&
                view.contains(Vec2(withBalloon.x1, withBalloon.y1)))
        << "view (" << view.x0 << ", " << view.y0 << ")-(" << view.x1 << ", " << view.y1 << ")";
    // The mount cut loose: its balloon counts as long as it does.
    env->m_time = 10;
    ship->findChild("mount")->getComponentOrWarn<CoPiece>()->disconnect();
    env->m_time = 12;
    EXPECT_EQ(CoCameraGameAuto::shipBounds(ship), withBalloon);
    env->m_time = 12.05f;
    EXPECT_EQ(CoCameraGameAuto::shipBounds(ship), Rect(-20, kY - 20, 20, kY + 20));
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
}

} // namespace
