// The end of a battle level: grading and recording a win, the fail menu's buttons, the start of
// the battle, attract battles and the data faults the level logic copes with.
#include "GameLevels.h"

#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "platform/Sound.h"
#include "ship/CoPiece.h"
#include "ship/CoResourceManager.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiVictoryMenu.h"

#include <filesystem>

namespace {

// Wraps inside in a named object with placement and render layer, the least a menu part is looked
// up by.
std::string named(const std::string& name, const std::string& inside = "")
{
    return "<go name=\"" + name + "\"><placement/><renderLayer/>" + inside + "</go>";
}

std::string button(const std::string& name)
{
    // A round button of radius 50 with a label child, enough for the menu to find it and attach
    // its press event.
    return "<go name=\"" + name + "\"><placement/><shapeSource><shape><circle><radius>50</radius></circle></shape>"
           "</shapeSource><uiTarget/><uiButton/>" + named("label") + "</go>";
}

// The two menus without art: the parts where the menus look for them.
const std::string kVictory =
    "<go name=\"menu\"><placement/><focusGroup/><uiDispatch/><uiVictoryMenu/>" +
    named("subMedals", named("labelMaterial", "<textRender/>") + named("medalMaterial", "<animator/>") +
                           named("labelGun", "<textRender/>") + named("medalGun", "<animator/>")) +
    named("finalMedal", named("medal", "<animator/>") + named("newLabel", "<animator/>")) + named("background") +
    button("buttonGo") + "</go>";
// The fail menu holds only the retry and quit buttons that its logic looks for.
const std::string kFail =
    "<go name=\"menu\"><placement/><focusGroup/><uiDispatch/>" + button("buttonRetry") + button("buttonQuit") + "</go>";

// A team's ship with its usage counter.
std::string ship(const std::string& name, int team)
{
    // A ship on team teamId with a resource manager, whose usage counters the level logic reads.
    return "<go name=\"" + name + "\"><ship/><teamOwned><teamId>" + std::to_string(team) +
           "</teamId></teamOwned><resourceManager/></go>";
}

// The reports other than the menu's labels, which have no font in this tree.
size_t faults(const ErrorCapture& errors)
{
    // Counts each captured message that does not mention a missing font; the menu labels in this
    // tree always lack one.
    size_t n = 0;
    for (const std::string& m : errors.messages())
        n += m.find("needs a font") == std::string::npos;
    return n;
}

} // namespace

class LevelLogicTest : public GameLevelsTest {
protected:
    // Alpha gets tier limits so results grade as gold, silver or none; the other two levels only
    // fill out the list.
    LevelLogicTest()
    {
        using namespace gamelevels;
        // Alpha: gold at 600 material and 4 guns, silver at 900 and 6.
        tree.templ("templs/levelInfos/levelInfos.xml",
                   "<go name=\"stub\"/><go name=\"1-1\"><levelInfo><displayName>Alpha</displayName>"
                   "<goldMaterial>600</goldMaterial><goldGun>4</goldGun><silverMaterial>900</silverMaterial>"
                   "<silverGun>6</silverGun></levelInfo></go>" +
                       levelInfo("1-2", "Big Fish") + levelInfo("1-3", "Canopy"));
        // Sound, music and the skip-intro flag are global, so they are reset here and in the
        // destructor to keep tests apart.
        initSound();
        stopMusic();
        g_skipIntro = false;
    }
    ~LevelLogicTest() override
    {
        stopMusic();
        g_skipIntro = false;
    }

