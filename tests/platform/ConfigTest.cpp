/*
 * Tests for Config, which keeps settings in an XML file at the game path /config/config.xml; the
 * fixture's tree stores that file at save/config/config.xml. Each test starts with a fresh tree,
 * so the file is absent unless putFile writes it. Each new Config object stands for a new start of
 * the game and reads the file again. Reading a missing key with get* writes its default into the
 * file, peek* only reads, and set* writes at once. ErrorCapture counts the reports shown to the
 * player.
 */
#include "fs/ConfigExercise.h"
#include "fs/FsTestTree.h"
#include "platform/Config.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"
#include "support/RefusingMount.h"
#include "base/Format.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <filesystem>
#include <fstream>

namespace {

// config() builds a new Config on the same path at each call, so two calls model two starts
// reading the same file.
class ConfigTest : public ::testing::Test {
protected:
    // The path is the game's view; file(), putFile and fileExists reach the same file through its
    // place in the tree.
    StrongPtr<Config> config() { return StrongPtr<Config>(new Config("/config/config.xml")); }
    std::string file() const { return m_tree.get("save/config/config.xml"); }
    void putFile(const std::string& text) const { m_tree.put("save/config/config.xml", text); }
    bool fileExists() const { return m_tree.exists("save/config/config.xml"); }

    FsTestTree m_tree;
};

} // namespace

// Keys enter the file in the order they are first read, and a dotted key becomes nested elements:
// screenSize.y, read before screenSize.x, puts y above x under one screenSize.
TEST_F(ConfigTest, FirstStartWritesEveryKeyReadWithItsDefault)
{
    ErrorCapture errors;
    StrongPtr<Config> c = config();
    EXPECT_EQ(c->getInt("screenSize.y", 720), 720);
    EXPECT_EQ(c->getInt("screenSize.x", 1280), 1280);
    EXPECT_TRUE(c->getBool("mouseControl", true));
    EXPECT_EQ(c->getInt("maxFrameRate", 60), 60);
    EXPECT_FALSE(c->getBool("fullScreen", false));
    EXPECT_EQ(c->getString("language", ""), "");
    // Four-space indents and a final newline; the empty string default still writes an empty
    // element.
    const std::string expected = "<settings>\n"
                                 "    <screenSize>\n"
                                 "        <y>720</y>\n"
                                 "        <x>1280</x>\n"
                                 "    </screenSize>\n"
                                 "    <mouseControl>true</mouseControl>\n"
                                 "    <maxFrameRate>60</maxFrameRate>\n"
                                 "    <fullScreen>false</fullScreen>\n"
                                 "    <language></language>\n"
                                 "</settings>\n";
    EXPECT_EQ(file(), expected);
    // A first start is not an error.
    EXPECT_EQ(errors.count(), 0u);

    // Read again by a new start: the same values, the file as it was.
    StrongPtr<Config> again = config();
    // The defaults passed here differ from the stored values, so a match proves the value came
    // from the file.
    EXPECT_EQ(again->getInt("screenSize.x", 1), 1280);
    EXPECT_TRUE(again->getBool("mouseControl", false));
    EXPECT_EQ(file(), expected);
}

TEST_F(ConfigTest, MalformedValuesReadAsTheirTypeAndStayInTheFile)
{
    // Each value tests one parsing edge: text only, trailing junk, padding, overflow past int
    // range, a plus sign, the case and digit spellings of true, and an escaped entity.
    const std::string text = "<settings>\n"
                             "    <a>abc</a>\n"
                             "    <b>12abc</b>\n"
                             "    <c> -7 </c>\n"
                             "    <d>99999999999999999999</d>\n"
                             "    <e>-99999999999999999999</e>\n"
                             "    <f>+3</f>\n"
                             "    <g>TRUE</g>\n"
                             "    <h>1</h>\n"
                             "    <i>true</i>\n"
                             "    <j>&lt;x&gt;</j>\n"
                             "</settings>\n";
    putFile(text);
    StrongPtr<Config> c = config();
    struct IntCase {
        const char* key;
        int expected;
    };
    // Text with no digits gives 0, not the default 42; digits stop at junk (12abc gives 12);
    // spaces are skipped; overflow clamps to INT_MAX or INT_MIN.
    for (const IntCase& k : std::vector<IntCase>{{"a", 0}, {"b", 12}, {"c", -7}, {"d", INT_MAX}, {"e", INT_MIN}, {"f", 3}})
        EXPECT_EQ(c->getInt(k.key, 42), k.expected) << k.key;
    // Only lowercase true reads as true: TRUE and 1 both give false rather than the default true.
    EXPECT_FALSE(c->getBool("g", true));
    EXPECT_FALSE(c->getBool("h", true));
    EXPECT_TRUE(c->getBool("i", false));
    EXPECT_EQ(c->getString("j", ""), "<x>");
    EXPECT_EQ(c->peekInt("b", 0), 12);
    // Malformed values are not rewritten: the file stays byte for byte as it was put.
    EXPECT_EQ(file(), text);
}

