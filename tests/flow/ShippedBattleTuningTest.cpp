// The balance of the shipped levels, read from the level list so that every world's levels join:
// on every level the enemy's starting ship beats the player's starting ship, within the bound.
// (How hard a level is for a newcomer is measured by the newcomer's curve; whether one level's
// enemy beats the level before's under the battle AIs says nothing of it, so it is not asked.)
// Each battle prints a row of the table it fills.
#include "ShippedBattles.h"

namespace {

class ShippedBattleTuningTest : public ShippedBattles {
protected:
    static void expectWinner(const Result& r, bool leftWins)
    {
        SCOPED_TRACE(r.level + ": " + r.matchup + (r.leftUnderPlayerAi ? ", left under the player's AI" : ", left under the enemy's AI"));
        ASSERT_TRUE(r.over) << "no winner after " << kBattleLimit << " s";
        EXPECT_EQ(r.loserTeam, leftWins ? 1 : 0) << "after " << r.seconds << " s";
    }
};

TEST_F(ShippedBattleTuningTest, EachLevelsEnemyBeatsThePlayersStartingShip)
{
    for (int level = 0; level < levelCount(); ++level)
        expectWinner(fight(level, Left::Start, Ai::Player), false);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