    // Alpha's battle level with its logic, the menus (unless left out) and more objects.
    CoLevelLogic* battle(const std::string& extra = "", bool menus = true)
    {
        // The logic object is written to the level template, together with whatever extra objects
        // a test adds.
        tree.templ(gamelevels::kWorld + "01_alpha/level/level.xml", "<go name=\"logic\"><levelLogic/></go>" + extra);
        if (menus) {
            tree.templ("templs/pauseMenus/victory/menu.xml", kVictory);
            tree.templ("templs/pauseMenus/fail/menu.xml", kFail);
        }
        // The battle is loaded from Alpha's level folder, and the logic is found in the newly
        // current environment.
        load(levelPath("01_alpha") + "/level");
        return CoLevelLogic::find(g_currentEnv.get());
    }
    static GameObject* level(const std::string& name) { return g_currentEnv->findGo("/activeLevel/" + name); }
    // The battle decided against loser and its end time reached by the next think.
    static void decideAndEnd(CoLevelLogic* logic, int loser)
    {
        // The end time is set two seconds ahead and the clock jumped straight to it, so the next
        // think ends the battle against loser. Team 0 is the player's team, so loser 1 is a win
        // and 0 a loss.
        logic->m_battleOver = true;
        logic->m_loserTeam = loser;
        logic->m_endTime = int(g_currentEnv->m_time) + 2;
        g_currentEnv->m_time = float(logic->m_endTime);
        think(0.1f);
    }
};

TEST_F(LevelLogicTest, AWinIsGradedAndRecordedANewBestOnlyWhenItBeatsTheStoredOne)
{
    ErrorCapture errors;
    LogRecorder log("levelLogic");
    SoundSpy sounds({"battleWon", "battleLost"});
    CoLevelLogic* logic = battle();
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(logic->levelInfo(), nullptr);
    think(0.1f);
    // 500 material and 3 guns are within gold, tier 2, and beat the level's empty record, so the
    // result is a new best.
    logic->m_materialUsed = 500;
    logic->m_gunsUsed = 3;
    decideAndEnd(logic, 1);
    // The end time reads 0 once the battle has ended.
    EXPECT_EQ(logic->m_endTime, 0);
    GameObject* menu = level("menu");
    ASSERT_NE(componentOf<CoUiVictoryMenu>(menu), nullptr);
    EXPECT_EQ(menu->m_state, GameObject::Initialised);
    EXPECT_TRUE(componentOf<CoUiVictoryMenu>(menu)->m_isNewBest);
    EXPECT_EQ(sounds.m_played, std::vector<std::string>{"battleWon"});
    EXPECT_EQ(currentMusicName(), "mBattleWon");
    EXPECT_TRUE(progress()->isLevelBeaten("alpha"));

    // Again, at silver: not new, and the gold result stays.
    logic = battle();
    think(0.1f);
    // 700 material is over gold's 600, so the material tier is 1; the gun tier stays 2, and the
    // lower gives tier 1.
    logic->m_materialUsed = 700;
    logic->m_gunsUsed = 3;
    logic->endBattle(true);
    EXPECT_FALSE(componentOf<CoUiVictoryMenu>(level("menu"))->m_isNewBest);
    EXPECT_EQ(progress()->usedMaterialOf("alpha"), 500);
    EXPECT_EQ(progress()->usedGunOf("alpha"), 3);
    // One log line per graded win, naming the level, tier and usage; only a new best ends in
    // "new!", and the other keeps its trailing space.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Alpha score tier 2 (500 3) new!", "Alpha score tier 1 (700 3) "}));
    EXPECT_EQ(faults(errors), 0u);
}

