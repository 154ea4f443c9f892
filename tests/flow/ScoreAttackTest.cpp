// The built-in leaderboard, the score-attack end panel that opens it, and the level timer, over
// template trees the tests write.
#include "ui/UiFixture.h"

#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "flow/CoLeaderboard.h"
#include "flow/CoLevelTimer.h"
#include "flow/CoScoreAttackEnd.h"
#include "flow/LeaderboardTable.h"
#include "core/TemplDir.h"
#include "platform/Config.h"
#include "render/CoTextRender.h"
#include "ui/CoUiButton.h"

#include <map>
#include <memory>

namespace {

// XML for a go with a placement and optional child content.
std::string named(const std::string& name, const std::string& inside = "")
{
    return "<go name=\"" + name + "\"><placement/>" + inside + "</go>";
}
std::string text(const std::string& name)
{
    return named(name, "<textRender/>");
}
// A uiButton go placed at 0,0 by the fixture's target helper, with optional child content.
std::string button(const std::string& name, const std::string& inside = "")
{
    return uitest::target(name, 0, 0, "<uiButton/>" + inside);
}

// The eleven labels of the end panel, shared by panel() and TallyTest::labels.
const char* const kPanelLabels[] = {"labelWave",        "labelShips",      "labelShipsCount", "labelShipsScore",
                                    "labelGuns",        "labelGunsCount",  "labelGunsScore",  "labelDamage",
                                    "labelDamageCount", "labelDamageScore", "labelFinalScore"};

// End-panel template: a focusGroup and uiDispatch to route presses, the scoreAttackEnd logic, the
// labels and two buttons.
std::string panel()
{
    std::string parts;
    for (const char* label : kPanelLabels)
        parts += text(label);
    return "<go name=\"panel\"><focusGroup/><uiDispatch/><scoreAttackEnd/>" + parts + button("buttonLevelSelect") +
           button("buttonLeaderboard") + "</go>";
}

// Leaderboard template. maxRows is raw XML placed inside the leaderboard element, and an empty
// string leaves the default. The two marker gos set where the first row (y 500) and the last row
// (y 100) go.
std::string leaderboard(const std::string& maxRows = "")
{
    return "<gos><go name=\"leaderboard\"><placement/><leaderboard>" + maxRows + "</leaderboard>" +
           button("buttonClose") + button("buttonScrollUp") + button("buttonScrollDown") +
           button("buttonShowMe", text("label")) + button("buttonFilter", text("label")) + text("labelPage") +
           "<go name=\"attachFirstRow\"><placement><childOffset><translate>100, 500</translate></childOffset></placement></go>"
           "<go name=\"attachLastRow\"><placement><childOffset><translate>100, 100</translate></childOffset></placement></go>"
           "</go></gos>";
}

// The row template the leaderboard instantiates, one label per column.
const std::string kRow = "<gos><go name=\"leaderboardRow\"><placement/>" + text("labelRank") + text("labelPlayer") +
                         text("labelWave") + text("labelScore") + "</go></gos>";

// "a/b": the descendant b of the descendant a.
std::string textAt(GameObject* root, const std::string& name)
{
    // Starts at root and steps down one path segment at a time.
    GameObject* go = root;
    size_t from = 0;
    // Each pass looks up one segment as a descendant of the previous match; a failed lookup leaves
    // go null and ends the loop.
    while (go && from <= name.size()) {
        const size_t cut = name.find('/', from);
        go = go->findDescendant(name.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        // With no slash left, from goes one past the end so the loop stops. For
        // "buttonFilter/label" the cut is 12, so "buttonFilter" is read, then from is 13 and
        // "label" is the last segment.
        from = cut == std::string::npos ? name.size() + 1 : cut + 1;
    }
    CoTextRender* render = componentOf<CoTextRender>(go);
    // "<missing>" when the path or the text render is not found.
    return render ? render->m_text : "<missing>";
}

} // namespace

class ScoreAttackTest : public UiTest {
protected:
    ScoreAttackTest()
    {
        // Writes the leaderboard template into the data tree before any environment is made.
        tree.put("proj/bin/data/objects/templs/ui/scoreAttack/leaderboard.xml", leaderboard());
        // The program's first template directory regenerates "/objects/swf": let that happen
        // before the row template is written there.
        StrongPtr<TemplDir>(new TemplDir)->open("/objects/");
        tree.put("proj/bin/data/objects/swf/ui/scoreAttack/leaderboard/leaderboardRow.xml", kRow);
        // Every test reads and writes this config file; the destructor drops it again.
        g_config = new Config("/config/config.xml");
    }
    ~ScoreAttackTest() override { g_config = nullptr; }

