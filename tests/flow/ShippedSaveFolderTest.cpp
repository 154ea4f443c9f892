// The shipped game with a save folder it cannot write (as one the player may only read, for a
// test run as root too): what the run makes is kept for the whole run and written once the folder
// can be, with the next save, by the frame loop's own tries or at quit; the player is told in the
// strings file's words. Passes are run as the frame loop runs them, with the pointer where the
// test puts it (the hidden window's own pointer is not the player's).
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoShipBuilder.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoLevelSelectMenu.h"
#include "flow/CoPlayerData.h"
#include "base/GameEnd.h"
#include "base/Timer.h"
#include "fs/HeldSaves.h"
#include "fs/MountImplFopen.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/LoopRequests.h"
#include "render/WoGraphical.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"

#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/PassesAtPointer.h"
#include "support/PlayerInput.h"
#include "support/RefusingMount.h"
#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const Vec2 kMiddle(960, 540);

void pass(const Vec2& p = kMiddle)
{
    passAt(p);
}

std::string readOsFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of the first element of that name in the XML text, or "<none>".
std::string elementText(const std::string& xml, const std::string& name)
{
    const size_t open = xml.find("<" + name + ">");
    const size_t close = xml.find("</" + name + ">");
    return open == std::string::npos || close == std::string::npos ? std::string("<none>")
                                                                      : xml.substr(open + name.size() + 2, close - open - name.size() - 2);
}

// The ship's pieces made from the cannon's template.
std::vector<GameObject*> cannonsOf(GameObject* ship)
{
    std::vector<GameObject*> pieces;
    ship->collectWithComponent("piece", pieces);
    std::vector<GameObject*> cannons;
    for (GameObject* p : pieces)
        if (!p->isDestroyed() && p->templ() && !p->templ()->m_templs.empty() &&
            p->templ()->m_templs.front() == "/templs/ship/pieces/guns/peaGunLv0")
            cannons.push_back(p);
    return cannons;
}

class ShippedSaveFolderTest : public ShippedGameTest {
protected:
    ~ShippedSaveFolderTest() override
    {
        onMouseUp(1);
        pollInput();
        fs::mount("/save", new fs::MountImplFopen(s_tree->m_save));
    }
    // The first level in its builder, as the director makes it.
    static CoShipBuilder* firstLevelsBuilder()
    {
        if (!enterLevel(0))
            return nullptr;
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        if (!director || !director->setStateByName("build"))
            return nullptr;
        pass();
        return CoShipBuilder::find(g_currentEnv.get());
    }
    static GameObject* trayPiece(CoShipBuilder* builder, const std::string& name)
    {
        std::vector<GameObject*> pieces;
        builder->m_owner->collectWithComponent(CoBuilderTrayPiece::elementName(), pieces);
        for (GameObject* piece : pieces)
            if (piece->templName().find(name) != std::string::npos)
                return piece;
        return nullptr;
    }
    // The first level's builder with a change to its ship and to the progress, each saved while
    // the folder refuses it: both are held. The folder then takes writes again, and the game has
    // made no save since.
    static bool holdAShipAndTheProgress(const std::string& piece, int maxLevel)
    {
        CoShipBuilder* builder = firstLevelsBuilder();
        if (!builder || !builder->m_ship)
            return false;
        StrongPtr<RefusingMount> readOnly(new RefusingMount(s_tree->m_save));
        readOnly->m_readOnly = true;
        fs::mount("/save", readOnly);
        builder->m_ship->templ()->getOrCreateChild(piece);
        const bool shipSaved = builder->m_ship->templ()->save();
        CoPlayerData* progress = CoPlayerData::of(g_currentEnv.get());
        progress->m_lastMaxLevel = maxLevel;
        const bool progressSaved = progress->save();
        fs::mount("/save", new fs::MountImplFopen(s_tree->m_save));
        return !shipSaved && !progressSaved && fs::isHeld(kShipFile) && fs::isHeld(kProgressFile);
    }
    static std::string onDisk(const std::string& file)
    {
        return readOsFile(s_tree->m_save + file.substr(std::string("/save").size()));
    }
    static inline const std::string kShipFile = "/save/objects/playerShips/levelShip_alpha/ship.xml";
    static inline const std::string kProgressFile = "/save/objects/playerData/objects.xml";

