/*
 * Tests for the player's saved progress: how CoPlayerData::get and CoPlayerData::of give each
 * environment one playerData object, write it to the progress XML file under the save tree, and
 * read it back in the next environment. Each test writes files through the fixture's tree, opens a
 * fresh environment with newEnv, and checks the component's fields, the file's bytes and what
 * ErrorCapture collected. Several tests replace the /save mount with a RefusingMount that refuses
 * reads or writes of named paths. They must mount a MountImplFopen again before the next case, or
 * later environments would still see the refusals.
 */
#include "FlowProbe.h"

#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"
#include "support/RefusingMount.h"

#include <gtest/gtest.h>
#include <tinyxml.h>


namespace {

// Path of the progress file from the fixture's tree root; tests that work through mounts drop its
// first five characters, "save/", to get the path inside the /save mount.
const char* const kFile = "save/objects/playerData/objects.xml";


using PlayerDataTest = ProgressTest;

// Checks three things: get makes the object and writes the file at once; a second get on the same
// environment returns that object without writing; the values saved afterwards reach a new
// environment.
TEST_F(PlayerDataTest, MadeOnceSavedAtOnceAndSeenByTheNextEnvironment)
{
    Env* env = newEnv();
    GameObject* go = CoPlayerData::get(env);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->templName(), "playerData");
    ASSERT_TRUE(tree.exists(kFile));
    // The same object without another save.
    std::filesystem::remove(tree.dir() + "/" + kFile);
    // The file was removed just before, so its absence afterwards shows this get wrote nothing.
    EXPECT_EQ(CoPlayerData::get(env), go);
    EXPECT_FALSE(tree.exists(kFile));

    CoPlayerData* data = go->getComponentOrWarn<CoPlayerData>();
    data->m_startedLevels = {"bigFish", "aLevel"};
    // A negative amount is kept as it is through save and load.
    data->m_usedMaterial = {{"bigFish", 700}, {"aLevel", -3}};
    data->m_lastLevel = 4;
    ASSERT_TRUE(data->save());

    // The first environment's object goes once the next environment asks.
    Env* next = newEnv();
    CoPlayerData* again = CoPlayerData::of(next);
    ASSERT_NE(again, nullptr);
    // The object found belongs to the new environment, not to the first one.
    EXPECT_EQ(again->m_owner->env(), next);
    EXPECT_EQ(again->m_startedLevels, (std::vector<std::string>{"bigFish", "aLevel"}));
    // std::map compares in key order, so aLevel sorts first whatever order the values were
    // assigned in.
    EXPECT_EQ(again->m_usedMaterial, (std::map<std::string, int>{{"aLevel", -3}, {"bigFish", 700}}));
    EXPECT_EQ(again->m_lastLevel, 4);
}

// Fixes the exact bytes of the file. The go carries the playerData template path and name, and
// indentation is four spaces. Vectors keep their order as entry elements. Maps are written as
// key/val entries sorted by key, so aLevel comes before bigFish. Scalars are single elements in
// the order shown.
TEST_F(PlayerDataTest, TheSavedFile)
{
    CoPlayerData* data = CoPlayerData::of(newEnv());
    data->m_startedLevels = {"bigFish", "aLevel"};
    data->m_beatLevels = {"bigFish"};
    data->m_usedMaterial = {{"bigFish", 700}, {"aLevel", 12}};
    data->m_usedGun = {{"bigFish", 3}};
    data->m_lastShipName = "levelShip_bigFish";
    data->m_lastLevel = 2;
    data->m_lastMaxLevel = 5;
    // An entry holding a colon is written as plain element text.
    data->m_shownUnlocks = {"shock", "gunSlot:bigFish"};
    ASSERT_TRUE(data->save());
    EXPECT_EQ(tree.get(kFile), "<gos>\n"
                               "    <go templs=\"/templs/playerData/playerData\" name=\"playerData\">\n"
                               "        <playerData>\n"
                               "            <startedLevels>\n"
                               "                <entry>bigFish</entry>\n"
                               "                <entry>aLevel</entry>\n"
                               "            </startedLevels>\n"
                               "            <beatLevels>\n"
                               "                <entry>bigFish</entry>\n"
                               "            </beatLevels>\n"
                               "            <usedMaterial>\n"
                               "                <entry>\n"
                               "                    <key>aLevel</key>\n"
                               "                    <val>12</val>\n"
                               "                </entry>\n"
                               "                <entry>\n"
                               "                    <key>bigFish</key>\n"
                               "                    <val>700</val>\n"
                               "                </entry>\n"
                               "            </usedMaterial>\n"
                               "            <usedGun>\n"
                               "                <entry>\n"
                               "                    <key>bigFish</key>\n"
                               "                    <val>3</val>\n"
                               "                </entry>\n"
                               "            </usedGun>\n"
                               "            <lastShipName>levelShip_bigFish</lastShipName>\n"
                               "            <lastLevel>2</lastLevel>\n"
                               "            <lastMaxLevel>5</lastMaxLevel>\n"
                               "            <shownUnlocks>\n"
                               "                <entry>shock</entry>\n"
                               "                <entry>gunSlot:bigFish</entry>\n"
                               "            </shownUnlocks>\n"
                               "        </playerData>\n"
                               "    </go>\n"
                               "</gos>\n");
}