TEST_F(ConfigTest, EmptyValuesGetTheDefault)
{
    // An empty element and a self-closed one both count as absent, so the default is returned and
    // written; a later start and a peek then both see 60.
    putFile("<settings><maxFrameRate></maxFrameRate><fullScreen/></settings>");
    StrongPtr<Config> c = config();
    EXPECT_EQ(c->getInt("maxFrameRate", 60), 60);
    EXPECT_FALSE(c->getBool("fullScreen", false));
    EXPECT_EQ(config()->getInt("maxFrameRate", 1), 60);
    EXPECT_EQ(config()->peekInt("maxFrameRate", 1), 60);
}

TEST_F(ConfigTest, SetReplacesSubKeysAndDigitSegmentsGetAnE)
{
    StrongPtr<Config> c = config();
    c->setBool("sound.sfxOn", false);
    c->setBool("sound.musicOn", true);
    // A key segment that is a number is stored with an e in front (levels.3 becomes <e3>), because
    // XML element names cannot start with a digit.
    c->setInt("levels.3.score", 5);
    StrongPtr<Config> back = config();
    EXPECT_FALSE(back->getBool("sound.sfxOn", true));
    EXPECT_EQ(back->getInt("levels.3.score", 0), 5);
    EXPECT_NE(file().find("<levels>\n        <e3>\n            <score>5</score>"), std::string::npos) << file();

    // Setting a parent key replaces its whole subtree with the text, so both child keys disappear.
    c->set("sound", "off");
    EXPECT_EQ(c->find("sound.sfxOn"), nullptr);
    EXPECT_EQ(c->find("sound.musicOn"), nullptr);
    EXPECT_NE(file().find("<sound>off</sound>"), std::string::npos) << file();
}

TEST_F(ConfigTest, PeekWritesNothing)
{
    StrongPtr<Config> c = config();
    // The default comes back and the file is not even created.
    EXPECT_EQ(c->peekInt("crashTest", -3), -3);
    EXPECT_FALSE(fileExists());
}

TEST_F(ConfigTest, ADamagedFileIsKeptAsideAndTheDefaultsTakeItsPlace)
{
    // Two kinds of damage: a root element left open, and bytes that are not XML at all.
    const std::string cut = "<settings><maxFrameRate>30</maxFrameRate>";
    const std::string noise = "\x93\x01<\xff>&&\x7f<<settings";
    for (const std::string& bytes : {cut, noise}) {
        // When config.xml.unreadable already exists, the copy goes to config.xml.unreadable2 and
        // the older copy stays.
        for (bool nameTaken : {false, true}) {
            SCOPED_TRACE(bytes + (nameTaken ? " (name taken)" : ""));
            // The tree is shared by every round of the loop, so the config folder is cleared
            // first.
            std::filesystem::remove_all(m_tree.save() + "/config");
            putFile(bytes);
            if (nameTaken)
                m_tree.put("save/config/config.xml.unreadable", "older");
            const std::string kept = nameTaken ? "config.xml.unreadable2" : "config.xml.unreadable";
            ErrorCapture errors;
            StrongPtr<Config> c = config();
            EXPECT_EQ(c->getInt("maxFrameRate", 60), 60);
            EXPECT_EQ(m_tree.get("save/config/" + kept), bytes);
            // The readable 30 in the cut file is not salvaged: the new file holds only the key
            // read since, with its default.
            EXPECT_EQ(file(), "<settings>\n    <maxFrameRate>60</maxFrameRate>\n</settings>\n");
            // One report names both the damaged file and where its copy was kept.
            ASSERT_EQ(errors.count(), 1u);
            EXPECT_NE(errors.messages()[0].find(m_tree.save() + "/config/config.xml\nis damaged"), std::string::npos)
                << errors.messages()[0];
            EXPECT_NE(errors.messages()[0].find("kept as " + m_tree.save() + "/config/" + kept), std::string::npos)
                << errors.messages()[0];
            // The next start reads the new file without a word.
            EXPECT_EQ(config()->getInt("maxFrameRate", 1), 60);
            // The count stays at 1 because the second start found a valid file.
            EXPECT_EQ(errors.count(), 1u);
        }
    }

    // Any root element holds the keys.
    ErrorCapture errors;
    // The root element's name is not checked.
    putFile("<prefs><maxFrameRate>30</maxFrameRate></prefs>");
    EXPECT_EQ(config()->getInt("maxFrameRate", 60), 30);
    EXPECT_EQ(errors.count(), 0u);
}

