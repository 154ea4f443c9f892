#include "GameLevels.h"

#include "ai/CoSpoolingText.h"
#include "core/GoTempl.h"
#include "fs/MountImplFopen.h"
#include "base/Format.h"
#include "flow/CoCutscene.h"
#include "flow/CoLevelLogic.h"
#include "platform/Localize.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/RefusingMount.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using LevelEntryTest = GameLevelsTest;

// The cutscene screen, when it is the level running and plays the script; else null.
CoCutscene* cutscenePlaying(const std::string& script)
{
    CoCutscene* cutscene = componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base"));
    return cutscene && cutscene->m_script && cutscene->m_script->m_name == script ? cutscene : nullptr;
}

TEST_F(LevelEntryTest, LevelEntry)
{
    const struct {
        const char* what;
        int lastLevel;
        const char* started; // a level key already started, or ""
        bool playCutscenes;
        int index;
        const char* level; // the level requested at once; "" when the cutscene comes first
        int lastLevelSaved;
    } cases[] = {
        {"-1 starts the last level", 1, "bigFish", true, -1, "02_bigFish", 1},
        {"a started level has no cutscene", 0, "alpha", true, 0, "01_alpha", 0},
        {"never started, with a script: the cutscene first", 2, "", true, 0, "", 0},
        {"cutscenes off", 2, "", false, 0, "01_alpha", 0},
        {"no such script", 0, "", true, 1, "02_bigFish", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tree.dir() + "/save");
        load();
        progress()->m_lastLevel = c.lastLevel;
        if (*c.started)
            progress()->m_startedLevels.push_back(c.started);
        progress()->save();
        g_config->setBool("playCutscenes", c.playCutscenes);
        load();

        game()->startLevel(c.index, false);
        if (!*c.level) {
            EXPECT_EQ(game()->m_nextLevel, "/levels/cutscenes/base");
            CoGame::tick();
            GameObject* player = g_currentEnv->findGo("/levels/cutscenes/base");
            ASSERT_NE(player, nullptr);
            CoCutscene* cutscene = player->getComponentOrWarn<CoCutscene>();
            ASSERT_TRUE(cutscene->m_script);
            EXPECT_EQ(cutscene->m_script->m_name, "1-1cutscene");
            // Skipped to its end: the same level follows, without a second cutscene.
            cutscene->onSkipPressed();
            for (int i = 0; i < 8 && game()->m_nextLevel.empty(); ++i)
                think(0.25f);
        }
        const std::string level = *c.level ? c.level : "01_alpha";
        const std::string key = CoLevelInfo::levelNameOfDir(level);
        EXPECT_EQ(game()->m_nextLevel, levelPath(level) + "/level");
        EXPECT_EQ(game()->m_nextParams, (CoGame::Params{{"/playerShip", "/save/playerShips/levelShip_" + key}}));
        // Saved at once: a new level reads them back.
        CoGame::tick();
        EXPECT_EQ(progress()->m_lastLevel, c.lastLevelSaved);
        EXPECT_EQ(progress()->m_lastShipName, "levelShip_" + key);
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/" + level), nullptr);
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
    }
}

TEST_F(LevelEntryTest, PlayerShipCopies)
{
    const std::string source = tree.get(shipSource("01_alpha"));

    // The first start copies the level's files byte for byte.
    load();
    game()->startLevel(0, true);
    EXPECT_EQ(tree.get(shipCopy("alpha") + "/ship.xml"), source);
    CoGame::tick();

    // The level's ship is the copy's own template: what the builder adds and saves lands there.
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->m_state, GameObject::Initialised);
    EXPECT_EQ(ship->templ()->fullName(), "/save/playerShips/levelShip_alpha/ship");
    ship->templ()->getOrCreateChild("addedPiece");
    ASSERT_TRUE(ship->templ()->save());
    const std::string edited = tree.get(shipCopy("alpha") + "/ship.xml");
    EXPECT_NE(edited.find("addedPiece"), std::string::npos);
    EXPECT_EQ(tree.get(shipSource("01_alpha")), source);

    // A second start keeps the edit, and the level gets the edited ship.
    game()->startLevel(0, true);
    CoGame::tick();
    EXPECT_EQ(tree.get(shipCopy("alpha") + "/ship.xml"), edited);
    EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.addedPiece"), nullptr);

    // A copy folder without template files (an interrupted first copy) is copied again.
    tree.put(shipCopy("bigFish") + "/ship.xml.partial", "x");
    load();
    EXPECT_EQ(game()->ensurePlayerShip(levelPath("02_bigFish"), "bigFish"), "/save/playerShips/levelShip_bigFish");
    EXPECT_EQ(tree.get(shipCopy("bigFish") + "/ship.xml"), tree.get(shipSource("02_bigFish")));
}