// Map entries that lack a key or a val are dropped, and when a key repeats the first entry wins:
// bigFish keeps 2, not 7. aLevel, which comes after the bad entries, is still read.
TEST_F(PlayerDataTest, SavedMapsAreReadSafely)
{
    tree.put(kFile, "<gos><go templs=\"/templs/playerData/playerData\" name=\"playerData\"><playerData><usedGun>"
                    "<entry><key>bigFish</key><val>2</val></entry>"
                    "<entry><val>9</val></entry>"
                    "<entry><key>noValue</key></entry>"
                    "<entry><key>bigFish</key><val>7</val></entry>"
                    "<entry><key>aLevel</key><val>4</val></entry>"
                    "</usedGun></playerData></go></gos>");
    CoPlayerData* data = CoPlayerData::of(newEnv());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_usedGun, (std::map<std::string, int>{{"aLevel", 4}, {"bigFish", 2}}));
}

// A value of the progress that the game cannot read is told in the player's words, once while the
// file stays as it is: it starts afresh, and the rest of the progress stands.
TEST_F(PlayerDataTest, ValuesThatCannotBeReadAreToldInThePlayersWords)
{
    // The gun count for alpha and lastLevel are not numbers; beatLevels, beta's entry and
    // lastMaxLevel are good values in the same file.
    tree.put(kFile, "<gos><go templs=\"/templs/playerData/playerData\" name=\"playerData\"><playerData>"
                    "<beatLevels><entry>alpha</entry></beatLevels>"
                    "<usedGun><entry><key>alpha</key><val>many</val></entry><entry><key>beta</key><val>2</val></entry>"
                    "</usedGun><lastLevel>seven</lastLevel><lastMaxLevel>1</lastMaxLevel></playerData></go></gos>");
    ErrorCapture errors;
    CoPlayerData* data = CoPlayerData::of(newEnv());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_beatLevels, std::vector<std::string>{"alpha"});
    // Only the unreadable map entry is dropped; beta's entry stays.
    EXPECT_EQ(data->m_usedGun, (std::map<std::string, int>{{"beta", 2}}));
    // A scalar that cannot be read starts at 0.
    EXPECT_EQ(data->m_lastLevel, 0);
    EXPECT_EQ(data->m_lastMaxLevel, 1);
    // A second environment reads the same unchanged file; the count below stays one, so the report
    // is not repeated.
    ASSERT_NE(CoPlayerData::of(newEnv()), nullptr);
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    EXPECT_EQ(errors.messages()[0], "Your progress file " + tree.dir() + "/" + kFile +
                                        "\nholds values the game cannot read: your best results and the level you "
                                        "played last.\nThey start afresh; the rest of your progress is kept.");
}

// Runs twice. First, the damaged file is copied aside as .unreadable. Second, that name is already
// taken, so the copy goes to .unreadable2. Each pass ends with a fresh, parseable progress file in
// place and one report.
TEST_F(PlayerDataTest, AnUnreadableFileIsKeptAside)
{
    // The control byte and the unclosed elements make the parse fail.
    const std::string garbage = "<gos><go name=\"playerData\"><playerData>\x01 not xml";
    for (bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "name taken" : "first");
        // Clearing the objects folder removes the first pass's .unreadable copy, so the second
        // pass controls exactly which names are taken.
        std::filesystem::remove_all(tree.save() + "/objects");
        tree.put(kFile, garbage);
        if (nameTaken)
            tree.put(std::string(kFile) + ".unreadable", "older");
        const std::string kept = std::string(kFile) + (nameTaken ? ".unreadable2" : ".unreadable");
        ErrorCapture errors;
        ASSERT_NE(CoPlayerData::get(newEnv()), nullptr);
        EXPECT_EQ(tree.get(kept), garbage);
        EXPECT_EQ(errors.count(), 1u);
        TiXmlDocument doc;
        // The file now at the path must parse with TinyXML and have a gos root.
        doc.Parse(tree.get(kFile).c_str());
        EXPECT_FALSE(doc.Error());
        EXPECT_NE(doc.FirstChildElement("gos"), nullptr);
        // The next start reads the fresh progress and reports nothing.
        CoPlayerData::get(newEnv());
        EXPECT_EQ(errors.count(), 1u);
    }
}