// A file that cannot be read, or a damaged one that cannot be copied aside, is left as it is: the
// session runs on the defaults, reported once, and nothing is written over the file.
TEST_F(ConfigTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const std::string whole = "<settings><maxFrameRate>30</maxFrameRate></settings>";
    const std::string cut = "<settings><maxFrameRate>30";
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
        const char* reported;
    };
    // In the first case reads of config.xml are refused; in the second the file reads but is
    // damaged, and writes to the copy's name are refused.
    for (const Case& k : {Case{"no right to read it", whole, false, "config/config.xml\ncannot be read"},
                          Case{"damaged, no room for the copy", cut, true, "could not be kept under another name"}}) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all(m_tree.save() + "/config");
        putFile(k.bytes);
        // Its refusal sets hold paths under the save folder; mounting it at /save puts them
        // between Config and the file.
        StrongPtr<RefusingMount> mount(new RefusingMount(m_tree.save()));
        (k.readable ? mount->m_unwritable : mount->m_unreadable)
            .insert(k.readable ? "config/config.xml.unreadable" : "config/config.xml");
        fs::mount("/save", mount);
        ErrorCapture errors;
        StrongPtr<Config> c = config();
        EXPECT_EQ(c->getInt("maxFrameRate", 60), 60);
        // Settings still hold in memory: the value read back is the one just set, though nothing
        // reaches the file.
        c->setBool("fullScreen", true);
        EXPECT_TRUE(c->getBool("fullScreen", false));
        c->setInt("screenSize.x", 800);
        EXPECT_EQ(file(), k.bytes);
        // No copy is left beside the file either.
        EXPECT_EQ(m_tree.list("save/config"), std::vector<std::string>{"config.xml"});
        // One report, in the player's words: why the copy failed is the log's.
        ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
        EXPECT_NE(errors.messages().back().find(k.reported), std::string::npos) << errors.messages().back();
        EXPECT_NE(errors.messages().back().find("not saved"), std::string::npos) << errors.messages().back();
    }
}

// A configuration that cannot be written (a folder in its place) is reported at the first save
// only; the settings of the session live on in memory, and reach the file once it can be
// written.
TEST_F(ConfigTest, ASaveThatFailsIsReportedOnce)
{
    // A folder at the file's path makes every save fail.
    std::filesystem::create_directories(m_tree.save() + "/config/config.xml");
    ErrorCapture errors;
    StrongPtr<Config> c = config();
    // Eight rounds of writes each try to save, yet only the first failure is reported.
    for (int i = 0; i < 8; ++i) {
        c->getInt("screenSize.x", 1280);
        c->setBool("sound.sfxOn", i % 2 == 0);
        c->setInt(formatString("levels.%d", i), i);
    }
    // The last round has i = 7, so sfxOn was set false; the memory keeps every value.
    EXPECT_FALSE(c->getBool("sound.sfxOn", true));
    EXPECT_EQ(c->getInt("levels.7", 0), 7);
    // The player reads the file and what it means; why the write failed is the log's. Without a
    // strings file (this tree has none), in the few words the game keeps for that.
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    // The game's settings are another object: this file is named by its path.
    EXPECT_EQ(errors.messages()[0], "The game cannot save to\n" + m_tree.save() +
                                        "/config/config.xml.\nIt keeps what it could not save, and tries again every "
                                        "few seconds.\nRetry: play on.\nCancel: end the game now, after one more try "
                                        "to save.\nWhat it still cannot save then is lost:\n- the file " +
                                        m_tree.save() + "/config/config.xml");
    // A failed save does not remove the folder in the way.
    EXPECT_TRUE(std::filesystem::is_directory(m_tree.save() + "/config/config.xml"));
    std::filesystem::remove(m_tree.save() + "/config/config.xml");
    // Once the path is free, the next set saves everything held, including levels.7 stored as
    // <e7>.
    c->setBool("fullScreen", false);
    EXPECT_NE(file().find("<e7>7</e7>"), std::string::npos) << file();
    // A save that succeeds after failures adds no report.
    EXPECT_EQ(errors.count(), 1u);
}

// Every input that ever crashed the configuration fuzzer.
TEST_F(ConfigTest, FuzzRegressions)
{
    // Each saved input from the test data folder goes through the same exercise as the fuzzer; the
    // test passes when none of them crashes.
    replayFuzzInputs({HV_PLATFORM_TEST_DATA "/config"}, [](const FuzzInput& input) {
        fuzz::exerciseConfig(input.data(), input.bytes.size());
    });
}