// A saved ship whose file is damaged (also when it holds a number the game cannot read, which the
// game never writes), or cannot be read, gives way to the level's starting ship after a report
// that names the file. A damaged file is kept aside and the starting ship is copied in its place; an unreadable one is left as it is and the starting ship is never saved
// (neither over it nor into the level's own folder), until the file can be read again.
TEST_F(LevelEntryTest, ASavedShipThatCannotBeReadGivesWayToTheStartingShip)
{
    const std::string mine = "<gos><go name=\"ship\"><placement/><go name=\"mine\"><placement/></go></go></gos>";
    const std::string file = "objects/playerShips/levelShip_alpha/ship.xml";
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
        const char* reported;
    };
    for (const Case& c : {Case{"damaged", mine.substr(0, 40), true,
                               "\nis damaged: the XML parser stops at line 1, column 38 (Error reading Attributes).\n"
                               "It was kept as "},
                          Case{"a word for a number",
                               "<gos><go name=\"ship\"><placement><transform><translate>far, 0</translate></transform>"
                               "</placement><go name=\"mine\"><placement/></go></go></gos>",
                               true, "\nis damaged: it holds numbers the game cannot read.\nIt was kept as "},
                          Case{"no right to read it", mine, false, "\ncannot be read."}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tree.dir() + "/save");
        tree.put("save/" + file, c.bytes);
        StrongPtr<RefusingMount> mount(new RefusingMount(tree.save()));
        if (!c.readable)
            mount->m_unreadable.insert(file);
        fs::mount("/save", mount);
        load();
        ErrorCapture errors;
        game()->startLevel(0, true);
        CoGame::tick();
        GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
        ASSERT_NE(ship, nullptr);
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
        ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
        EXPECT_NE(errors.messages()[0].find("Your saved ship for this level could not be read:\n" + tree.save() + "/" +
                                            file + c.reported),
                  std::string::npos)
            << errors.messages()[0];

        ship->templ()->getOrCreateChild("addedPiece");
        EXPECT_EQ(ship->templ()->save(), c.readable);
        EXPECT_EQ(tree.get(shipSource("01_alpha")), gamelevels::kShipXml);
        if (c.readable) {
            EXPECT_EQ(tree.get("save/" + file + ".unreadable"), c.bytes);
            EXPECT_NE(tree.get("save/" + file).find("addedPiece"), std::string::npos);
            continue;
        }
        EXPECT_EQ(tree.get("save/" + file), c.bytes);
        EXPECT_EQ(tree.list(shipCopy("alpha")), std::vector<std::string>{"ship.xml"});
        // The next start: the starting ship again, without a second report.
        game()->startLevel(0, true);
        CoGame::tick();
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
        EXPECT_EQ(errors.count(), 1u);
        // Readable again: the player's own ship.
        fs::mount("/save", new fs::MountImplFopen(tree.save()));
        game()->startLevel(0, true);
        CoGame::tick();
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.mine"), nullptr);
        EXPECT_EQ(errors.count(), 1u);
    }
}

