/*
 * Checks the logging functions through a LogRecorder that captures each emitted line with its
 * category. logText splits text into lines and drops the empty ones, a very long line passes
 * whole, and lines logged while no sink is set are held and handed to the next recorder in their
 * original order. formatString and formatThousands are checked separately, without a recorder. The
 * fixture's recorder lives for one test, so the table-driven test clears it before each row.
 */
#include "base/Matrix.h"
#include "base/Log.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class LogFixture : public ::testing::Test {
protected:
    LogRecorder m_rec;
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
        // Without this clear, lines from earlier rows would stay in entries() and the comparison
        // below would fail for every row after the first.
        m_rec.clear();
        logText("cat", c.text);
        std::vector<std::string> got;
        for (const LogRecorder::Line& l : m_rec.entries()) {
            EXPECT_EQ(l.category, "cat");
            got.push_back(l.text);
        }
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST_F(LogFixture, LongTextsAreNeitherCutNorOverrun)
{
    std::string big(10000, 'x');
    // The 10000-character first line must come back whole and be followed by "end", so neither a
    // fixed buffer nor a cut line is acceptable.
    logText("cat", (big + "\nend").c_str());
    EXPECT_EQ(m_rec.texts(), (std::vector<std::string>{big, "end"}));
}

TEST_F(LogFixture, LinesBeforeASinkAreHeldAndHandedOverInOrder)
{
    // With the sink removed, the next two lines have nowhere to go and must be held until a
    // recorder that keeps held lines is created.
    setLogImpl(nullptr);
    logLine("a", "1");
    logFormat("b", "%d", 2);
    LogRecorder late({}, LogRecorder::Held::keep);
    EXPECT_EQ(late.lines(), (std::vector<std::string>{"a: 1", "b: 2"}));
    logLine("c", "3");
    EXPECT_EQ(late.lines(), (std::vector<std::string>{"a: 1", "b: 2", "c: 3"}));
}

TEST(Format, DirectivesFormatByArgumentType)
{
    EXPECT_EQ(formatString("%d", 7), "7");
    EXPECT_EQ(formatString("%02x", 10), "0a");
    EXPECT_EQ(formatString("%f", 0.5f), "0.500000");
    EXPECT_EQ(formatString("%s", 12), "12");
    EXPECT_EQ(formatString("%s/%s", std::string("a"), "b"), "a/b");
    EXPECT_EQ(formatString("%d:%02d.%02d", 1, 2, 3), "1:02.03");
    EXPECT_EQ(formatString("%s", Vec2(1, 2)), "Vec2(1, 2)");
    EXPECT_EQ(formatString("Bad File at %s, %d %d %d: os path %s", std::string("f"), 1, 2, 3, std::string("/x")),
              "Bad File at f, 1 2 3: os path /x");
    // Mismatched directives format what they can rather than throw.
    EXPECT_NO_THROW(formatString("%d %d", 1));
    // A surplus argument must also be tolerated.
    EXPECT_NO_THROW(formatString("%d", 1, 2));
}

TEST(Format, Thousands)
{
    EXPECT_EQ(formatThousands(0), "0");
    EXPECT_EQ(formatThousands(999), "999");
    EXPECT_EQ(formatThousands(1000), "1,000");
    EXPECT_EQ(formatThousands(1234567), "1,234,567");
    // The sign stays in front of the grouped digits.
    EXPECT_EQ(formatThousands(-45000), "-45,000");
}

} // namespace
