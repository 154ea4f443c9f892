#include "fs/ConfigExercise.h"
#include "fs/FsTestTree.h"
#include "platform/Config.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <filesystem>
#include <fstream>

namespace {

class ConfigTest : public ::testing::Test {
protected:
    StrongPtr<Config> config() { return StrongPtr<Config>(new Config("/config/config.xml")); }
    std::string file() const { return m_tree.get("save/config/config.xml"); }
    void putFile(const std::string& text) const { m_tree.put("save/config/config.xml", text); }
    bool fileExists() const { return m_tree.exists("save/config/config.xml"); }

    FsTestTree m_tree;
};

} // namespace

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
    EXPECT_EQ(errors.count(), 0u);

    // Read again by a new start: the same values, the file as it was.
    StrongPtr<Config> again = config();
    EXPECT_EQ(again->getInt("screenSize.x", 1), 1280);
    EXPECT_TRUE(again->getBool("mouseControl", false));
    EXPECT_EQ(file(), expected);
}

TEST_F(ConfigTest, MalformedValuesReadAsTheirTypeAndStayInTheFile)
{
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
    for (const IntCase& k : std::vector<IntCase>{{"a", 0}, {"b", 12}, {"c", -7}, {"d", INT_MAX}, {"e", INT_MIN}, {"f", 3}})
        EXPECT_EQ(c->getInt(k.key, 42), k.expected) << k.key;
    EXPECT_FALSE(c->getBool("g", true));
    EXPECT_FALSE(c->getBool("h", true));
    EXPECT_TRUE(c->getBool("i", false));
    EXPECT_EQ(c->getString("j", ""), "<x>");
    EXPECT_EQ(c->peekInt("b", 0), 12);
    EXPECT_EQ(file(), text);
}

TEST_F(ConfigTest, EmptyValuesGetTheDefault)
{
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
    c->setInt("levels.3.score", 5);
    StrongPtr<Config> back = config();
    EXPECT_FALSE(back->getBool("sound.sfxOn", true));
    EXPECT_EQ(back->getInt("levels.3.score", 0), 5);
    EXPECT_NE(file().find("<levels>\n        <e3>\n            <score>5</score>"), std::string::npos) << file();

    c->set("sound", "off");
    EXPECT_EQ(c->find("sound.sfxOn"), nullptr);
    EXPECT_EQ(c->find("sound.musicOn"), nullptr);
    EXPECT_NE(file().find("<sound>off</sound>"), std::string::npos) << file();
}

TEST_F(ConfigTest, PeekWritesNothing)
{
    StrongPtr<Config> c = config();
    EXPECT_EQ(c->peekInt("crashTest", -3), -3);
    EXPECT_FALSE(fileExists());
}

TEST_F(ConfigTest, UnreadableFilesStartEmptySilently)
{
    ErrorCapture errors;
    putFile("<settings><maxFrameRate>30</maxFrameRate>"); // cut short
    StrongPtr<Config> c = config();
    EXPECT_EQ(c->getInt("maxFrameRate", 60), 60);
    EXPECT_EQ(file(), "<settings>\n    <maxFrameRate>60</maxFrameRate>\n</settings>\n");

    // Any root element holds the keys.
    putFile("<prefs><maxFrameRate>30</maxFrameRate></prefs>");
    EXPECT_EQ(config()->getInt("maxFrameRate", 60), 30);
    EXPECT_EQ(errors.count(), 0u);
}

// Every input that ever crashed the configuration fuzzer.
TEST_F(ConfigTest, FuzzRegressions)
{
    for (const FuzzInput& input : fuzzInputs({HV_PLATFORM_TEST_DATA "/config"})) {
        SCOPED_TRACE(input.path.string());
        fuzz::exerciseConfig(reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size());
    }
}
