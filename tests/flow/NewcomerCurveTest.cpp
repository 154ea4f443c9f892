// The newcomer's curve: on each shipped level, the share of a fixed sample of newcomers' ships
// that win keeps to its band (the first level at least 4 in 5, every later one between 1 in 4 and
// 3 in 4), none of its battles raises an error, and its battles end: at most one of them is still
// undecided at the bound. The player's ship keeps its feet: in at most one battle does it tip over
// before the first hit on it, and in at most one does it stand on a bank in the first seconds. One
// CTest entry per level, named by HV_LEVEL (its index in the level list) and HV_LEVEL_NAME (its
// level-info's template name); each also checks that the list holds HV_LEVEL_COUNT levels, so a
// level added without an entry is noticed. Each writes its share into the folder HV_CURVE_SHARES,
// where its world's order check (NewcomerCurveOrderTest.cpp) reads it.
#include "NewcomerCurveShares.h"
#include "NewcomerShips.h"

#include "support/LogRecorder.h"

#include <cstdlib>
#include <filesystem>

namespace {

class NewcomerCurveTest : public NewcomerShips {
protected:
    // Ships per level, each fought twice: 40 battles, the first half of the table tool's sample,
    // so that one battle more or less won moves a level's share by 2.5 points, not 5.
    static constexpr int kShips = 20;
    // Battles of the 40 still undecided at the bound that a level may have: the table tool's 40
    // ships a level may leave 2 of their 80 undecided, and its first half no more than 1.
    static constexpr int kMostUndecided = 1;
    // The same bound on the battles in which the player's ship tips over by its own driving, and
    // on those in which it backs onto a bank before it has stood off.
    static constexpr int kMostTipped = 1;
    static constexpr int kMostOnBank = 1;
};

TEST_F(NewcomerCurveTest, TheLevelsShareOfWinningNewcomersKeepsToItsBand)
{
    const char* levelText = std::getenv("HV_LEVEL");
    const char* nameText = std::getenv("HV_LEVEL_NAME");
    const char* countText = std::getenv("HV_LEVEL_COUNT");
    const char* sharesText = std::getenv("HV_CURVE_SHARES");
    ASSERT_TRUE(levelText && nameText && countText && sharesText)
        << "HV_LEVEL, HV_LEVEL_NAME, HV_LEVEL_COUNT and HV_CURVE_SHARES name the level of this entry and where its share goes";
    const int level = std::atoi(levelText);
    // A share left by an earlier run must not stand in for this one's, should this one stop short.
    std::filesystem::remove(newcomercurve::shareFile(sharesText, nameText));
    ASSERT_EQ(levelCount(), std::atoi(countText)) << "every level of the list has an entry of its own";
    ASSERT_LT(level, levelCount());
    ASSERT_EQ(CoLevelInfo::levels(g_currentEnv.get())[size_t(level)]->m_templ->m_name, nameText)
        << "the entry's name is its level's, so that its world's order check reads the right share";

    // An error in a battle is a box in a player's game, whatever the share: what the error report
    // raises and whatever else is logged as one.
    const size_t errorsBefore = s_errors->count();
    LogRecorder errorLog("zibError");
    const Tally t = playLevel(level, kShips);
    printHeader();
    printRow(t);
    printTipsHeader();
    printTips(t);
    EXPECT_TRUE(newcomercurve::writeShare(sharesText, {nameText, t.level, t.wonPlain + t.wonFlagged, 2 * t.ships}))
        << "the share could not be written into " << sharesText;
    EXPECT_EQ(s_errors->count(), errorsBefore)
        << t.level << ": the battles raised errors, the first: "
        << (s_errors->count() > errorsBefore ? s_errors->messages()[errorsBefore] : std::string());
    EXPECT_TRUE(errorLog.texts().empty())
        << t.level << ": logged as errors, the first: " << (errorLog.texts().empty() ? std::string() : errorLog.texts()[0]);
    EXPECT_GE(t.share(), bandLow(level)) << t.level << ": too few newcomers win";
    EXPECT_LE(t.share(), bandHigh(level)) << t.level << ": too many newcomers win";
    EXPECT_LE(t.undecided, kMostUndecided) << t.level << ": battles still undecided after " << kBattleLimit << " s";
    EXPECT_LE(t.tipped, kMostTipped) << t.level << ": the player's ship tipped over before the first hit on it";
    EXPECT_LE(t.onBank, kMostOnBank) << t.level << ": the player's ship stood on a bank in the first " << ShipFooting::kSeconds
                                     << " s";
}

} // namespace
