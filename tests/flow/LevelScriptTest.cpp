/*
 * Tests the level-script parser and the cached lookup built on it. A table of cases feeds text
 * through parse to parseLevelScripts and compares the table size and each named script, rendered
 * by describe as images, music and name:text blocks, with an expected string. The second test
 * writes the English script file into a test tree, clears the cache with forgetLevelScripts, and
 * checks three things: the first lookup loads and logs once, later edits to the file are not seen,
 * and a missing file gives one error and an empty table that is never read again.
 */
#include "flow/LevelScript.h"
#include "fs/FsTestTree.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A script as "images|music|block:text|block:text...".
std::string describe(const LevelScript* s)
{
    // A name the table lacks reaches here as null and is shown as "(none)", so the failure shows
    // the missing script instead of crashing.
    if (!s)
        return "(none)";
    std::string out = s->m_images + "|" + s->m_music;
    // Each block adds "|name:text"; a script with no blocks ends after its music, so a script with
    // only music m reads "|m".
    for (const auto& b : s->m_blocks)
        out += "|" + b->m_name + ":" + b->m_text;
    return out;
}

LevelScriptTable parse(const std::string& text)
{
    LevelScriptTable table;
    parseLevelScripts(text, table);
    return table;
}

std::string describe(const LevelScriptTable& table, const std::string& name)
{
    // The table owns its scripts; the raw pointer is only borrowed for the description.
    auto it = table.find(name);
    return describe(it == table.end() ? nullptr : it->second.get());
}

TEST(LevelScripts, Grammar)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> scripts; // name -> described
        size_t count;
    } cases[] = {
        {"a header", "[intro]\n-a\nhi\n", {{"intro", "||a:hi\n"}}, 1},
        {"the last character always goes", "[intro\n-a\nhi", {{"intr", "||a:hi\n"}}, 1},
        {"a block name keeps its space, lower-cased", "[s]\n- Hero\nYes\n", {{"s", "|| hero:Yes\n"}}, 1},
        {"the later of two equal headers wins", "[s]\n-a\none\n[s]\n-b\ntwo\n", {{"s", "||b:two\n"}}, 1},
        {"text before a script's first block goes to the block before",
         "[a]\n-x\none\n[b]\nstray\n-y\ntwo\n",
         {{"a", "||x:one\nstray\n"}, {"b", "||y:two\n"}},
         2},
        {"CR-LF, LF and lone CR line ends", "[s]\r\n-a\r\none\r\ntwo\rthree\n", {{"s", "||a:one\ntwo\nthree\n"}}, 1},
        {"blank and white-space lines", "[s]\n\n \t \n-a\n\n  one  \n\t\n", {{"s", "||a:one\n"}}, 1},
        {"a leading byte of 128 or more stays", "[s]\n-a\n\xC3\xA9t\xC3\xA9 \n", {{"s", "||a:\xC3\xA9t\xC3\xA9\n"}}, 1},
        {"settings", "[s]\n=images:/swf/cutscenes/intro_\n=music: sea song \n-a\nx\n",
         {{"s", "/swf/cutscenes/intro_| sea song|a:x\n"}}, 1},
        {"images with nothing after it", "[s]\n=images:\n=music:m\n", {{"s", "|m"}}, 1},
        {"unknown settings and a setting without its colon", "[s]\n=music foo\n=speed:3\n", {{"s", "|"}}, 1},
        {"settings, text and blocks before the first header", "=images:x\n=music:y\ntext\n-lost\ngone\n[s]\n-a\nb\n",
         {{"s", "||a:b\n"}}, 1},
        {"a lone [ is no header", "[s]\n-a\none\n[\ntwo\n", {{"s", "||a:one\ntwo\n"}}, 1},
        {"an empty file", "", {}, 0},
    };
    // SCOPED_TRACE tags each failure with the case's text, since all cases run in one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LevelScriptTable table = parse(c.text);
        // The size is checked apart from the named scripts: for two equal headers the expected
        // script alone would not show a stray second entry.
        EXPECT_EQ(table.size(), c.count);
        for (const auto& [name, described] : c.scripts)
            EXPECT_EQ(describe(table, name), described) << name;
    }
}

TEST(LevelScripts, ReadOnceFromTheLanguagesFile)
{
    FsTestTree tree;
    tree.put("proj/bin/data/assets/text/enScript.txt", "[1-1cutscene]\n=music:sea\n-One\nHello\n");
    // Drops any table an earlier test loaded, so the first lookup below reads the file just
    // written.
    forgetLevelScripts();
    {
        LogRecorder log("script");
        ASSERT_NE(findLevelScript("1-1cutscene"), nullptr);
        EXPECT_EQ(describe(findLevelScript("1-1cutscene")), "|sea|one:Hello\n");
        EXPECT_EQ(findLevelScript("1-1"), nullptr);
        // The recorder spans both lookups: one message shows the second one used the table the
        // first one loaded.
        EXPECT_EQ(log.texts(), std::vector<std::string>{"loading script for first time"});
    }
    // Read once: a changed file is not seen.
    tree.put("proj/bin/data/assets/text/enScript.txt", "[other]\n");
    EXPECT_EQ(findLevelScript("other"), nullptr);

    // An unreadable file: one report, an empty table, never tried again.
    forgetLevelScripts();
    // The cache is cleared before the file is removed, so the next lookup really tries to read it
    // and fails.
    std::filesystem::remove(tree.dir() + "/proj/bin/data/assets/text/enScript.txt");
    ErrorCapture errors;
    EXPECT_EQ(findLevelScript("other"), nullptr);
    EXPECT_TRUE(loadLevelScripts().empty());
    tree.put("proj/bin/data/assets/text/enScript.txt", "[other]\n");
    EXPECT_EQ(findLevelScript("other"), nullptr);
    // Two lookups and a direct load around the failure add up to one reported error.
    EXPECT_EQ(errors.count(), 1u);
    // Cleared again so later tests do not inherit the empty table left by the failed read.
    forgetLevelScripts();
}

} // namespace
