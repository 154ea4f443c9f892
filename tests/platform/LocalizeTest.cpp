#include "fs/FsTestTree.h"
#include "fs/StringsExercise.h"
#include "platform/Config.h"
#include "platform/Localize.h"
#include "platform/Utf8.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

std::map<std::string, std::string> parse(const std::string& text)
{
    StringTable table;
    parseStrings(text.data(), text.size(), table);
    return std::map<std::string, std::string>(table.begin(), table.end());
}

std::string expand(const std::string& text, const StringTable& strings, const StringTable* variables = nullptr,
                   int limit = 10000)
{
    std::vector<char> buffer(size_t(limit) + 1, '#');
    int position = 0;
    expandText(buffer.data(), position, limit, text, variables, strings);
    EXPECT_EQ(buffer[size_t(limit)], '#');
    return std::string(buffer.data(), size_t(position));
}

using Table = std::map<std::string, std::string>;

} // namespace

TEST(Strings, FileLinesBecomeKeysAndValues)
{
    struct Case {
        const char* what;
        std::string text;
        Table expected;
    };
    const std::vector<Case> cases = {
        {"plain", "title=Hello\r\nquit = Quit game \r\n", {{"title", "Hello"}, {"quit", "Quit game"}}},
        {"continued value", "title=Hello\r\nagain\n", {{"title", "Hello\nagain"}}},
        {"repeated key", "k=one\r\nx=y\nk=two", {{"k", "one\ntwo"}, {"x", "y"}}},
        {"every = starts a key", "a=b=c", {{"b", "c"}}},
        {"escaped =", "eq=1\\=2", {{"eq", "1=2"}}},
        {"blanks after an escaped =", "eq=a\\=   b", {{"eq", "a=b"}}},
        {"leading =", "=rest of line", {{"", "rest of line"}}},
        {"no key yet", "orphan\r\nk=v", {{"", "orphan"}, {"k", "v"}}},
        {"runs of line ends", "\r\n\r\n\na=1\r\r\n\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"blank line continues with nothing", "a=1\n  \t \nb=2", {{"a", "1\n"}, {"b", "2"}}},
        {"only ASCII blanks are trimmed", "k=\xC2\xA0x\xC2\xA0 \t", {{"k", "\xC2\xA0x\xC2\xA0"}}},
        {"empty value", "k=\r\n", {{"k", ""}}},
        {"embedded zero byte", std::string("k=a\0b", 5), {{"k", std::string("a\0b", 3)}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.expected) << c.what;
}

TEST(Strings, ExpansionOfKeysAndVariables)
{
    const StringTable strings = {{"title", "Hello"}, {"greet", "$(title), $(name)!"}, {"name", "string name"},
                                 {"tit", "partial"}, {"", "empty key"}};
    const StringTable variables = {{"name", "Ada"}};
    struct Case {
        std::string text;
        std::string expected;
        const StringTable* variables;
    };
    const std::vector<Case> cases = {
        {"$(title)", "Hello", nullptr},
        {"\\$(title)", "$(title)", nullptr},
        {"a\\\\b", "a\\b", nullptr},
        {"say $(greet)", "say Hello, string name!", nullptr},
        {"say $(greet)", "say Hello, Ada!", &variables},
        {"[$(missing)]", "[]", nullptr},
        {"$(tit", "partial", nullptr},
        {"$()", "empty key", nullptr},
        {"cost $", "cost $", nullptr},
        {"end\\", "end\\", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.text, strings, c.variables), c.expected) << c.text;
}

TEST(Strings, ExpansionStaysWithinItsLimits)
{
    // Strings that refer to themselves expand to nothing at the repeat.
    const StringTable loops = {{"a", "$(a)x"}, {"b", "$(c)1"}, {"c", "$(b)2"}};
    EXPECT_EQ(expand("$(a)", loops), "x");
    EXPECT_EQ(expand("$(b)", loops), "21");

    // Output stops at the limit, however long the text or its expansion.
    EXPECT_EQ(expand(std::string(20000, 'z'), {}).size(), 10000u);
    EXPECT_EQ(expand("abc$(long)def", {{"long", std::string(50, 'L')}}, nullptr, 10), "abcLLLLLLL");

    // References that multiply (each level twice the one below, 40 levels deep) end quickly.
    StringTable doubling;
    for (int i = 0; i < 40; ++i)
        doubling["k" + std::to_string(i)] = "$(k" + std::to_string(i + 1) + ")$(k" + std::to_string(i + 1) + ")";
    EXPECT_EQ(expand("$(k0)", doubling), "");
    // So do long chains.
    StringTable chain;
    for (int i = 0; i < 100000; ++i)
        chain["k" + std::to_string(i)] = "$(k" + std::to_string(i + 1) + ")";
    chain["k100000"] = "end";
    EXPECT_EQ(expand("$(k0)", chain), "");
    EXPECT_EQ(expand("$(k99990)", chain), "end");
}

TEST(Strings, LoadedOnceFromTheConfiguredLanguage)
{
    FsTestTree tree;
    tree.put("proj/bin/data/assets/text/enStrings.txt", "title=Hello\r\nsub=$(title) world\r\n");
    StrongPtr<Config> previous = g_config;
    g_config = new Config("/config/config.xml");
    ErrorCapture errors;
    EXPECT_EQ(localize("$(sub)!", nullptr), "Hello world!");
    EXPECT_EQ(loadStrings().size(), 2u);
    EXPECT_EQ(errors.count(), 0u);
    // An empty "language" means English, and the file gains the key.
    EXPECT_NE(tree.get("save/config/config.xml").find("<language></language>"), std::string::npos);

    // A name that neither the text's variables nor the file hold expands to nothing; it is
    // logged once per run with the file's path, and the file is reported once, however many
    // names it lacks (a strings file cut short loses many). The loaded table is the process's
    // own, so these follow the first load above.
    const std::string file = tree.install() + "data/assets/text/enStrings.txt";
    LogRecorder log("strings");
    const StringTable variables = {{"score", "12"}};
    EXPECT_EQ(localize("[$(gone)] $(title) $(score) $(gone)", &variables), "[] Hello 12 ");
    EXPECT_EQ(localize("$(gone)$(lost)", nullptr), "");
    EXPECT_EQ(localize("$(lost)", &variables), "");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"No text \"gone\" in " + file + ": it is left blank",
                                                     "No text \"lost\" in " + file + ": it is left blank"}));
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.messages()[0], "The strings file " + file +
                                        " has no text \"gone\": the file may be damaged or cut short. The game goes "
                                        "on and leaves each text it lacks blank (the log names them).");
    // Tables given by the caller tell nothing.
    EXPECT_EQ(expand("$(other)", {}), "");
    EXPECT_EQ(log.texts().size(), 2u);

    g_config->set("language", "fr");
    EXPECT_EQ(language(), "fr");
    g_config = previous;
}