TEST_F(LevelLogicTest, TheFailMenuRetriesTheLevelOrGoesToTheLevelSelect)
{
    // Retry reloads Alpha's level and sets the skip-intro flag; quit goes to the level select and
    // leaves the flag clear.
    const struct {
        const char* button;
        std::string level;
        bool skipIntro;
    } cases[] = {
        {"buttonRetry", levelPath("01_alpha") + "/level", true},
        {"buttonQuit", "/levels/levelSelectMenu", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ErrorCapture errors;
        SoundSpy sounds({"battleWon", "battleLost"});
        // The flag is cleared before each case so the retry case's value does not carry into the
        // next one.
        g_skipIntro = false;
        CoLevelLogic* logic = battle();
        think(0.1f);
        decideAndEnd(logic, 0);
        GameObject* menu = level("menu");
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->findChild("buttonRetry"), nullptr);
        EXPECT_EQ(menu->m_state, GameObject::Initialised);
        EXPECT_EQ(sounds.m_played, std::vector<std::string>{"battleLost"});
        EXPECT_EQ(currentMusicName(), "mBattleLost");
        EXPECT_FALSE(progress()->isLevelBeaten("alpha"));
        // Losing queues no next level until a button is pressed.
        EXPECT_TRUE(game()->m_nextLevel.empty());

        // Firing the button's press event directly stands in for a click.
        menu->findDescendant(c.button)->getComponentOrWarn<CoUiButton>()->m_pressEvent->fire();
        EXPECT_EQ(game()->m_nextLevel, c.level);
        EXPECT_EQ(g_skipIntro, c.skipIntro);
        EXPECT_EQ(faults(errors), 0u);
    }
}

TEST_F(LevelLogicTest, TheFirstThinkMarksTheLevelStartedAndTheBattleStartCapturesTheUsage)
{
    LogRecorder log("levelogic");
    CoLevelLogic* logic = battle("<go name=\"director\"><director/></go>" + ship("first", 0) + ship("enemy", 1) +
                                 ship("second", 0));
    // The level counts as started only once the first think has run.
    EXPECT_FALSE(progress()->isLevelStarted("alpha"));
    think(0.1f);
    EXPECT_TRUE(progress()->isLevelStarted("alpha"));
    // Before the battle runs, no usage is captured.
    EXPECT_EQ(logic->m_materialUsed, 0);
    EXPECT_TRUE(log.texts().empty());

    // The ships' counters hold still once the battle runs.
    level("director")->getComponentOrWarn<CoDirector>()->m_battleRunning = true;
    const struct {
        const char* ship;
        int material, guns;
    } usage[] = {{"first", 100, 1}, {"enemy", 5, 5}, {"second", 200, 2}};
    for (const auto& u : usage) {
        auto* rm = level(u.ship)->getComponentOrWarn<CoResourceManager>();
        rm->m_usedMaterial = u.material;
        rm->m_usedGuns = u.guns;
    }
    // Two thinks after the battle starts log "startBattle" once: the start is handled a single
    // time.
    think(0.1f);
    think(0.1f);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"startBattle"});
    // The capture at the start took 100 and 1; the enemy's 5 and 5 never show up.
    EXPECT_EQ(logic->m_materialUsed, 100);
    EXPECT_EQ(logic->m_gunsUsed, 1);
    // A direct capture now reads 200 and 2, the second team-0 ship's counters.
    logic->captureShipCosts();
    EXPECT_EQ(logic->m_materialUsed, 200);
    EXPECT_EQ(logic->m_gunsUsed, 2);
}

TEST_F(LevelLogicTest, AtTheBattlesStartAPieceJoinedToNoWeldIsCutLooseAndAGunlessShipStaysWhole)
{
    // A piece with a body and hit points; the ship's victory piece is welded to nothing either.
    auto piece = [](const std::string& name, float x, const std::string& more) {
        // Each piece is a 20-radius circle offset along x, with a body, 100 hit points and a piece
        // component; more adds extra components.
        return "<go name=\"" + name + "\"><placement><childOffset><translate>" + std::to_string(x) +
               ", 0</translate></childOffset></placement><shapeSource><shape><circle><radius>20</radius></circle>"
               "</shape></shapeSource><body/><renderLayer/><builderSaveable/><health><maxHp>100</maxHp></health>"
               "<piece/>" + more + "</go>";
    };
    // The stray piece sits 300 units from the core with no weld between them.
    battle("<go name=\"director\"><director/></go><go name=\"own\"><placement/><ship/><teamOwned><teamId>0"
           "</teamId></teamOwned><resourceManager/>" + piece("core", 0, "<victoryPiece/>") + piece("stray", 300, "") +
           "</go>");
    think(0.1f);
    GameObject* own = level("own");
    auto* core = own->findChild("core")->getComponentOrWarn<CoPiece>();
    auto* stray = own->findChild("stray")->getComponentOrWarn<CoPiece>();
    // Before the battle runs, the stray piece still counts as attached.
    EXPECT_TRUE(stray->isAttached());
    level("director")->getComponentOrWarn<CoDirector>()->m_battleRunning = true;
    think(0.1f);
    EXPECT_FALSE(stray->isAttached());
    EXPECT_TRUE(core->isAttached()) << "a ship without a gun is not taken apart at the start";
}