// A progress file that cannot be read, or a damaged one that cannot be copied aside, is left as it
// is: reported once, the run goes on with progress of its own that is never saved (no file beside
// it, which would hide it for good), and the file is read again once it can be.
TEST_F(PlayerDataTest, AFileThatCannotBeReadIsLeftAndReadAgainOnceItCanBe)
{
    // The file's own progress: alpha started and lastLevel 3. Later checks compare against these
    // to tell the file's values from the run's.
    const std::string saved = "<gos><go name=\"playerData\" templs=\"/templs/playerData/playerData\"><playerData>"
                              "<startedLevels><entry>alpha</entry></startedLevels><lastLevel>3</lastLevel>"
                              "</playerData></go></gos>";
    // Cut at half its length, the text stops mid-element, so the parse fails; the line and column
    // in the expected report follow from where this cut falls.
    const std::string damaged = saved.substr(0, saved.size() / 2);
    // refused is empty to refuse reading the file itself; otherwise it is a suffix, and the file
    // name plus that suffix is refused for writing, so the copy aside fails.
    struct Case {
        const char* what;
        const std::string& bytes;
        const char* refused;
        const char* reported;
    };
    for (const Case& c : {Case{"no right to read it", saved, "", "cannot be read"},
                          Case{"damaged, no room for the copy", damaged, ".unreadable",
                               "is damaged: the XML parser stops at line 1, column 80 (Failed to read Element name),\n"
                               "and it could not be kept under another name."}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tree.save() + "/objects");
        tree.put(kFile, c.bytes);
        StrongPtr<RefusingMount> mount(new RefusingMount(tree.save()));
        // Drops "save/" so the path is relative to the /save mount.
        const std::string file = std::string(kFile).substr(5);
        (*c.refused ? mount->m_unwritable : mount->m_unreadable).insert(file + c.refused);
        fs::mount("/save", mount);

        ErrorCapture errors;
        // The run starts with empty progress, not the file's.
        CoPlayerData* data = CoPlayerData::of(newEnv());
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->m_startedLevels.empty());
        data->m_beatLevels = {"beta"};
        data->m_shownUnlocks = {"cannon"};
        // Saving is refused while the file on disk could not be taken over, so its bytes stay as
        // they were.
        EXPECT_FALSE(data->save());
        // The next level: the same file, the run's progress, no second word.
        data = CoPlayerData::of(newEnv());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_beatLevels, std::vector<std::string>{"beta"});
        EXPECT_EQ(data->m_shownUnlocks, std::vector<std::string>{"cannon"});
        const std::string messages = ::testing::PrintToString(errors.messages());
        // Once, in the player's words: why a copy failed is the log's.
        EXPECT_EQ(errors.count(), 1u) << messages;
        // The report names the full path, then the reason.
        EXPECT_TRUE(errors.contains(tree.save() + "/" + file + "\n" + c.reported)) << messages;
        EXPECT_EQ(tree.get(kFile), c.bytes);
        // Listing only objects.xml shows that no file was written beside it.
        EXPECT_EQ(tree.list("save/objects/playerData"), std::vector<std::string>{"objects.xml"});

        // Readable again, the file is read by the next level. (A copy that failed is not tried
        // again in the same run.)
        fs::mount("/save", new fs::MountImplFopen(tree.save()));
        // In the damaged case the loop stops here; the copy that failed is not tried again in this
        // run.
        if (*c.refused)
            continue;
        errors.clear();
        // Now readable, the file's values come back and the run's beatLevels are gone.
        data = CoPlayerData::of(newEnv());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_startedLevels, std::vector<std::string>{"alpha"});
        EXPECT_EQ(data->m_lastLevel, 3);
        EXPECT_TRUE(data->m_beatLevels.empty());
        EXPECT_EQ(errors.count(), 0u) << ::testing::PrintToString(errors.messages());
        data->m_beatLevels = {"gamma"};
        // Saving works again and writes the new value into the file.
        EXPECT_TRUE(data->save());
        EXPECT_NE(tree.get(kFile).find("gamma"), std::string::npos);
    }
}