    static CoLevelSelectMenu* levelSelect()
    {
        if (g_currentEnv->getEnvDir("/activeLevel") != g_currentEnv->getEnvDir("/levels/levelSelectMenu"))
            return nullptr;
        return componentOf<CoLevelSelectMenu>(g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu"));
    }
};

// With the folder made read-only in the first level's builder: a cannon put on the ship is there
// at "Try again", the won level opens the next one at the level select, and the first save once
// the folder can be written again writes the run as it is, the win and the cannon included. The
// player is told once, in a box that says what is kept and for how long.
TEST_F(ShippedSaveFolderTest, ARunThatCannotSaveKeepsWhatItMadeUntilItCan)
{
    CoShipBuilder* builder = firstLevelsBuilder();
    ASSERT_NE(builder, nullptr);
    GameObject* ship = builder->m_ship.get();
    ASSERT_NE(ship, nullptr);
    ASSERT_TRUE(cannonsOf(ship).empty());
    StrongPtr<RefusingMount> readOnly(new RefusingMount(s_tree->m_save));
    readOnly->m_readOnly = true;
    fs::mount("/save", readOnly);
    ErrorCapture errors;

    // The first save it cannot write comes at the press that takes a cannon from the tray (not
    // the ship's, which gets the cannon only with its drop: the settings', which take the sounds'
    // mute key the first time a sound asks for it): the box cuts that drag, and the cannon goes
    // back to the tray. The next one is put on the core, where its rivets meet the core's.
    GameObject* pea = trayPiece(builder, "peaGun");
    ASSERT_NE(pea, nullptr);
    Vec2 slot;
    ASSERT_TRUE(pointOn(pea, slot));
    pass(slot);
    pressAt(slot);
    EXPECT_EQ(errors.count(), 1u);
    onMouseUp(1);
    pass(slot);
    EXPECT_TRUE(cannonsOf(ship).empty());
    pressAt(slot);
    ASSERT_EQ(cannonsOf(ship).size(), 1u);
    GameObject* root = componentOf<CoShip>(ship)->m_victoryPiece.get();
    ASSERT_NE(root, nullptr);
    const Vec2 target = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(root) + Vec2(102.5f, -77.5f));
    for (int step = 1; step <= 20; ++step)
        pass(slot + (target - slot) * (float(step) / 20));
    onMouseUp(1);
    pass(target);
    pass(target);
    ASSERT_EQ(cannonsOf(ship).size(), 1u);
    EXPECT_FALSE(componentOf<CoPiece>(cannonsOf(ship).front())->getWelds().empty());
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    EXPECT_EQ(errors.messages()[0].rfind("The game cannot write to its save folder\n" + s_tree->m_save + ".\n", 0), 0u)
        << errors.messages()[0];

    // The battle lost, "Try again": the builder has the ship as built.
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    logic->retryLevel();
    pass();
    ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(cannonsOf(ship).size(), 1u);
    for (GameObject* cannon : cannonsOf(ship))
        EXPECT_FALSE(componentOf<CoPiece>(cannon)->getWelds().empty());

    // Won: the level select opens the second level.
    pass();
    logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    logic->m_battleOver = true;
    logic->m_loserTeam = 1;
    logic->m_materialUsed = 100;
    logic->m_gunsUsed = 1;
    logic->endBattle(true);
    game()->gotoLevelSelect(true);
    for (int i = 0; i < 5 && !levelSelect(); ++i)
        pass();
    ASSERT_NE(levelSelect(), nullptr);
    EXPECT_EQ(levelSelect()->m_maxLevel, 1);
    EXPECT_TRUE(CoPlayerData::of(g_currentEnv.get())->isLevelBeaten("alpha"));
    const std::string progressFile = s_tree->m_save + "/objects/playerData/objects.xml";
    EXPECT_EQ(elementText(readOsFile(progressFile), "beatLevels").find("alpha"), std::string::npos);
    EXPECT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());

    // The folder can be written again: the next save, the second level's start, writes the run.
    fs::mount("/save", new fs::MountImplFopen(s_tree->m_save));
    game()->startLevel(1, true);
    pass();
    EXPECT_NE(elementText(readOsFile(progressFile), "beatLevels").find("<entry>alpha</entry>"), std::string::npos)
        << readOsFile(progressFile);
    EXPECT_NE(readOsFile(s_tree->m_save + "/objects/playerShips/levelShip_alpha/ship.xml").find("peaGunLv0"),
              std::string::npos);
    EXPECT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
}