TEST_F(LevelLogicTest, AnAttractBattleMarksAndRecordsNothingAndHandsOverToTheNext)
{
    SoundSpy sounds({"battleWon", "battleLost"});
    CoLevelLogic* logic = battle();
    // Attract mode is set after the load and before the first think, so the level is never marked
    // started.
    game()->m_attractMode = true;
    think(0.1f);
    decideAndEnd(logic, 1);
    // The first attract battle is the next level.
    EXPECT_EQ(game()->m_attractIndex, 1);
    EXPECT_EQ(game()->m_nextParams["/playerShip"], "/templs/attractShips/levelShip_laserBoss");
    EXPECT_TRUE(sounds.m_played.empty());
    // An attract battle plays no sound or music and shows no menu.
    EXPECT_EQ(currentMusicName(), "");
    EXPECT_EQ(level("menu"), nullptr);
    EXPECT_FALSE(progress()->isLevelStarted("alpha"));
    EXPECT_FALSE(progress()->isLevelBeaten("alpha"));
}

TEST_F(LevelLogicTest, DataFaultsAreReportedAndTheRestGoesOn)
{
    // A last level outside the list: reported once; the win shows its menu, nothing is marked,
    // recorded or limited.
    load();
    // Index 7 points past the three listed levels, so the battle finds no level information.
    progress()->m_lastLevel = 7;
    progress()->save();
    {
        ErrorCapture errors;
        CoLevelLogic* logic = battle();
        EXPECT_EQ(logic->levelInfo(), nullptr);
        think(0.1f);
        logic->endBattle(true);
        EXPECT_NE(componentOf<CoUiVictoryMenu>(level("menu")), nullptr);
        // The missing level is reported once; a win with no level records no start, beat, material
        // limit or unlocked piece.
        EXPECT_EQ(faults(errors), 1u);
        EXPECT_TRUE(progress()->m_startedLevels.empty());
        EXPECT_TRUE(progress()->m_beatLevels.empty());
        EXPECT_EQ(progress()->getMaxMaterial(), 0);
        EXPECT_FALSE(progress()->isPieceUnlocked("wood"));
    }

    // No menu templates: each end reports it; the win is still recorded and the sounds play.
    progress()->m_lastLevel = 0;
    progress()->save();
    // Deleting the menu templates on disk makes each menu creation fail.
    std::filesystem::remove_all(tree.dir() + "/proj/bin/data/objects/templs/pauseMenus");
    ErrorCapture errors;
    SoundSpy sounds({"battleWon", "battleLost"});
    CoLevelLogic* logic = battle("", false);
    think(0.1f);
    logic->endBattle(true);
    logic->endBattle(false);
    // Each end reports its missing menu by template path, and no other report is made.
    EXPECT_EQ(errors.count(), 2u);
    EXPECT_TRUE(errors.contains("/templs/pauseMenus/victory/menu"));
    EXPECT_TRUE(errors.contains("/templs/pauseMenus/fail/menu"));
    EXPECT_TRUE(progress()->isLevelBeaten("alpha"));
    // The sounds for both results still play, in order, and the win is recorded.
    EXPECT_EQ(sounds.m_played, (std::vector<std::string>{"battleWon", "battleLost"}));
}