// A folder where the progress file belongs could never be saved over: it is set aside like a
// damaged file, told once, and fresh progress is saved in its place. When it cannot be renamed,
// the run's progress lives in memory, told once and never written.
TEST_F(PlayerDataTest, AFolderWhereTheFileBelongsIsSetAside)
{
    const std::string where = tree.dir() + "/" + kFile;
    for (bool renames : {true, false}) {
        SCOPED_TRACE(renames ? "set aside" : "cannot be renamed");
        std::filesystem::remove_all(tree.save() + "/objects");
        // A folder with content stands where the file belongs.
        std::filesystem::create_directories(where + "/inside");
        StrongPtr<RefusingMount> mount(new RefusingMount(tree.save()));
        // Refusing writes to the .unreadable name makes the rename fail.
        if (!renames)
            mount->m_unwritable.insert("objects/playerData/objects.xml.unreadable");
        fs::mount("/save", mount);

        ErrorCapture errors;
        CoPlayerData* data = CoPlayerData::of(newEnv());
        ASSERT_NE(data, nullptr);
        data->m_startedLevels = {"alpha"};
        // save succeeds only when the folder could be moved aside.
        EXPECT_EQ(data->save(), renames);
        // Either way the next environment keeps the run's progress.
        data = CoPlayerData::of(newEnv());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_startedLevels, std::vector<std::string>{"alpha"});
        data->m_beatLevels = {"alpha"};
        // The second save's result is ignored; only the error count matters after it.
        data->save();
        // One report across both environments and both saves.
        ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
        if (renames) {
            EXPECT_EQ(errors.messages()[0], "Your progress file " + where + "\nis damaged: it is a folder, not a file.\n"
                                            "It was kept as " + where + ".unreadable,\nand the game starts from the beginning.");
            // The folder is moved whole, content included.
            EXPECT_TRUE(std::filesystem::is_directory(where + ".unreadable/inside"));
            EXPECT_NE(tree.get(kFile).find("alpha"), std::string::npos);
        } else {
            // rfind at position 0 tests a prefix; the message may go on after it.
            EXPECT_EQ(errors.messages()[0].rfind("Your progress file " + where + "\nis damaged: it is a folder, not a "
                                                 "file,\nand it could not be kept under another name.",
                                                 0),
                      0u)
                << errors.messages()[0];
            // The folder stays in place, and nothing is written beside it.
            EXPECT_TRUE(std::filesystem::is_directory(where + "/inside"));
            EXPECT_EQ(tree.list("save/objects/playerData"), std::vector<std::string>{"objects.xml"});
        }
        // Mounting the real files again before the next case.
        fs::mount("/save", new fs::MountImplFopen(tree.save()));
    }
}

// A save that cannot be written is told once, by the folder that cannot be written, while it
// stays so; what the save means and why the write failed are the log's.
TEST_F(PlayerDataTest, ASaveThatCannotBeWrittenIsToldOnce)
{
    CoPlayerData* data = CoPlayerData::of(newEnv());
    ASSERT_NE(data, nullptr);
    StrongPtr<RefusingMount> mount(new RefusingMount(tree.save()));
    // Refuses writes of the progress file itself.
    mount->m_unwritable.insert("objects/playerData/objects.xml");
    fs::mount("/save", mount);
    ErrorCapture errors;
    // Three failed saves, each with a new value, still give one report.
    for (int i = 0; i < 3; ++i) {
        data->m_lastLevel = i;
        EXPECT_FALSE(data->save());
    }
    fs::mount("/save", new fs::MountImplFopen(tree.save()));
    // Once the real mount is back the save works and adds no report.
    EXPECT_TRUE(data->save());
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    // The message names the save folder, not the progress file.
    EXPECT_EQ(errors.messages()[0], "The game cannot save to\n" + tree.save() +
                                        ".\nIt keeps what it could not save, and tries again every few seconds.\n"
                                        "Retry: play on.\nCancel: end the game now, after one more try to save.\nWhat "
                                        "it still cannot save then is lost:\n- your progress");
}