// Freed, the folder gets what the run holds from the frame loop within a few seconds, with no
// other save made: the ship as built and the progress, each as last saved.
TEST_F(ShippedSaveFolderTest, WhatARunHoldsIsWrittenWithinSecondsOfTheFolderBeingFreed)
{
    ErrorCapture errors;
    ASSERT_TRUE(holdAShipAndTheProgress("heldByTheClock", 4));
    LogRecorder log("fs");
    const uint32_t freed = elapsedMilliseconds();
    const auto written = [] {
        return onDisk(kShipFile).find("heldByTheClock") != std::string::npos &&
               onDisk(kProgressFile).find("<lastMaxLevel>4</lastMaxLevel>") != std::string::npos;
    };
    // Twice the tries' spacing and more: frames run slowly under the sanitizers.
    while (!written() && elapsedMilliseconds() - freed < 5 * fs::kHeldSaveRetryMs)
        mainLoop().runFrame();
    const uint32_t took = elapsedMilliseconds() - freed;
    EXPECT_TRUE(written()) << "after " << took << " ms\n" << onDisk(kShipFile) << onDisk(kProgressFile);
    EXPECT_FALSE(fs::isHeld(kShipFile));
    EXPECT_FALSE(fs::isHeld(kProgressFile));
    EXPECT_TRUE(log.contains("fs: held save written: " + kShipFile)) << ::testing::PrintToString(log.lines());
    restoreStartingShip(0);
}

// Quit with the folder freed and no try made since: the game ends as a quit ends it, through the
// frame loop's end, which puts the level down and then gives what the run holds its last try
// before the process ends. The end runs in a process of its own, forked from this one, which has
// none of the GL driver's threads: a step of the test's after the game's own ends it without
// exit's clean-up (which would wait on them).
TEST_F(ShippedSaveFolderTest, WhatARunHoldsIsWrittenWhenTheGameIsQuit)
{
    ErrorCapture errors;
    // Read as the game's start-up reads it: the loop's own read of it then saves nothing.
    (void)g_config->getBool("mouseControl", true);
    ASSERT_TRUE(holdAShipAndTheProgress("heldTillQuit", 3));
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            atGameEnd([] {
                std::fputs(g_currentEnv ? "the level was still up\n" : "the level was put down\n", stderr);
                std::fflush(nullptr);
                std::_Exit(0);
            });
            quitRequested = true;
            mainLoop().runMainLoop();
        },
        ::testing::ExitedWithCode(0), "the level was put down");
    EXPECT_NE(onDisk(kShipFile).find("heldTillQuit"), std::string::npos) << onDisk(kShipFile);
    EXPECT_NE(onDisk(kProgressFile).find("<lastMaxLevel>3</lastMaxLevel>"), std::string::npos) << onDisk(kProgressFile);
    // This process still holds them, and writes them as the ended one did, for the tests after.
    fs::writeHeldSavesAtEnd();
    EXPECT_FALSE(fs::isHeld(kShipFile));
    restoreStartingShip(0);
}