    // The leaderboard made as the end panel makes it.
    CoLeaderboard* openFromPanel()
    {
        // Loads the end panel and presses its leaderboard button, the same path the game takes.
        load(panel());
        press("panel/buttonLeaderboard");
        return co<CoLeaderboard>("panel/leaderboard");
    }
    static void press(const std::string& path)
    {
        // ASSERT in a void helper only returns from press; the caller goes on.
        CoUiButton* b = co<CoUiButton>(path);
        ASSERT_NE(b, nullptr) << path;
        b->m_pressEvent->fire();
    }
    // The row object on show with that rank, or null.
    static GameObject* rowRanked(CoLeaderboard* board, int rank)
    {
        // A row matches by the text of its rank label.
        for (const StrongPtr<GameObject>& go : board->m_rowGos)
            if (textAt(go.get(), "labelRank") == std::to_string(rank))
                return go.get();
        return nullptr;
    }
    // The name label's colour marks the player's row and flagged rows.
    static Vec4 nameColor(GameObject* row) { return componentOf<CoTextRender>(row->findDescendant("labelPlayer"))->m_color; }
    // Ranks in the order the row objects are held.
    static std::vector<int> ranksShown(CoLeaderboard* board)
    {
        std::vector<int> ranks;
        for (const StrongPtr<GameObject>& go : board->m_rowGos)
            ranks.push_back(std::stoi(textAt(go.get(), "labelRank")));
        return ranks;
    }
};

TEST(LeaderboardTable, RanksFlagsAndTellingRows)
{
    // The built-in table: 231 rows sorted by score from high to low, waves from 1 to 99, and
    // scores no higher than the top one.
    const auto& t = leaderboardTable;
    ASSERT_EQ(t.size(), 231u);
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_GE(t[i - 1].score, t[i].score) << "row " << i + 1;
    std::vector<int> flagged;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].flagged)
            flagged.push_back(int(i) + 1);
        EXPECT_TRUE(t[i].wave >= 1 && t[i].wave <= 99) << i + 1;
        EXPECT_TRUE(t[i].score >= 0 && t[i].score <= 79473934) << i + 1;
        // The player's name appears only at index 120, rank 121.
        EXPECT_EQ(t[i].name == "amber_heron", i == 120) << i + 1;
    }
    // Flagged positions are 1-based ranks.
    EXPECT_EQ(flagged, (std::vector<int>{10, 28, 30, 33, 38, 43, 45, 53, 68, 83, 102, 115, 117, 164, 168, 176, 201,
                                         202, 213, 223}));
    const struct {
        int position, wave, score;
        bool flagged;
    } telling[] = {{1, 95, 79473934, false}, {2, 95, 71783713, false}, {3, 98, 67386824, false},
                   {10, 92, 44753149, true}, {117, 98, 2277651, true}, {121, 49, 2169375, false},
                   {229, 2, 6, false},       {230, 1, 0, false},       {231, 1, 0, false}};
    // Spot checks of the top rows, some flagged rows, the player's row and the zero scores at the
    // bottom.
    for (const auto& c : telling) {
        const LeaderboardRow& row = t[size_t(c.position - 1)];
        EXPECT_EQ(row.wave, c.wave) << c.position;
        EXPECT_EQ(row.score, c.score) << c.position;
        EXPECT_EQ(row.flagged, c.flagged) << c.position;
    }
}

TEST(LeaderboardTable, NumbersAreGroupedInThousands)
{
    // formatThousands and formatScore give the same text: commas every three digits, and negative
    // numbers too.
    const std::pair<int, const char*> cases[] = {{0, "0"},         {999, "999"},         {1000, "1,000"},
                                                 {480, "480"},     {8641, "8,641"},      {11121, "11,121"},
                                                 {2169375, "2,169,375"}, {1234567, "1,234,567"}, {-1234, "-1,234"}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(formatThousands(value), expected) << value;
        EXPECT_EQ(formatScore(value), expected) << value;
    }
    // The lowest int is formatted in full with its sign and groups.
    EXPECT_EQ(formatThousands(-2147483647 - 1), "-2,147,483,648");
}

