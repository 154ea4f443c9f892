// The newcomer's curve counts the battles in which the player's ship loses its feet; here each
// count meets a ship that surely does, in the first level's battle with both ships quiet (no gun
// fires, no AI drives): a ship turned over after a scratch is counted as tipped in the first
// seconds, with the scratch it had taken and what it stood on, though the count that stops at the
// first hit passes it by; and a ship let down with its stern over the floor's edge is counted on
// a bank.
#include "ShipFooting.h"
#include "ShippedBattles.h"

#include "physical/CoBody.h"
#include "ship/CoHealth.h"

#include <set>

namespace {

class ShipFootingTest : public ShippedBattles {
protected:
    // Turns the ship over in one pass: every body of it half a turn about a point 200 units above
    // its core, at rest.
    static void turnOver(GameObject* ship)
    {
        const Vec2 core = goPosition(componentOf<CoShip>(ship)->m_victoryPiece.get());
        const phVec2 pivot(core.m[0] * worldScale, (core.m[1] - 200) * worldScale);
        std::vector<GameObject*> gos;
        ship->collectWithComponent("body", gos);
        std::set<phBody*> bodies;
        for (GameObject* go : gos)
            if (phBody* b = componentOf<CoBody>(go)->body())
                bodies.insert(b);
        for (phBody* b : bodies) {
            const phVec2 p = b->GetPosition();
            b->SetTransform(phVec2(2 * pivot.x - p.x, 2 * pivot.y - p.y), b->GetAngle() + 3.14159265f);
            b->SetLinearVelocity(phVec2(0, 0));
            b->SetAngularVelocity(0);
        }
    }

    // Runs the quiet battle for that long, the footing watching, with an action at chosen passes.
    static void run(ShipFooting& footing, float seconds, const std::function<void(int)>& at = {})
    {
        for (int pass = 1; pass <= int(seconds / kDt); ++pass) {
            if (at)
                at(pass);
            simulationPass(*g_currentEnv, kDt);
            footing.look(float(pass) * kDt);
        }
    }
};

TEST_F(ShipFootingTest, AShipTurnedOverAfterAScratchIsCountedAsTippedWithTheScratch)
{
    const QuietShips ships = quietBattle(0, Vec2(0, 0), false);
    ASSERT_TRUE(ships[0] && ships[1]);
    GameObject* ship = ships[0].get();
    // A block of the ship: one hit point off it is the first hit on the ship.
    std::vector<GameObject*> pieces;
    ship->collectWithComponent("piece", pieces);
    auto block = std::find_if(pieces.begin(), pieces.end(), [](GameObject* p) {
        return componentOf<CoHealth>(p) && !p->hasComponent("victoryPiece") && !CoPiece::isWheel(p);
    });
    ASSERT_NE(block, pieces.end());
    ShipFooting footing;
    run(footing, 3, [&](int pass) {
        if (pass == 60)
            componentOf<CoHealth>(*block)->m_hp -= 1;
        if (pass == 120)
            turnOver(ship);
    });
    const ShipFooting::Seen& seen = footing.seen;
    EXPECT_FLOAT_EQ(seen.firstHitAt, 60 * kDt);
    EXPECT_FALSE(seen.tippedBeforeHit) << "at " << seen.tippedBeforeHitAt << " s";
    ASSERT_TRUE(seen.tipped);
    EXPECT_FLOAT_EQ(seen.tip.at, 120 * kDt);
    EXPECT_FLOAT_EQ(seen.tip.hitAt, seen.firstHitAt);
    EXPECT_GT(seen.tip.wheels, 0);
    EXPECT_EQ(seen.tip.wheelsLost, 0);
    EXPECT_GT(seen.tip.hpLost, 0.0f);
    EXPECT_LT(seen.tip.hpLost, 0.01f);
    EXPECT_EQ(seen.tip.cause, "its wheels on the floor");
    EXPECT_TRUE(std::count(seen.tip.under.begin(), seen.tip.under.end(), "wheel on the floor"));
    EXPECT_TRUE(seen.restingFromStart.empty()) << seen.restingFromStart.front() << " on the floor from the start";
    EXPECT_FALSE(seen.onBank) << "at x " << seen.onBankX;
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

TEST_F(ShipFootingTest, AShipLetDownWithItsSternOverTheFloorsEdgeIsCountedOnABank)
{
    // Where the player's starting ship stands, the floor it stands on, and its stern.
    const QuietShips standing = quietBattle(0, Vec2(0, 0), false);
    ASSERT_TRUE(standing[0]);
    auto* ship = componentOf<CoShip>(standing[0].get());
    const float coreX = goPosition(ship->m_victoryPiece.get()).m[0];
    const ShipFooting::Floor floor = ShipFooting::floorAround(coreX);
    const float stern = ship->getBounds().x0;
    ASSERT_FALSE(std::isnan(floor.x0));
    ASSERT_LT(floor.x0, stern) << "the ship's stern already over the bank";
    // Moved back until its stern reaches 60 units past the floor's edge, and lifted clear of the
    // bank there (y grows downward).
    const float back = floor.x0 - 60 - stern;
    const float lift = groundTopAt(floor.x0) - groundTopAt(stern + back) + 20;
    ASSERT_GT(coreX + back, floor.x0 + 20) << "the core would stand beyond the floor";
    const QuietShips ships = quietBattle(0, Vec2(back, -lift), false);
    ASSERT_TRUE(ships[0] && ships[1]);
    ShipFooting footing;
    run(footing, 3);
    const ShipFooting::Seen& seen = footing.seen;
    ASSERT_TRUE(seen.onBank);
    EXPECT_LT(seen.onBankX, floor.x0);
    EXPECT_FALSE(seen.tipped) << "at " << seen.tip.at << " s";
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