// Each save the game holds is told in the strings file's words, which are not the few words the
// game keeps for a strings file it cannot read: the folder in the box, what each save means (the
// settings, a file, a level's ship copy) in the log.
TEST_F(ShippedSaveFolderTest, EachHeldSaveIsToldInTheStringsFilesWords)
{
    ASSERT_NE(enterLevel(0), nullptr);
    auto& levels = CoLevelInfo::levels(g_currentEnv.get());
    ASSERT_GT(levels.size(), 2u);
    // A level this program has not entered: its ship is copied at its start.
    const std::string key = componentOf<CoLevelInfo>(levels[2].get())->key();
    const std::string shipFolder = s_tree->m_save + "/objects/playerShips/levelShip_" + key;
    ASSERT_FALSE(std::filesystem::exists(shipFolder));
    StrongPtr<RefusingMount> readOnly(new RefusingMount(s_tree->m_save));
    readOnly->m_readOnly = true;
    fs::mount("/save", readOnly);
    ErrorCapture errors;
    LogRecorder log("zibError");
    CoPlayerData::of(g_currentEnv.get())->save();
    g_config->setBool("playCutscenes", true);
    game()->startLevel(2, true);
    mainLoop().runFrame();
    const std::string save = s_tree->m_save;
    EXPECT_EQ(errors.messages(),
              std::vector<std::string>{"The game cannot write to its save folder\n" + save +
                                       ".\nIt keeps your ships, the levels you won and the settings while it runs,\n"
                                       "and saves them there a few seconds after the folder can be written again.\n"
                                       "Retry: play on.\nCancel: end the game now. As it ends, it tries once more to "
                                       "save;\nwhat it still cannot save then is lost:\n- your progress: the levels "
                                       "you won, your medals"});
    const struct {
        const char* what;
        std::string words;
    } told[] = {
        {"a file", "The game cannot save to the file\n" + save +
                       "/objects/playerData/objects.xml.\nIt keeps what it would save there while it runs,\nand "
                       "saves it a few seconds after the file can be written again."},
        {"the settings", "The settings file\n" + save +
                             "/config/config.xml\ncannot be saved. The game keeps the settings while it runs,\nand "
                             "saves them a few seconds after the file can be written again."},
        {"a level's ship copy", "Your ship for this level cannot be saved in\n" + shipFolder +
                                    ".\nThe game keeps the ship, with your changes, while it runs,\nand saves it a "
                                    "few seconds after the folder can be written again."},
    };
    // The log has a message line by line.
    std::string logged = "\n";
    for (const std::string& text : log.texts())
        logged += text + "\n";
    for (const auto& t : told)
        EXPECT_NE(logged.find("\n" + t.words + "\n"), std::string::npos) << t.what << logged;
    EXPECT_EQ(logged.find("tries again every few seconds"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("What it still cannot save then is lost"), std::string::npos) << logged;

    // Written as the folder is freed, for the tests after.
    fs::mount("/save", new fs::MountImplFopen(s_tree->m_save));
    fs::writeHeldSavesAtEnd();
    EXPECT_TRUE(std::filesystem::exists(shipFolder));
}

// A box's Cancel ends the game, and with it goes everything the game holds that its last try
// cannot write: with the ship and the progress held, a box about the settings alone (a folder
// standing where the settings file belongs) names all three, the ship by its level as the player
// knows it.
TEST_F(ShippedSaveFolderTest, ABoxsCancelNamesAllTheGameWouldLose)
{
    ASSERT_TRUE(holdAShipAndTheProgress("heldAtTheBox", 2));
    const std::string config = s_tree->m_save + "/config/config.xml";
    std::filesystem::remove(config);
    std::filesystem::create_directories(config + "/inside");
    ErrorCapture errors;
    g_config->setBool("playCutscenes", !g_config->getBool("playCutscenes", true));
    EXPECT_TRUE(fs::isHeld("/config/config.xml"));
    EXPECT_EQ(errors.messages(),
              std::vector<std::string>{"The settings file\n" + config +
                                       "\ncannot be saved. The game keeps the settings while it runs,\nand saves them "
                                       "a few seconds after the file can be written again.\nRetry: play on.\nCancel: "
                                       "end the game now. As it ends, it tries once more to save;\nwhat it still cannot "
                                       "save then is lost:\n- the settings\n- your progress: the levels you won, your "
                                       "medals\n- your ship for level 1-1, Alpha"});

    // Written as the folder is freed, for the tests after.
    std::filesystem::remove_all(config);
    fs::writeHeldSavesAtEnd();
    EXPECT_FALSE(fs::isHeld(kShipFile));
    restoreStartingShip(0);
}

} // namespace
