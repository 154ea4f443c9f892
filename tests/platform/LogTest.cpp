#include "base/Matrix.h"
#include "base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Recorder : LogImpl {
    std::vector<std::pair<std::string, std::string>> lines;
    void log(const char* category, const char* text) override { lines.emplace_back(category, text); }
};

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = logImpl();
        m_rec = new Recorder;
        setLogImpl(m_rec);
    }
    void TearDown() override { setLogImpl(m_previous); }
    StrongPtr<LogImpl> m_previous;
    StrongPtr<Recorder> m_rec;
};

TEST_F(LogFixture, TextIsSplitIntoNonEmptyLines)
{
    struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"first\n\nsecond\n", {"first", "second"}},
        {"one", {"one"}},
        {"", {}},
        {"\n\n", {}},
        {"a\nb", {"a", "b"}},
    };
    for (auto& c : cases) {
        m_rec->lines.clear();
        logText("cat", c.text);
        std::vector<std::string> got;
        for (auto& l : m_rec->lines) {
            EXPECT_EQ(l.first, "cat");
            got.push_back(l.second);
        }
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST_F(LogFixture, LongTextsAreNeitherCutNorOverrun)
{
    std::string big(10000, 'x');
    logText("cat", (big + "\nend").c_str());
    ASSERT_EQ(m_rec->lines.size(), 2u);
    EXPECT_EQ(m_rec->lines[0].second, big);
    EXPECT_EQ(m_rec->lines[1].second, "end");
}

TEST_F(LogFixture, LinesBeforeASinkAreHeldAndHandedOverInOrder)
{
    setLogImpl(nullptr);
    logLine("a", "1");
    logFormat("b", "%d", 2);
    StrongPtr<Recorder> late(new Recorder);
    setLogImpl(late);
    ASSERT_EQ(late->lines.size(), 2u);
    EXPECT_EQ(late->lines[0], std::make_pair(std::string("a"), std::string("1")));
    EXPECT_EQ(late->lines[1], std::make_pair(std::string("b"), std::string("2")));
    logLine("c", "3");
    EXPECT_EQ(late->lines.size(), 3u);
}

TEST(Format, DirectivesFormatByArgumentType)
{
    EXPECT_EQ(formatString("%d", 7), "7");
    EXPECT_EQ(formatString("%02x", 10), "0a");
    EXPECT_EQ(formatString("%f", 0.5f), "0.500000");
    EXPECT_EQ(formatString("%s", 12), "12");
    EXPECT_EQ(formatString("%s/%s", std::string("a"), "b"), "a/b");
    EXPECT_EQ(formatString("%d:%02d.%02d", 1, 2, 3), "1:02.03");
    EXPECT_EQ(formatString("%s", Vec2(1, 2)), "(1, 2)");
    EXPECT_EQ(formatString("Bad File at %s, %d %d %d: os path %s", std::string("f"), 1, 2, 3, std::string("/x")),
              "Bad File at f, 1 2 3: os path /x");
    // Mismatched directives format what they can rather than throw.
    EXPECT_NO_THROW(formatString("%d %d", 1));
    EXPECT_NO_THROW(formatString("%d", 1, 2));
}

TEST(Format, Thousands)
{
    EXPECT_EQ(formatThousands(0), "0");
    EXPECT_EQ(formatThousands(999), "999");
    EXPECT_EQ(formatThousands(1000), "1,000");
    EXPECT_EQ(formatThousands(1234567), "1,234,567");
    EXPECT_EQ(formatThousands(-45000), "-45,000");
}

} // namespace