TEST_F(ScoreAttackTest, UnfilteredListOpensOnThePlayersPageAndPagesWithinRange)
{
    CoLeaderboard* board = openFromPanel();
    ASSERT_NE(board, nullptr);
    GameObject* root = board->m_owner;
    // All 231 rows at ten per page make 24 pages. Rank 121 falls on page 13, which shows ranks 121
    // to 130.
    EXPECT_EQ(board->m_rows.size(), 231u);
    EXPECT_EQ(board->pageCount(), 24);
    EXPECT_EQ(textAt(root, "labelPage"), "13/24");
    EXPECT_EQ(textAt(root, "buttonFilter/label"), "$(leaderboardNoFilter)");
    EXPECT_EQ(ranksShown(board), (std::vector<int>{121, 122, 123, 124, 125, 126, 127, 128, 129, 130}));
    GameObject* me = rowRanked(board, 121);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(board->m_playerRowGo.get(), me);
    EXPECT_EQ(textAt(me, "labelPlayer"), "amber_heron");
    EXPECT_EQ(textAt(me, "labelWave"), "Wave 49");
    EXPECT_EQ(textAt(me, "labelScore"), "2,169,375");
    // The player's row is yellow and the others are white.
    EXPECT_EQ(nameColor(me), Vec4(1, 0.8f, 0, 1));
    EXPECT_EQ(nameColor(rowRanked(board, 122)), Vec4(1, 1, 1, 1));
    // Rows run from the first marker towards the last, a tenth of the way apart.
    EXPECT_EQ(goPosition(rowRanked(board, 123)), Vec2(100, 420));
    // While the player's page is on show the button offers to jump to the lead.
    EXPECT_EQ(textAt(root, "buttonShowMe/label"), "$(leaderboardShowLead)");

    // The jump goes to page 1, the button then offers the player's page, and no row is the
    // player's.
    press("panel/leaderboard/buttonShowMe");
    EXPECT_EQ(textAt(root, "labelPage"), "1/24");
    EXPECT_EQ(ranksShown(board).front(), 1);
    GameObject* flagged = rowRanked(board, 10);
    ASSERT_NE(flagged, nullptr);
    // A flagged row gets the same colour as the player's row.
    EXPECT_EQ(nameColor(flagged), Vec4(1, 0.8f, 0, 1));
    EXPECT_EQ(nameColor(rowRanked(board, 9)), Vec4(1, 1, 1, 1));
    EXPECT_EQ(textAt(root, "buttonShowMe/label"), "$(leaderboardShowMe)");
    EXPECT_EQ(board->m_playerRowGo.get(), nullptr);

    // Paging stops at both ends, and only the page's rows stay.
    press("panel/leaderboard/buttonScrollUp");
    EXPECT_EQ(textAt(root, "labelPage"), "1/24");
    EXPECT_EQ(ranksShown(board).front(), 1);
    // Thirty presses stop at page 24, which holds only rank 231.
    for (int i = 0; i < 30; ++i)
        press("panel/leaderboard/buttonScrollDown");
    EXPECT_EQ(textAt(root, "labelPage"), "24/24");
    EXPECT_EQ(ranksShown(board), std::vector<int>{231});
    press("panel/leaderboard/buttonScrollDown");
    EXPECT_EQ(ranksShown(board), std::vector<int>{231});
    // Counts the leaderboard's live children that have a rank label: only the last page's single
    // row is left, so rows of earlier pages were destroyed.
    int live = 0;
    for (const auto& child : root->m_children)
        live += !child->isDestroyed() && child->findDescendant("labelRank");
    EXPECT_EQ(live, 1);
}

TEST_F(ScoreAttackTest, FilteredListAndTheFilterToggle)
{
    // With the filter on, the list holds 21 rows; the player is ranked 14 among them, on page 2 of
    // 3.
    g_config->setBool("filterLeaderboard", true);
    CoLeaderboard* board = openFromPanel();
    ASSERT_NE(board, nullptr);
    GameObject* root = board->m_owner;
    EXPECT_EQ(board->m_rows.size(), 21u);
    EXPECT_EQ(textAt(root, "labelPage"), "2/3");
    EXPECT_EQ(textAt(root, "buttonFilter/label"), "$(leaderboardFilter)");
    GameObject* me = rowRanked(board, 14);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(textAt(me, "labelPlayer"), "amber_heron");
    EXPECT_EQ(nameColor(me), Vec4(1, 0.8f, 0, 1));
    for (int rank : ranksShown(board))
        if (rank != 14) {
            EXPECT_EQ(nameColor(rowRanked(board, rank)), Vec4(1, 1, 1, 1)) << rank;
        }

    // Off: saved at once, and the view jumps to the player's page of the full list, even though
    // the player's row was on show.
    press("panel/leaderboard/buttonFilter");
    // A fresh Config read from the file shows that the toggle saved its value at once.
    EXPECT_FALSE(Config("/config/config.xml").getBool("filterLeaderboard", true));
    EXPECT_EQ(board->m_rows.size(), 231u);
    EXPECT_EQ(textAt(root, "labelPage"), "13/24");
    EXPECT_EQ(textAt(root, "buttonFilter/label"), "$(leaderboardNoFilter)");
    // Jumping to the lead first shows that turning the filter back on still opens on the player's
    // page.
    press("panel/leaderboard/buttonShowMe");
    press("panel/leaderboard/buttonFilter");
    EXPECT_TRUE(Config("/config/config.xml").getBool("filterLeaderboard", false));
    EXPECT_EQ(textAt(root, "labelPage"), "2/3");
    EXPECT_EQ(textAt(root, "buttonFilter/label"), "$(leaderboardFilter)");
}