// A folder where the saved ship's file belongs (no copy could ever be written there): the level
// starts with its starting ship, copied in its place, and the folder is kept aside, told once.
TEST_F(LevelEntryTest, AFolderWhereTheSavedShipBelongsIsSetAside)
{
    const std::string file = shipCopy("alpha") + "/ship.xml";
    std::filesystem::create_directories(tree.dir() + "/" + file + "/inside");
    load();
    ErrorCapture errors;
    for (int start = 0; start < 2; ++start) {
        game()->startLevel(0, true);
        ASSERT_EQ(game()->m_nextLevel, levelPath("01_alpha") + "/level");
        CoGame::tick();
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
    }
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    EXPECT_EQ(errors.messages()[0], "Your saved ship for this level could not be read:\n" + tree.dir() + "/" + file +
                                        "\nis damaged: it is a folder, not a file.\nIt was kept as " + tree.dir() + "/" +
                                        file + ".unreadable.\nThe level starts with its starting ship.");
    EXPECT_TRUE(std::filesystem::is_directory(tree.dir() + "/" + file + ".unreadable/inside"));
    EXPECT_EQ(tree.get(file), tree.get(shipSource("01_alpha")));
}

// A save folder the player may only read takes no copy of the starting ship: the game holds the
// copy, and what the player changes, until it can be written, so that every later level sees
// them. Every save fails then (the ship's copy, the ship and the progress as they change, the
// settings), one cause the player reads once, in a box that names the folder; the rest is the
// log's. The first write that succeeds there writes all that was held, and a failure after that
// is told again.
TEST_F(LevelEntryTest, AReadOnlySaveFolderIsToldOnceUntilItCanBeWrittenAgain)
{
    std::filesystem::remove_all(tree.dir() + "/save");
    StrongPtr<RefusingMount> mount(new RefusingMount(tree.save()));
    mount->m_readOnly = true;
    fs::mount("/save", mount);
    ErrorCapture errors;
    LogRecorder log("zibError");
    load();
    // Without a strings file, the few words the game keeps for one it cannot read.
    // Held when it is told: the settings, which the level's start saves first.
    const std::string folderWords = "The game cannot save to\n" + tree.save() +
                                    ".\nIt keeps what it could not save, and tries again every few seconds.\nRetry: "
                                    "play on.\nCancel: end the game now, after one more try to save.\nWhat it still "
                                    "cannot save then is lost:\n- the settings";
    for (int start = 0; start < 2; ++start) {
        game()->startLevel(0, true);
        ASSERT_EQ(game()->m_nextLevel, levelPath("01_alpha") + "/level");
        CoGame::tick();
        GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->templ()->fullName(), "/save/playerShips/levelShip_alpha/ship");
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
        // What the first level changed is there in the second.
        EXPECT_EQ(g_currentEnv->findGo("/activeLevel/ship.addedPiece") != nullptr, start == 1);
        EXPECT_EQ(progress()->m_lastMaxLevel, start == 1 ? 5 : 0);
        ship->templ()->getOrCreateChild("addedPiece");
        EXPECT_FALSE(ship->templ()->save());
        progress()->m_lastMaxLevel = start + 5;
        EXPECT_FALSE(progress()->save());
        g_config->setBool("sound.sfxOn", start == 0);
    }
    EXPECT_EQ(tree.get(shipSource("01_alpha")), gamelevels::kShipXml);
    EXPECT_FALSE(tree.exists(shipCopy("alpha")));
    EXPECT_EQ(errors.messages(), std::vector<std::string>{folderWords});
    // The log has what each save that failed means.
    EXPECT_TRUE(log.contains("zibError: " + tree.save() + "/objects/playerShips/levelShip_alpha."));
    EXPECT_TRUE(log.contains("zibError: " + tree.save() + "/objects/playerShips/levelShip_alpha/ship.xml."));
    EXPECT_TRUE(log.contains("zibError: " + tree.save() + "/objects/playerData/objects.xml."));
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("Bad File"), std::string::npos) << line;

    // The folder can be written again, and is saved into: with the first save, what was held is
    // written too. It then cannot be written again.
    fs::mount("/save", new fs::MountImplFopen(tree.save()));
    EXPECT_TRUE(progress()->save());
    EXPECT_NE(tree.get("save/objects/playerData/objects.xml").find("<lastMaxLevel>6</lastMaxLevel>"), std::string::npos);
    EXPECT_NE(tree.get(shipCopy("alpha") + "/ship.xml").find("addedPiece"), std::string::npos);
    EXPECT_NE(tree.get("save/config/config.xml").find("<sfxOn>false</sfxOn>"), std::string::npos);
    EXPECT_EQ(errors.count(), 1u);
    fs::mount("/save", mount);
    g_config->setBool("sound.sfxOn", true);
    progress()->m_lastLevel = 2;
    EXPECT_FALSE(progress()->save());
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{folderWords, folderWords}));
    fs::mount("/save", new fs::MountImplFopen(tree.save()));
    // The settings changed meanwhile reach the file with the next save that succeeds.
    g_config->setBool("sound.musicOn", false);
    EXPECT_NE(tree.get("save/config/config.xml").find("<sfxOn>true</sfxOn>"), std::string::npos);
}