TEST(Utf8, DecodesLikeTheReferenceAndNeverPassesTheEnd)
{
    struct Case {
        std::string bytes;
        std::vector<unsigned> codes;
    };
    const std::vector<Case> cases = {
        {"abc", {'a', 'b', 'c'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"x\xC3\xA9y", {'x', 0xE9, 'y'}},
        {"\x80", {0x80}},                                  // stray continuation byte, taken as is
        {"\xE2\x82", {0xFFFD}},                            // cut short by the terminator
        {"\xFC\x80\x80\x80\x80\x80", {0}},                  // overlong six-byte form of 0
        {"\xF8", {0xFFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Exactly sized, so a read past the terminator is caught.
        std::vector<char> text(c.bytes.begin(), c.bytes.end());
        text.push_back('\0');
        std::vector<unsigned> codes;
        int position = 0;
        while (text[size_t(position)] != 0)
            codes.push_back(utf8Decode(text.data(), position));
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(position, int(c.bytes.size()));
        EXPECT_EQ(utf8Length(text.data()), int(c.codes.size()));
        // At the terminator: nothing, and no move.
        EXPECT_EQ(utf8Decode(text.data(), position), 0u);
        EXPECT_EQ(position, int(c.bytes.size()));
    }
    EXPECT_EQ(utf8Length(""), 0);
}

// Every input that ever crashed the strings fuzzer, and its seeds.
TEST(Strings, FuzzRegressions)
{
    replayFuzzInputs({HV_PLATFORM_TEST_DATA "/strings", HV_SOURCE_DIR "/fuzz/fs/seeds/strings"},
                     [](const FuzzInput& input) {
                         fuzz::exerciseStrings(input.data(), input.bytes.size());
                     });
}
