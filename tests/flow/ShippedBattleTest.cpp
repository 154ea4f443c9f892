// Every shipped level, read from the level list, is won by the player's starting ship with one
// more gun from the tray, the gun the tutorials point at, put where a player puts it: both ships
// fight under their own battle AI, the enemy fights back, and the battle is over within the bound.
// Each battle prints a row of the table it fills.
#include "ShippedBattles.h"

namespace {

class ShippedBattleTest : public ShippedBattles {};

TEST_F(ShippedBattleTest, EachLevelIsWonByItsStartingShipWithOneMoreGun)
{
    ASSERT_GT(levelCount(), 0);
    for (int level = 0; level < levelCount(); ++level) {
        const Result r = fight(level, Left::StartWithGun, Ai::Player);
        SCOPED_TRACE(r.level);
        ASSERT_TRUE(r.over) << "no winner after " << kBattleLimit << " s";
        EXPECT_EQ(r.loserTeam, 1) << "after " << r.seconds << " s";
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