// A battle level whose ships or ground could not be built would start a battle that never ends:
// it is not entered. The game says so once, with what went wrong, and loads the level select in
// its place; the level select then starts a whole level as before.
TEST_F(LevelEntryTest, ALevelThatCannotBeBuiltWholeIsNotEntered)
{
    const std::string folder = "proj/bin/data/objects/" + gamelevels::kWorld + "01_alpha/level/";
    const std::string ground = "<gos><go name=\"ground\"><placement/><shapeSource><shape><convexPoly><vertices>"
                               "<entry>0, 0</entry><entry>100, 0</entry><entry>%s</entry></vertices></convexPoly>"
                               "</shape></shapeSource><body/></go></gos>";
    struct Case {
        const char* what;
        const char* file;
        std::string xml;
        std::string told;
    } cases[] = {
        {"the enemy's file cut short", "enemy.xml", "<gos><go name=\"enemy\"><placement/>",
         tree.dir() + "/" + folder + "enemy.xml: it ends early"},
        // The report names the file: the object's name in the template tree is the log's.
        {"the enemy names a template that does not exist", "enemy.xml",
         "<gos><go name=\"enemy\" templs=\"/templs/nosuch/raft\"><placement/></go></gos>",
         "Parent templ /templs/nosuch/raft not found, named by /" + gamelevels::kWorld + "01_alpha/level/enemy in " +
             tree.dir() + "/" + folder + "enemy.xml line 1"},
        {"a number of the ground's outline that is none", "ground.xml", formatString(ground, "nan, 100"),
         tree.dir() + "/" + folder + "ground.xml, line 1: a point of a shape, \"nan\", is not a number."},
        // What is wrong is told by a report that names no file: the part is named by its file and
        // line.
        {"a ground outline of two points", "ground.xml",
         "<gos><go name=\"ground\"><placement/><shapeSource><shape><convexPoly><vertices><entry>0, 0</entry>"
         "<entry>100, 0</entry></vertices></convexPoly></shape></shapeSource><body/></go></gos>",
         tree.dir() + "/" + folder + "ground.xml, line 1: the part of the level there could not be built."},
        // The damaged file is named, though it is not the level's own.
        {"the file of the enemy's template damaged", "enemy.xml",
         "<gos><go name=\"enemy\" templs=\"/templs/kit/raft\"><placement/></go></gos>",
         tree.dir() + "/proj/bin/data/objects/templs/kit/kit.xml: the XML parser stops at line 1"},
    };
    tree.templ("levels/levelSelectMenu/menu.xml", "<go name=\"menu\"/>");
    tree.put("proj/bin/data/objects/templs/kit/kit.xml", "<gos><go name=\"raft\"></og></gos>");
    // The strings file is read (or found missing) before the reports are counted.
    loadStrings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tree.dir() + "/save");
        std::filesystem::remove_all(tree.dir() + "/" + folder);
        tree.put(folder + "level.xml", "<gos><go name=\"01_alpha\"/></gos>");
        tree.put(folder + c.file, c.xml);
        load();
        ErrorCapture errors;
        game()->startLevel(0, true);
        CoGame::tick();
        EXPECT_EQ(g_currentEnv->getEnvDir("/activeLevel"), g_currentEnv->getEnvDir("/levels/levelSelectMenu"));
        EXPECT_NE(g_currentEnv->findGo("/levels/levelSelectMenu/menu"), nullptr);
        ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
        EXPECT_NE(errors.messages()[0].find("\n" + c.told), std::string::npos) << errors.messages()[0];
        EXPECT_EQ(errors.messages()[0].find("could not be built whole"), std::string::npos) << errors.messages()[0];
        // Whole again, the level is entered.
        tree.put(folder + c.file, "<gos/>");
        game()->startLevel(0, true);
        CoGame::tick();
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
        EXPECT_NE(g_currentEnv->findGo("/activeLevel/01_alpha"), nullptr);
    }
}

