// The game from a fresh save to a won first level, as a player plays it: the real frame loop in a
// shown window over the game's own data, driven only by key and mouse events handed to SDL (the
// pointer is warped into the window, so the game reads it as it reads a player's). A second run
// of the program over the same save folder starts with the progress the first one saved.
#include "app/MainLoop.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoShipBuilder.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "flow/CoCutscene.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoLevelSelectMenu.h"
#include "flow/CoPlayerData.h"
#include "flow/CoStartScreen.h"
#include "flow/DirectorState.h"
#include "flow/LevelScript.h"
#include "os/Random.h"
#include "platform/Config.h"
#include "platform/Localize.h"
#include "platform/LoopRequests.h"
#include "platform/Sound.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ui/CoUiButton.h"

#include "support/DevTreeCopy.h"
#include "support/DrawnRects.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "support/PlayerInput.h"
#include "support/SoundSpy.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

CoCutscene* cutscene() { return componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base")); }
std::string directorState()
{
    CoDirector* d = CoDirector::find(g_currentEnv.get());
    return d && d->m_state ? d->m_state->name() : std::string();
}
CoLevelSelectMenu* levelSelect()
{
    return componentOf<CoLevelSelectMenu>(g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu"));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The save folder's progress file (the one file of its "playerData" folder).
std::string progressFile(const std::string& save)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(save))
        if (e.is_regular_file() && e.path().parent_path().filename() == "playerData")
            return readFile(e.path().string());
    return {};
}

class GameEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A second run mounts the first one's folders; a first run makes them.
        const char* tree = std::getenv("HV_SECOND_RUN_TREE");
        const char* save = std::getenv("HV_SECOND_RUN_SAVE");
        if (tree && save) {
            s_treeDir = tree;
            s_saveDir = save;
            fs::initMounts(s_treeDir + "/install/", s_saveDir);
        } else {
            s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
            s_treeDir = s_tree->m_tree;
            s_saveDir = s_tree->m_save;
        }
        s_errors = new ErrorCapture;
        startGl({.dataBuild = true, .show = true});
        // The limiter waits a millisecond; every pass still steps the world by 1/60 s.
        mainLoop().maxFrameRate = 1000;
        os::srand(1);
    }
    static void TearDownTestSuite()
    {
        letGoOfTheGame();
        delete s_errors;
        delete s_tree;
        s_tree = nullptr;
    }
    static void expectNoReports()
    {
        for (const std::string& m : s_errors->messages())
            ADD_FAILURE() << m;
    }

    static MountedDevTreeCopy* s_tree;
    static std::string s_treeDir;
    static std::string s_saveDir;
    static ErrorCapture* s_errors;
};
MountedDevTreeCopy* GameEndToEndTest::s_tree;
std::string GameEndToEndTest::s_treeDir;
std::string GameEndToEndTest::s_saveDir;
ErrorCapture* GameEndToEndTest::s_errors;

