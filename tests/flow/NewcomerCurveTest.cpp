// The newcomer's curve: on each shipped level, the share of a fixed sample of newcomers' ships
// that win keeps to its band (the first level at least 4 in 5, every later one between 1 in 4 and
// 3 in 4). One CTest entry per level, named by HV_LEVEL (its index in the level list); each also
// checks that the list holds HV_LEVEL_COUNT levels, so a level added without an entry is noticed.
#include "NewcomerShips.h"

#include <cstdlib>

namespace {

class NewcomerCurveTest : public NewcomerShips {
protected:
    // Ships per level, each fought twice: 20 battles keep an entry near a minute in the sanitizer
    // build; the table tool plays 40 ships for the figures themselves.
    static constexpr int kShips = 10;
};

TEST_F(NewcomerCurveTest, TheLevelsShareOfWinningNewcomersKeepsToItsBand)
{
    const char* levelText = std::getenv("HV_LEVEL");
    const char* countText = std::getenv("HV_LEVEL_COUNT");
    ASSERT_TRUE(levelText && countText) << "HV_LEVEL and HV_LEVEL_COUNT name the level of this entry";
    const int level = std::atoi(levelText);
    ASSERT_EQ(levelCount(), std::atoi(countText)) << "every level of the list has an entry of its own";
    ASSERT_LT(level, levelCount());

    const Tally t = playLevel(level, kShips);
    printHeader();
    printRow(t);
    EXPECT_GE(t.share(), bandLow(level)) << t.level << ": too few newcomers win";
    EXPECT_LE(t.share(), bandHigh(level)) << t.level << ": too many newcomers win";
}

} // namespace