// A level that cannot be built is told at Go, before its cutscene, once per Go as a level that
// is not entered is: the cutscene would only end in the same box. From the level select the
// player stays there; from elsewhere the level select is next. A whole level plays its cutscene
// first, as before, and is not marked started by the building that checked it.
TEST_F(LevelEntryTest, ALevelThatCannotBeBuiltIsToldAtGoBeforeItsCutscene)
{
    const std::string folder = "proj/bin/data/objects/" + gamelevels::kWorld + "01_alpha/level/";
    tree.templ("levels/levelSelectMenu/menu.xml", "<go name=\"menu\"/>");
    tree.put(folder + "enemy.xml", "<gos><go name=\"enemy\" templs=\"/templs/nosuch/raft\"><placement/></go></gos>");
    // The strings file is read (or found missing) before the reports are counted.
    loadStrings();
    ErrorCapture errors;
    const struct {
        const char* from;
        const char* level;
        const char* next;
    } starts[] = {
        {"the level select", "/levels/levelSelectMenu", ""},
        {"the level select again", "/levels/levelSelectMenu", ""},
        {"another screen", "/levels/none", "/levels/levelSelectMenu"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.from);
        load(start.level);
        const size_t before = errors.count();
        game()->startLevel(0, false);
        ASSERT_EQ(errors.count(), before + 1) << ::testing::PrintToString(errors.messages());
        EXPECT_NE(errors.messages().back().find("Parent templ /templs/nosuch/raft not found, named by /" +
                                                gamelevels::kWorld + "01_alpha/level/enemy in " + tree.dir() + "/" +
                                                folder + "enemy.xml line 1"),
                  std::string::npos)
            << errors.messages().back();
        EXPECT_EQ(game()->m_nextLevel, start.next);
        CoGame::tick();
        EXPECT_NE(g_currentEnv->getEnvDir("/activeLevel"), g_currentEnv->getEnvDir("/levels/cutscenes/base"));
        EXPECT_FALSE(progress()->isLevelStarted("alpha"));
    }

    // Whole, the level plays its cutscene first, without a word; the level select keeps its own
    // level list, though the level's logic read the list of the level it built.
    tree.put(folder + "enemy.xml", "<gos/>");
    tree.put(folder + "logic.xml", "<gos><go name=\"logic\"><levelLogic/></go></gos>");
    load("/levels/levelSelectMenu");
    const size_t before = errors.count();
    game()->startLevel(0, false);
    for (const StrongPtr<GameObject>& level : CoLevelInfo::levels(g_currentEnv.get())) {
        EXPECT_EQ(level->env(), g_currentEnv.get());
        EXPECT_FALSE(level->isDestroyed());
    }
    EXPECT_EQ(game()->m_nextLevel, "/levels/cutscenes/base");
    CoGame::tick();
    CoCutscene* cutscene = cutscenePlaying("1-1cutscene");
    ASSERT_NE(cutscene, nullptr) << "no cutscene plays 1-1cutscene";
    EXPECT_FALSE(progress()->isLevelStarted("alpha"));
    EXPECT_EQ(errors.count(), before) << ::testing::PrintToString(errors.messages());
}

// The first level's folder with a probe, which logs its start, its thinks and the Enter presses
// that reach it (in a focus group of its own), and a level logic, which picks its level from the
// progress when it starts.
void probedLevel(const FlowTree& tree)
{
    const std::string folder = gamelevels::kWorld + "01_alpha/level/";
    tree.templ(folder + "probe.xml", "<go name=\"probe\"><flowProbe><bindSelect>true</bindSelect></flowProbe></go>");
    tree.templ(folder + "logic.xml", "<go name=\"logic\"><levelLogic/></go>");
}

void pressKey(int code)
{
    onKeyDown(code);
    pollInput();
    onKeyUp(code);
    pollInput();
}

