// The balance of the shipped levels, read from the level list so that every world's levels join:
// on every level the enemy's starting ship beats the player's starting ship, and each level's
// enemy beats the enemy of the level before, whichever of the two battle AIs drives it; every
// battle is over within the bound. Each battle prints a row of the table it fills.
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

TEST_F(ShippedBattleTuningTest, EachLevelsEnemyBeatsTheEnemyBeforeItUnderEitherAi)
{
    for (int level = 1; level < levelCount(); ++level)
        for (Ai ai : {Ai::Player, Ai::Enemy})
            expectWinner(fight(level, Left::EarlierEnemy, ai), false);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
