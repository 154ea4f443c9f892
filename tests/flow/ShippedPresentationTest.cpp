// What the shipped game puts in front of a player, checked over its own data built as a first
// start does: each level's camera keeps the player's ship in view while zooming in the builder
// and shows both ships when the battle begins.
#include "app/MainLoop.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "render/WoGraphical.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"

#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ShippedPresentationTest : public ShippedGameTest {};

// The bounds of the level's ships, the player's first.
std::vector<Rect> shipBounds(Env* env)
{
    std::vector<Rect> ships;
    for (const StrongPtr<GameObject>& go : env->gosWithComponent("ship"))
        if (auto* ship = componentOf<CoShip>(go.get()))
            ships.insert(CoTeamOwned::teamOf(go.get()) == 0 ? ships.begin() : ships.end(), ship->getBounds());
    return ships;
}

bool holds(const Rect& outer, const Rect& inner)
{
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

TEST_F(ShippedPresentationTest, EachLevelKeepsTheShipInViewWhileZoomingAndOpensTheBattleOnBothShips)
{
    // The wheel steps from the builder's first view that take the starting ships past a sixth of
    // the screen's width.
    constexpr int kWheelSteps = 13;
    const size_t count = CoLevelInfo::levels(g_currentEnv.get()).size();
    ASSERT_GE(count, 3u);
    for (int level = 0; level < int(count); ++level) {
        // Straight to the builder, as a restart does: the camera ends the intro where it ends it
        // after the pan and the dialogue.
        g_skipIntro = true;
        ASSERT_NE(enterLevel(level), nullptr) << level;
        Env* env = g_currentEnv.get();
        for (int i = 0; i < 10 && !env->findGoWithComponent("shipBuilder"); ++i)
            mainLoop().runFrame();
        ASSERT_NE(env->findGoWithComponent("shipBuilder"), nullptr) << level;
        mainLoop().runFrame();
        WoGraphical* world = env->getWoGraphical("default");
        EXPECT_FLOAT_EQ(world->m_zoom, 0.5f) << level;

        CoCamera* camera = CoCamera::find(env);
        ASSERT_NE(camera, nullptr);
        for (int i = 0; i < kWheelSteps; ++i)
            camera->zoomStep(1);
        mainLoop().runFrame();
        Rect view = world->visibleRect();
        std::vector<Rect> ships = shipBounds(env);
        ASSERT_EQ(ships.size(), 2u) << level;
        const Rect& player = ships[0];
        // Right of the builder's left bar, and at least a sixth of the screen wide.
        Rect free = view;
        free.x0 += view.width() * 0.19f;
        EXPECT_TRUE(holds(free, player)) << level << ": ship " << player.x0 << ", " << player.y0 << " - " << player.x1
                                         << ", " << player.y1 << " outside the view " << free.x0 << ", " << free.y0
                                         << " - " << free.x1 << ", " << free.y1;
        EXPECT_GE(player.width() * 6.0f, view.width()) << level;

        // The go button's request; the battle's first frame shows both ships.
        CoDirector::changeState(env, "battleIntro");
        for (int i = 0; i < 120 && !CoDirector::isBattleRunning(env); ++i)
            mainLoop().runFrame();
        ASSERT_TRUE(CoDirector::isBattleRunning(env)) << level;
        view = world->visibleRect();
        for (const Rect& ship : shipBounds(env))
            EXPECT_TRUE(holds(view, ship)) << level << ": ship " << ship.x0 << ", " << ship.y0 << " - " << ship.x1 << ", "
                                           << ship.y1 << " outside the battle's view " << view.x0 << ", " << view.y0
                                           << " - " << view.x1 << ", " << view.y1;
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