// A level with a cutscene is built once per Go: at Go, where one that cannot be built is told,
// and kept while its cutscene plays, which then leads into that same level, with the player's
// copy of its ship and as the level started, though the progress named another level before Go.
// Kept, it neither thinks nor takes a key: the cutscene has them.
TEST_F(LevelEntryTest, ALevelWithACutsceneIsBuiltOncePerGoAndEnteredAsBuilt)
{
    probedLevel(tree);
    load();
    progress()->m_lastLevel = 2;
    progress()->save();
    load("/levels/levelSelectMenu");
    flowLog().clear();
    startsSeen().clear();
    game()->startLevel(0, false);
    // Built beside the level select.
    ASSERT_EQ(startsSeen().size(), 1u);
    EXPECT_NE(startsSeen()[0].own, g_currentEnv.get());
    EXPECT_EQ(game()->m_nextLevel, "/levels/cutscenes/base");

    CoGame::tick();
    CoCutscene* cutscene = cutscenePlaying("1-1cutscene");
    ASSERT_NE(cutscene, nullptr) << "no cutscene plays 1-1cutscene";
    for (int i = 0; i < 12 && cutscene->m_phase != CoCutscene::WAIT_TEXT; ++i)
        think(0.25f);
    // Enter hurries the caption; Esc skips to the fade.
    ASSERT_EQ(cutscene->m_phase, CoCutscene::WAIT_TEXT);
    pressKey(13);
    ASSERT_NE(cutscene->m_textBox, nullptr);
    EXPECT_EQ(componentOf<CoSpoolingText>(cutscene->m_textBox->findChild("label"))->m_textSpeed, 800.0f);
    pressKey(27);
    EXPECT_EQ(cutscene->m_phase, CoCutscene::FADE_OUT);
    for (int i = 0; i < 12 && game()->m_nextLevel.empty(); ++i)
        think(0.25f);
    EXPECT_EQ(flowLog(), std::vector<std::string>{"start probe"});
    EXPECT_EQ(game()->m_nextLevel, levelPath("01_alpha") + "/level");

    // The level entered is the one built at Go.
    CoGame::tick();
    EXPECT_EQ(startsSeen().size(), 1u);
    EXPECT_EQ(startsSeen()[0].own, g_currentEnv.get());
    EXPECT_EQ(g_currentEnv->getEnvDir("/activeLevel"), g_currentEnv->getEnvDir(levelPath("01_alpha") + "/level"));
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->templ()->fullName(), "/save/playerShips/levelShip_alpha/ship");
    EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(logic->levelInfo(), nullptr);
    EXPECT_EQ(logic->levelInfo()->templName(), "1-1");
    // Its level list is its own, though the cutscene's screen made one meanwhile.
    EXPECT_EQ(logic->levelInfo(), CoLevelInfo::levels(g_currentEnv.get()).at(0).get());
    EXPECT_EQ(logic->levelInfo()->env(), g_currentEnv.get());
    EXPECT_EQ(progress()->m_lastLevel, 0);
    EXPECT_EQ(progress()->m_lastShipName, "levelShip_alpha");

    // Entered, it thinks and takes the keys.
    think(0.25f);
    pressKey(13);
    EXPECT_EQ(flowLog(), (std::vector<std::string>{"start probe", "think probe", "select probe"}));
    EXPECT_TRUE(progress()->isLevelStarted("alpha"));
}

// A level kept while its cutscene plays goes when the cutscene's screen leads elsewhere (the level
// select, as the developer key asks for it, or any other screen): its objects are killed and its
// focus group leaves the stack. The level, started again, is built again.
TEST_F(LevelEntryTest, ALevelKeptForItsCutsceneGoesWhenAnotherLevelFollows)
{
    probedLevel(tree);
    tree.templ("levels/levelSelectMenu/menu.xml", "<go name=\"menu\"/>");
    for (const char* next : {"/levels/levelSelectMenu", "/levels/none"}) {
        SCOPED_TRACE(next);
        load("/levels/levelSelectMenu");
        startsSeen().clear();
        game()->startLevel(0, false);
        ASSERT_EQ(startsSeen().size(), 1u);
        const StrongPtr<Env> built(startsSeen()[0].own);
        const StrongPtr<GameObject> probe(built->findGo("/activeLevel/probe"));
        ASSERT_NE(probe, nullptr);
        CoGame::tick();
        ASSERT_NE(g_currentEnv->findGo("/levels/cutscenes/base"), nullptr);
        game()->requestLevel(next, {}, nullptr);
        CoGame::tick();
        EXPECT_TRUE(std::all_of(built->m_gos.begin(), built->m_gos.end(),
                                [](const StrongPtr<GameObject>& go) { return go->isDestroyed(); }));
        EXPECT_TRUE(std::none_of(focusStack().begin(), focusStack().end(),
                                 [&probe](const StrongPtr<InputFocusGroup>& g) { return g->m_owner == probe.get(); }));
    }
    game()->startLevel(0, true);
    startsSeen().clear();
    CoGame::tick();
    EXPECT_EQ(startsSeen().size(), 1u);
    EXPECT_EQ(startsSeen()[0].own, g_currentEnv.get());
}