TEST_F(PlayerDataTest, ARefusedWriteKeepsThePreviousFile)
{
    CoPlayerData* data = CoPlayerData::of(newEnv());
    data->m_startedLevels = {"bigFish"};
    ASSERT_TRUE(data->save());
    const std::string before = tree.get(kFile);
    // 2000 long keys make the file far larger than the 4096-byte limit below.
    data->m_startedLevels.assign(2000, "aVeryLongLevelKey");
    ErrorCapture errors;
    {
        // Inside this block a write larger than 4096 bytes fails, so this save returns false.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(data->save());
    }
    EXPECT_EQ(errors.count(), 1u);
    // The file still holds the earlier save's bytes, so the refused write left no partial file.
    EXPECT_EQ(tree.get(kFile), before);
}

// The level list has a stub go followed by four levels. The template's lastLevel of 2 picks 1-3,
// the third level after the stub.
TEST_F(PlayerDataTest, LevelLimitsAreReadOnceFromTheLevelBeingPlayed)
{
    // Builds a level go whose levelInfo holds a material cap, a gun cap and a space-separated list
    // of new pieces.
    auto level = [](const char* name, int material, int guns, const char* pieces) {
        return std::string("<go name=\"") + name + "\"><levelInfo><maxMaterial>" + std::to_string(material) +
               "</maxMaterial><maxGuns>" + std::to_string(guns) + "</maxGuns><newPieces>" + pieces +
               "</newPieces></levelInfo></go>";
    };
    tree.templ("templs/levelInfos/levelInfos.xml",
               "<go name=\"stub\"/>" + level("1-1", 100, 1, "a b") + level("1-2", 200, 2, "c") + level("1-3", 300, 3, "d") +
                   level("1-4", 400, 4, "e"));
    // The progress names the third level as the one being played.
    tree.templ("templs/playerData/playerData.xml", "<go name=\"playerData\"><playerData><lastLevel>2</lastLevel>"
                                                   "</playerData></go>");
    tree.templ("levels/battle/level.xml", "<go name=\"logic\"><levelLogic/></go>");
    // Loading the level makes the level logic, which finds its level info from the progress.
    CoGame::loadLevel("/levels/battle", {}, nullptr);
    Env* env = g_currentEnv.get();
    CoLevelLogic* logic = CoLevelLogic::find(env);
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(logic->levelInfo(), nullptr);
    EXPECT_EQ(logic->levelInfo()->templName(), "1-3");

    CoPlayerData* data = CoPlayerData::of(env);
    // The caps come from the level being played alone: 300 and 3.
    EXPECT_EQ(data->getMaxMaterial(), 300);
    EXPECT_EQ(data->getMaxGuns(), 3);
    // Unlocked pieces gather the newPieces of each level up to and including the one played, split
    // on spaces: a and b from 1-1, c from 1-2, d from 1-3.
    EXPECT_EQ(data->m_unlockedPieces, (std::vector<std::string>{"a", "b", "c", "d"}));
    for (const char* piece : {"a", "b", "c", "d"})
        EXPECT_TRUE(data->isPieceUnlocked(piece)) << piece;
    // Matching is exact, so case and a trailing space both count.
    for (const char* piece : {"e", "A", "a "})
        EXPECT_FALSE(data->isPieceUnlocked(piece)) << piece;

    // Read once: a later change to the level is not seen in this level.
    logic->levelInfo()->getComponentOrWarn<CoLevelInfo>()->m_maxGuns = 9;
    // The cap was read when the level started, so the later change is not seen.
    EXPECT_EQ(data->getMaxGuns(), 3);
    EXPECT_EQ(data->m_unlockedPieces.size(), 4u);

    // A level that is not in the list unlocks every level's pieces.
    StrongPtr<GameObject> outside = logic->levelInfo()->m_templ->instantiate(env->m_rootDir.get(), true);
    logic->m_levelInfo = outside;
    data->m_limitsRead = false;
    data->m_unlockedPieces.clear();
    EXPECT_TRUE(data->isPieceUnlocked("e"));
    EXPECT_EQ(data->m_unlockedPieces.size(), 5u);
    // Kills the extra instance so it does not stay in the environment.
    outside->kill();

    // Without a level logic nothing is read, and nothing later either.
    CoPlayerData* elsewhere = CoPlayerData::of(newEnv());
    // With no level logic the first call finds nothing to read, yet still marks the limits as
    // read, so both caps stay 0.
    EXPECT_FALSE(elsewhere->isPieceUnlocked("a"));
    EXPECT_TRUE(elsewhere->m_limitsRead);
    EXPECT_EQ(elsewhere->getMaxMaterial(), 0);
    EXPECT_EQ(elsewhere->getMaxGuns(), 0);
}

} // namespace