TEST_F(ScoreAttackTest, PageCountsAndBadRowCounts)
{
    // A list that fills its pages exactly has no empty page after them; a row count below one
    // is reported and taken as one.
    const struct {
        const char* maxRows;
        bool reported;
        int rowsPerPage, pages;
        const char* opens;
    } cases[] = {{"<maxRows>21</maxRows>", false, 21, 11, "6/11"},
                 {"<maxRows>231</maxRows>", false, 231, 1, "1/1"},
                 {"<maxRows>0</maxRows>", true, 1, 231, "121/231"},
                 {"<maxRows>-3</maxRows>", true, 1, 231, "121/231"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxRows);
        tree.put("proj/bin/data/objects/templs/ui/scoreAttack/leaderboard.xml", leaderboard(c.maxRows));
        ErrorCapture errors;
        CoLeaderboard* board = openFromPanel();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(errors.contains("maxRows"), c.reported);
        EXPECT_EQ(board->m_maxRows, c.rowsPerPage);
        EXPECT_EQ(board->pageCount(), c.pages);
        EXPECT_EQ(textAt(board->m_owner, "labelPage"), c.opens);
        // Each case needs a fresh environment, so this one is removed before the next opens.
        g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
}

TEST_F(ScoreAttackTest, CloseKillsTheListWithItsRows)
{
    CoLeaderboard* board = openFromPanel();
    ASSERT_NE(board, nullptr);
    // Holding a StrongPtr keeps the row object alive so its state can be checked after the close.
    StrongPtr<GameObject> row = board->m_rowGos.front();
    press("panel/leaderboard/buttonClose");
    EXPECT_TRUE(row->isDestroyed());
    // Closing the list leaves the panel alive.
    EXPECT_FALSE(go("panel")->isDestroyed());
}

// One snapshot of the panel's labels per frame.
class TallyTest : public ScoreAttackTest {
protected:
    // The panel labels' texts, keyed by label name.
    std::map<std::string, std::string> labels()
    {
        std::map<std::string, std::string> out;
        for (const char* name : kPanelLabels)
            out[name] = textAt(go("panel"), name);
        return out;
    }
    // Runs one 60th of a second of thinking and returns the labels after it.
    std::map<std::string, std::string> step()
    {
        g_currentEnv->m_woThinker->think(1.0f / 60);
        return labels();
    }
};

TEST_F(TallyTest, CountsEachFigureUpWithAPauseAndAWhackBetweenStages)
{
    // Counts plays of the menuWhack sound.
    SoundSpy spy({"menuWhack"});
    load(panel());
    // The first frame shows the wave and plays one whack.
    auto shown = step();
    EXPECT_EQ(shown["labelWave"], "Wave 16");
    EXPECT_EQ(spy.count("menuWhack"), 1);
    // The pause: 0.33 s at 60 frames a second.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(step(), shown) << i;

    // Each figure: the run of counts it shows, frames with its score label, whacks when done.
    const struct {
        // For each figure the count rises by perFrame each frame up to final. ships: 20 at 1 a
        // frame, 20 frames, score 2,000. guns: 48 frames, 480. damage: 1,234,567 at 5,061 a frame
        // takes 244 frames, since 243 × 5,061 = 1,229,823 is still short. Its score is 8,641.
        const char* name;
        const char* count;
        const char* score;
        const char* caption;
        int final, perFrame, frames;
        const char* scoreText;
    } figures[] = {{"labelShips", "labelShipsCount", "labelShipsScore", "ships", 20, 1, 20, "2,000"},
                   {"labelGuns", "labelGunsCount", "labelGunsScore", "guns", 48, 1, 48, "480"},
                   {"labelDamage", "labelDamageCount", "labelDamageScore", "damage", 1234567, 5061, 244, "8,641"}};
    int whacks = 1;
    for (const auto& f : figures) {
        SCOPED_TRACE(f.name);
        // The rest of the pause (float rounding leaves one more frame of it).
        while ((shown = step())[f.count].empty())
            EXPECT_EQ(spy.count("menuWhack"), whacks);
        EXPECT_EQ(shown[f.name], f.caption);
        int frames = 1;
        for (;;) {
            // Parses the count after removing its commas.
            const int value = std::stoi([&] {
                std::string digits;
                for (char ch : shown[f.count])
                    if (ch != ',')
                        digits += ch;
                return digits;
            }());
            // On frame n the count is n × perFrame, capped at the final value.
            EXPECT_EQ(value, std::min(f.final, frames * f.perFrame)) << frames;
            if (value == f.final)
                break;
            // The score label stays empty until the count is done.
            EXPECT_EQ(shown[f.score], "") << frames;
            EXPECT_EQ(spy.count("menuWhack"), whacks);
            shown = step();
            ++frames;
            ASSERT_LE(frames, f.frames);
        }
        EXPECT_EQ(frames, f.frames);
        EXPECT_EQ(shown[f.count], formatThousands(f.final));
        EXPECT_EQ(shown[f.score], f.scoreText);
        // Each finished figure plays one whack.
        EXPECT_EQ(spy.count("menuWhack"), ++whacks);
    }
    while ((shown = step())["labelFinalScore"].empty()) {
    }
    // The final score is the sum of the three figure scores: 2,000 + 480 + 8,641 = 11,121.
    EXPECT_EQ(shown["labelFinalScore"], "11,121");
    // Five whacks: the wave, three figures and the final score.
    EXPECT_EQ(spy.count("menuWhack"), 5);
    // Once the tally is done the labels do not change for two seconds of frames.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(step(), shown) << i;
    EXPECT_EQ(spy.count("menuWhack"), 5);
}

TEST_F(TallyTest, LevelSelectRemovesThePanelWithAnOpenLeaderboard)
{
    CoLeaderboard* board = openFromPanel();
    ASSERT_NE(board, nullptr);
    // StrongPtrs keep the objects alive so isDestroyed can be checked after the press.
    StrongPtr<GameObject> list = board->m_owner;
    StrongPtr<GameObject> row = board->m_rowGos.front();
    StrongPtr<GameObject> panelGo = go("panel");
    press("panel/buttonLevelSelect");
    for (GameObject* o : {panelGo.get(), list.get(), row.get()})
        EXPECT_TRUE(o->isDestroyed());
}

TEST_F(ScoreAttackTest, LevelTimer)
{
    // Minutes:seconds.hundredths, with the hundredths cut, not rounded: 75.456 shows .45. Minutes
    // do not roll over into hours.
    EXPECT_EQ(CoLevelTimer::formatElapsed(75.456f), "1:15.45");
    EXPECT_EQ(CoLevelTimer::formatElapsed(3600.0f), "60:00.00");
    EXPECT_EQ(CoLevelTimer::formatElapsed(0.0f), "0:00.00");

    load("<go name=\"timer\"><placement/><textRender/><levelTimer/></go>");
    ASSERT_EQ(g_currentEnv->gosWithComponent("levelTimer").size(), 1u);
    CoLevelTimer* timer = co<CoLevelTimer>("timer");
    // A reference to the text, so each check below sees its current value.
    const std::string& shown = componentOf<CoTextRender>(go("timer"))->m_text;
    // A level's first pass runs at clock 0, which does not count as a start.
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(timer->m_startTime, 0.0f);
    EXPECT_EQ(shown, "0:00.00");
    g_currentEnv->m_time += 1.0f / 60;
    g_currentEnv->m_woThinker->think(1.0f / 60);
    // The start is taken on the first pass after the clock has moved from 0.
    EXPECT_EQ(timer->m_startTime, 1.0f / 60);
    EXPECT_EQ(shown, "0:00.00");

    // The shown time counts from the start: 75.456 s later the label shows 1:15.45.
    g_currentEnv->m_time = timer->m_startTime + 75.456f;
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(shown, "1:15.45");

    // Inactive: no thinking, so the text stays; the start is kept and time goes on counting.
    go("timer")->setActive(false);
    g_currentEnv->m_time = timer->m_startTime + 130.5f;
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(shown, "1:15.45");
    go("timer")->setActive(true);
    // Once active again the start is the same, so the full 130.5 s shows as 2:10.50.
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(timer->m_startTime, 1.0f / 60);
    EXPECT_EQ(shown, "2:10.50");
}