TEST_F(LevelEntryTest, ALevelWithItsOwnShipKeepsIt)
{
    tree.templ("levels/own/own.xml", "<go name=\"ship\"><placement/></go>");
    tree.templ("ships/empty/other.xml", "<go name=\"other\"/>");
    CoGame::loadLevel("/levels/own", {{"/playerShip", "/" + gamelevels::kWorld + "01_alpha/playerShip"}}, nullptr);
    ASSERT_NE(g_currentEnv->findGo("/activeLevel/ship"), nullptr);
    EXPECT_EQ(g_currentEnv->findGo("/activeLevel/ship")->templ()->fullName(), "/levels/own/ship");
    EXPECT_EQ(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);

    // A ship folder without a "ship" is reported; the level runs without one.
    ErrorCapture errors;
    CoGame::loadLevel("/levels/none", {{"/playerShip", "/ships/empty"}}, nullptr);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(g_currentEnv->findGo("/activeLevel/ship"), nullptr);
}

TEST_F(LevelEntryTest, LevelsThatCannotStart)
{
    load();
    const struct {
        const char* what;
        std::function<void()> act;
        const char* report;
    } cases[] = {
        {"an index beyond the list", [] { game()->startLevel(3, true); }, "no level 3"},
        {"a saved last level beyond the list",
         [] {
             progress()->m_lastLevel = 7;
             game()->startLevel(-1, true);
         },
         "no level 7"},
        {"a negative saved last level",
         [] {
             progress()->m_lastLevel = -2;
             game()->startLevel(-1, true);
         },
         "no level -2"},
        {"a level without a playerShip folder", [] { game()->startLevel(2, true); }, "dir"},
        {"an unsafe key", [] { EXPECT_EQ(game()->ensurePlayerShip(levelPath("01_alpha"), "../x"), ""); }, "../x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        c.act();
        EXPECT_EQ(errors.count(), 1u);
        EXPECT_TRUE(errors.contains(c.report)) << (errors.count() ? errors.messages()[0] : "");
        EXPECT_EQ(game()->m_nextLevel, "");
        EXPECT_TRUE(game()->m_nextParams.empty());
    }
    EXPECT_FALSE(tree.exists(shipCopy("canopy")));
    EXPECT_FALSE(tree.exists("save/objects/x"));

    // With no level at all.
    tree.templ("templs/levelInfos/levelInfos.xml", "<go name=\"stub\"/>");
    load();
    ErrorCapture errors;
    game()->startLevel(0, false);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(game()->m_nextLevel, "");
    game()->gotoLevelSelect(false);
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
}

TEST_F(LevelEntryTest, LevelSelectAfterTheOpeningCutscene)
{
    load();
    game()->gotoLevelSelect(true);
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");

    load();
    game()->gotoLevelSelect(false);
    EXPECT_EQ(game()->m_nextLevel, "/levels/cutscenes/base");
    CoGame::tick();
    CoCutscene* cutscene = cutscenePlaying("introcutscene");
    ASSERT_NE(cutscene, nullptr) << "no cutscene plays introcutscene";
    cutscene->onSkipPressed();
    for (int i = 0; i < 8; ++i)
        think(0.25f);
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
    CoGame::tick();
    EXPECT_EQ(g_currentEnv->getEnvDir("/activeLevel"), g_currentEnv->getEnvDir("/levels/levelSelectMenu"));
}

} // namespace