TEST_F(GameEndToEndTest, FromAFreshSaveToAWonFirstLevel)
{
    if (std::getenv("HV_SECOND_RUN_SAVE"))
        GTEST_SKIP() << "the second run only";
    // The game's sounds are found first, so that the spies stand in for them.
    initSound();
    SoundSpy sounds({"levelSelectOpen", "grabEndGood", "grabEndLoose", "grabEndBad", "battleStart", "killingBlow",
                     "battleWon", "battleLost"});
    ASSERT_NE(Player::window(), nullptr);

    // 1. The start screen; Enter starts the opening cutscene, Esc skips it to the level select.
    Player::frames(2);
    ASSERT_NE(componentOf<CoStartScreen>(g_currentEnv->findGo("/levels/startScreen/startScreen")), nullptr);
    EXPECT_EQ(currentMusicName(), "menu");
    Player::enter();
    ASSERT_TRUE(Player::framesUntil([] { return cutscene() && cutscene()->m_script; }, 10));
    EXPECT_EQ(cutscene()->m_script->m_name, "introcutscene");
    Player::frames(5);
    Player::escape();
    ASSERT_TRUE(Player::framesUntil([] { return levelSelect() != nullptr; }, 120));
    ASSERT_TRUE(Player::framesUntil([] { return levelSelect()->m_lensOpen; }, 120));
    EXPECT_EQ(levelSelect()->m_target, 0.0f);
    const int starsBefore = levelSelect()->m_stars;

    // 2. Go plays the first level's cutscene; Esc enters the level.
    Vec2 go;
    ASSERT_TRUE(pointOn(g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu")->findDescendant("buttonGo"), go));
    ASSERT_TRUE(Player::click(go));
    ASSERT_TRUE(Player::framesUntil([] { return cutscene() && cutscene()->m_script && cutscene()->m_script->m_name == "1-1cutscene"; }, 10));
    Player::frames(5);
    Player::escape();
    ASSERT_TRUE(Player::framesUntil([] { return g_currentEnv->findGo("/activeLevel/ship") != nullptr; }, 120));

    // 3. The intro pan; Enter skips to the dialogue, Enter steps through every line, and the
    // builder opens without unlock messages.
    Player::frames(10);
    EXPECT_EQ(directorState(), "intro");
    Player::enter();
    ASSERT_TRUE(Player::framesUntil([] { return directorState() == "talky"; }, 60)) << directorState();
    for (int line = 0; line < 40 && directorState() == "talky"; ++line) {
        Player::frames(3);
        Player::enter();
    }
    ASSERT_TRUE(Player::framesUntil([] { return directorState() == "build"; }, 60)) << directorState();
    EXPECT_EQ(g_currentEnv->findGo("/activeLevel/unlockDisplay"), nullptr);
    CoShipBuilder* builder = CoShipBuilder::find(g_currentEnv.get());
    ASSERT_NE(builder, nullptr);
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    CoShip* coShip = componentOf<CoShip>(ship);
    ASSERT_NE(coShip, nullptr);
    Player::frames(30);

    // 4. The pea gun dragged from the tray beside the root.
    TemplDir* copy = g_currentEnv->findTemplDir("/save/playerShips/levelShip_alpha");
    ASSERT_NE(copy, nullptr);
    GoTempl* shipTempl = ship->templ();
    int weldsBefore = 0;
    for (const auto& child : shipTempl->m_children)
        weldsBefore += child->m_name.rfind("weld", 0) == 0;
    std::vector<GameObject*> trayPieces;
    builder->m_owner->collectWithComponent(CoBuilderTrayPiece::elementName(), trayPieces);
    GameObject* pea = nullptr;
    for (GameObject* piece : trayPieces)
        if (piece->templName().find("peaGun") != std::string::npos)
            pea = piece;
    ASSERT_NE(pea, nullptr);
    Vec2 slot;
    ASSERT_TRUE(pointOn(pea, slot));
    ASSERT_TRUE(Player::moveTo(slot));
    Player::frames(2);
    std::vector<GameObject*> piecesBefore;
    ship->collectWithComponent("piece", piecesBefore);
    Player::press();
    // The new gun hangs under the pointer where it was pressed.
    std::vector<GameObject*> piecesNow;
    ship->collectWithComponent("piece", piecesNow);
    GameObject* gun = nullptr;
    for (GameObject* p : piecesNow)
        if (std::find(piecesBefore.begin(), piecesBefore.end(), p) == piecesBefore.end())
            gun = p;
    ASSERT_NE(gun, nullptr);
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
    const Vec2 held = slot - world->toSpace("ui", goPosition(gun));
    // Its origin goes on top of the right-hand block beside the root and the cannon, where its
    // rivets meet theirs.
    GameObject* root = coShip->m_victoryPiece.get();
    ASSERT_NE(root, nullptr);
    const Vec2 target = world->toSpace("ui", goPosition(root) + Vec2(102.5f, -77.5f)) + held;
    Player::dragTo(slot, target, 20);
    Player::frames(5);
    Player::release();
    Player::frames(5);
    ASSERT_EQ(sounds.count("grabEndGood"), 1) << ::testing::PrintToString(sounds.m_played);
    EXPECT_LT(length(goPosition(gun) - (goPosition(root) + Vec2(102.5f, -77.5f))), 5.0f);
    // The copy holds the new gun and the joints the builder made again, the gun's among them: one
    // where it meets the block, the root and the cannon at once, joints of three pieces take the
    // place of those between two.
    int welds = 0;
    for (const auto& child : shipTempl->m_children)
        welds += child->m_name.rfind("weld", 0) == 0;
    std::vector<GameObject*> joints;
    ship->collectWithComponent("weld", joints);
    EXPECT_EQ(shipTempl->m_children.size(), piecesBefore.size() + 1 + joints.size());
    EXPECT_EQ(size_t(welds), joints.size());
    EXPECT_GT(welds, weldsBefore);
    EXPECT_FALSE(componentOf<CoPiece>(gun)->getWelds().empty());
    EXPECT_TRUE(std::any_of(shipTempl->m_children.begin(), shipTempl->m_children.end(),
                            [&](const StrongPtr<GoTempl>& child) { return child.get() == gun->templ(); }));

    // 5. Go: the battle HUD, and a second later the battle starts.
    Vec2 buildGo;
    ASSERT_TRUE(pointOn(builder->m_owner->findDescendant("goButton"), buildGo));
    // The battle's draws come from a fixed seed.
    os::srand(1234);
    ASSERT_TRUE(Player::click(buildGo));
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    ASSERT_TRUE(Player::framesUntil([&] { return logic->m_battleHud != nullptr; }, 10));
    GameObject* hud = logic->m_battleHud.get();
    EXPECT_EQ(sounds.count("battleStart"), 0);
    ASSERT_TRUE(Player::framesUntil([&] { return sounds.count("battleStart") == 1; }, 75));
    EXPECT_EQ(directorState(), "battle");

    // 6. Fast-forward held until the enemy's victory piece dies (or its last gun goes).
    StrongPtr<GameObject> enemyCore;
    for (const StrongPtr<GameObject>& go : g_currentEnv->gosWithComponent("ship"))
        if (go.get() != ship)
            enemyCore = componentOf<CoShip>(go.get())->m_victoryPiece;
    ASSERT_TRUE(enemyCore);
    Vec2 fast;
    ASSERT_TRUE(pointOn(hud->findDescendant("buttonFastForward"), fast));
    ASSERT_TRUE(Player::moveTo(fast));
    Player::frames(2);
    Player::press();
    int passes = 0;
    while (!logic->m_battleOver && passes < 120 * 60) {
        passes += simulationPasses();
        Player::frames(1);
    }
    Player::release();
    ASSERT_TRUE(logic->m_battleOver) << "undecided after " << passes / 60 << " s";
    const bool coreLost = enemyCore->isDestroyed();
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_GT(passes, 60);
    EXPECT_EQ(sounds.count("killingBlow"), 1);
    ASSERT_TRUE(Player::framesUntil([&] { return sounds.count("battleWon") == 1; }, 600))
        << "time " << g_currentEnv->m_time << " end " << logic->m_endTime << " passes " << passes << " " << ::testing::PrintToString(sounds.m_played);
    EXPECT_EQ(currentMusicName(), "mBattleWon");
    GameObject* menu = nullptr;
    ASSERT_TRUE(Player::framesUntil([&] { return (menu = g_currentEnv->findGo("/activeLevel/menu")) != nullptr; }, 60));
    // The menu says at once why the battle ended, in the player's words: how the enemy lost.
    auto* reason = componentOf<CoTextRender>(menu->findChild("labelReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(localize(reason->m_text, &reason->m_variables),
              coreLost ? "The enemy's core is destroyed." : "The enemy has lost every gun.");
    EXPECT_TRUE(reason->m_owner->isActiveInTree());
    auto* title = componentOf<CoTextRender>(menu->findChild("labelTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(localize(title->m_text, &title->m_variables), "You win!");

    // 7. The progress file.
    const std::string progress = progressFile(s_saveDir);
    for (const char* key : {"startedLevels", "beatLevels", "usedMaterial", "usedGun", "lastLevel", "alpha"})
        EXPECT_NE(progress.find(key), std::string::npos) << key << "\n" << progress;
    CoPlayerData* data = CoPlayerData::of(g_currentEnv.get());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isLevelStarted("alpha"));
    EXPECT_TRUE(data->isLevelBeaten("alpha"));
    EXPECT_EQ(data->usedMaterialOf("alpha"), logic->m_materialUsed);
    EXPECT_EQ(data->usedGunOf("alpha"), logic->m_gunsUsed);
    EXPECT_EQ(data->m_lastLevel, 0);

    // 8. The victory menu's Go: the end dialogue, then the level select with 1-2 reachable.
    GameObject* menuGo = menu->findDescendant("buttonGo");
    ASSERT_NE(menuGo, nullptr);
    ASSERT_TRUE(Player::framesUntil([&] { return menuGo->isActiveInTree(); }, 300));
    // Drawn whole on the panel, under the title and above the medals.
    const Rect reasonRect = drawn::onScreen(reason->m_owner);
    const Rect titleRect = drawn::onScreen(title->m_owner);
    EXPECT_FALSE(drawn::cover(reasonRect, titleRect)) << drawn::describe(reasonRect) << " " << drawn::describe(titleRect);
    const Rect panel = drawn::onScreen(menu);
    EXPECT_FALSE(reasonRect.isEmpty());
    for (const Rect& r : {reasonRect, titleRect}) {
        EXPECT_TRUE(panel.x0 <= r.x0 && panel.y0 <= r.y0 && r.x1 <= panel.x1 && r.y1 <= panel.y1)
            << drawn::describe(r) << " on " << drawn::describe(panel);
        for (const char* part : {"labelMaterial", "medalMaterial", "labelGun", "medalGun", "medal", "buttonGo"}) {
            const Rect shown = drawn::onScreen(menu->findDescendant(part));
            ASSERT_FALSE(shown.isEmpty()) << part;
            EXPECT_FALSE(drawn::cover(r, shown)) << drawn::describe(r) << " on " << part << " " << drawn::describe(shown);
        }
    }
    Player::frames(40);
    Vec2 victoryGo;
    ASSERT_TRUE(pointOn(menuGo, victoryGo));
    ASSERT_TRUE(Player::click(victoryGo));
    for (int line = 0; line < 40 && !levelSelect(); ++line) {
        Player::frames(3);
        Player::enter();
    }
    ASSERT_TRUE(Player::framesUntil([] { return levelSelect() != nullptr; }, 120));
    Player::frames(30);
    EXPECT_EQ(levelSelect()->m_maxLevel, 1);
    EXPECT_GT(levelSelect()->m_stars, starsBefore);

    // The sound events, in order.
    std::vector<std::string> order;
    for (const std::string& name : sounds.m_played)
        if (name != "levelSelectOpen")
            order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"grabEndGood", "battleStart", "killingBlow", "battleWon"}));
    EXPECT_GE(sounds.count("levelSelectOpen"), 2);
    expectNoReports();

    // 9. A second run of the program over the same save folder.
    g_currentEnv->killAll();
    g_currentEnv = nullptr;
    const pid_t child = fork();
    if (child == 0) {
        setenv("HV_SECOND_RUN_TREE", s_treeDir.c_str(), 1);
        setenv("HV_SECOND_RUN_SAVE", s_saveDir.c_str(), 1);
        execl("/proc/self/exe", "flow_game_tests", "--gtest_filter=GameEndToEndTest.ASecondRunStartsWithTheSavedProgress",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "second run status " << status;
}

// Run by the test above as a program of its own, over the first run's folders.
TEST_F(GameEndToEndTest, ASecondRunStartsWithTheSavedProgress)
{
    if (!std::getenv("HV_SECOND_RUN_SAVE"))
        GTEST_SKIP() << "started by the first run";
    Player::frames(2);
    ASSERT_NE(componentOf<CoStartScreen>(g_currentEnv->findGo("/levels/startScreen/startScreen")), nullptr);
    CoPlayerData* data = CoPlayerData::of(g_currentEnv.get());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isLevelBeaten("alpha"));
    Player::enter();
    ASSERT_TRUE(Player::framesUntil([] { return levelSelect() != nullptr; }, 30));
    // No cutscene played on the way.
    EXPECT_FALSE(cutscene() && cutscene()->m_script);
    Player::frames(30);
    EXPECT_EQ(levelSelect()->m_maxLevel, 1);
    expectNoReports();
}

} // namespace
