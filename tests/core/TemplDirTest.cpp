#include "Probes.h"
#include "TemplTestTree.h"

#include "core/TemplDir.h"
#include "fs/XmlScan.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Attributes a0="" to a(count - 1)="", each after a blank.
std::string attributes(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " a" + std::to_string(i) + "=\"\"";
    return out;
}
} // namespace

class TemplDirTest : public ::testing::Test {
protected:
    TemplDirTest() { root->open("/objects/"); }

    TemplTestTree tree;
    StrongPtr<TemplDir> root{new TemplDir};
};

TEST_F(TemplDirTest, OpeningBuildsTheTreeAndReadsNoFile)
{
    TemplDir* base = root->getSubdir("templs/base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->m_path, "/objects/templs/base/");
    EXPECT_EQ(base->m_relPath, "/templs/base/");
    EXPECT_EQ(base->m_root, root.get());
    EXPECT_EQ(base->m_parent, root->getSubdir("templs"));
    // Only lower-case ".xml" names, in name order; nothing read yet.
    EXPECT_EQ(base->m_files, (std::vector<std::string>{"parts.xml", "zlater.xml"}));
    EXPECT_FALSE(base->m_loaded);
    EXPECT_TRUE(base->m_docs.empty());
    EXPECT_EQ(root->getSubdir("/levels//one/sub/")->m_relPath, "/levels/one/sub/");
}

TEST_F(TemplDirTest, LoadingReadsEveryFileOnceAndTheLaterDuplicateWins)
{
    TemplDir* base = root->getSubdir("templs/base");
    auto& named = base->templs();
    EXPECT_TRUE(base->m_loaded);
    EXPECT_EQ(base->m_docs.size(), 2u);
    EXPECT_EQ(named.count("shouting"), 0u);
    EXPECT_EQ(named.count("notATemplate"), 0u);
    ASSERT_EQ(named.count("dup"), 1u);
    auto* dupValues = static_cast<CoTemplCoProbeValues*>(named["dup"]->m_coTempls["probeValues"].get());
    EXPECT_EQ(*dupValues->value<std::string>("text"), "second");

    std::vector<std::string> visited;
    base->forEachTempl([&](const std::string& name, StrongPtr<GoTempl>) { visited.push_back(name); });
    EXPECT_EQ(visited, (std::vector<std::string>{"thing", "fast", "red", "vehicle", "sleeper", "art", "dup", "plainArt"}));

    base->load();
    EXPECT_EQ(base->m_docs.size(), 2u);
}

TEST_F(TemplDirTest, TemplatePathsAndReferences)
{
    TemplDir* one = root->getSubdir("levels/one");
    GoTempl* hud = root->resolveTemplPath("/templs/ui/gameHud.hud", nullptr);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->fullName(), "/templs/ui/gameHud.hud");
    EXPECT_EQ(one->resolveTemplPath("../../templs//ui/gameHud.hud", nullptr), hud);
    EXPECT_EQ(one->resolveTemplPath("/templs/ui/gameHud.hud.parent.hud", nullptr), hud);
    EXPECT_EQ(root->resolveTemplPath("templs/ui/gameHud.nosuch", nullptr), nullptr);
    EXPECT_EQ(root->resolveTemplPath("/templs/nothere", nullptr), nullptr);
    EXPECT_EQ(root->resolveTemplPath("", nullptr), nullptr);
    EXPECT_THROW(root->resolveTemplPath("/templs/missing/x", nullptr), TemplNotFoundException);
    EXPECT_THROW(root->resolveTemplPath("../x", nullptr), TemplNotFoundException);
    // "self" and "parent" are steps from the relative template.
    TemplDir* ui = root->getSubdir("templs/ui");
    EXPECT_EQ(ui->resolveTemplRef("self", hud), hud);
    EXPECT_EQ(ui->resolveTemplRef("self.parent.hud", hud), hud);
    EXPECT_EQ(ui->resolveTemplRef("self", nullptr), nullptr);
    EXPECT_EQ(ui->resolveTemplRef("..", hud), nullptr);
}

TEST_F(TemplDirTest, SubdirLookupsAndCreation)
{
    ErrorCapture errors;
    EXPECT_EQ(root->getSubdir("templs/nosuch"), nullptr);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(root->getSubdir("templs")->m_subdirs.count("nosuch"), 0u);

    TemplDir* ship = root->getOrCreateDir("save/playerShips/levelShip_a");
    EXPECT_EQ(ship->m_path, "/objects/save/playerShips/levelShip_a/");
    EXPECT_EQ(ship->m_relPath, "/save/playerShips/levelShip_a/");
    EXPECT_EQ(root->getSubdir("save/playerShips/levelShip_a"), ship);
    EXPECT_TRUE(ship->templs().empty());
}

TEST_F(TemplDirTest, CopyToReplacesTheFilesAndLeavesSubfoldersAlone)
{
    tree.put("proj/bin/data/objects/copy/from/a.xml", "<gos><go name=\"fromA\"/></gos>");
    tree.put("proj/bin/data/objects/copy/from/b.xml", "<gos><go name=\"fromB\"/></gos>");
    tree.put("proj/bin/data/objects/copy/from/inner/x.xml", "<gos/>");
    tree.put("proj/bin/data/objects/copy/to/b.xml", "<gos><go name=\"oldB\"/></gos>");
    tree.put("proj/bin/data/objects/copy/to/c.xml", "<gos><go name=\"oldC\"/></gos>");
    tree.put("proj/bin/data/objects/copy/to/keep/y.xml", "<gos/>");
    // A damaged file kept aside is no template file: it stays for the player to recover.
    tree.put("proj/bin/data/objects/copy/to/c.xml.unreadable", "<gos><go");
    StrongPtr<TemplDir> fresh(new TemplDir);
    fresh->open("/objects/");
    TemplDir* to = fresh->getSubdir("copy/to");
    EXPECT_EQ(to->templs().count("oldC"), 1u);

    to->copyTo(fresh->getSubdir("copy/from"));
    EXPECT_EQ(tree.get("proj/bin/data/objects/copy/to/a.xml"), "<gos><go name=\"fromA\"/></gos>");
    EXPECT_EQ(tree.get("proj/bin/data/objects/copy/to/b.xml"), "<gos><go name=\"fromB\"/></gos>");
    EXPECT_FALSE(tree.exists("proj/bin/data/objects/copy/to/c.xml"));
    EXPECT_EQ(tree.get("proj/bin/data/objects/copy/to/c.xml.unreadable"), "<gos><go");
    EXPECT_TRUE(tree.exists("proj/bin/data/objects/copy/to/keep/y.xml"));
    EXPECT_FALSE(tree.exists("proj/bin/data/objects/copy/to/inner"));
    // Read again from the folder as it is now.
    EXPECT_EQ(to->templs().size(), 2u);
    EXPECT_EQ(to->templs().count("fromA"), 1u);
    EXPECT_EQ(to->templs().count("oldC"), 0u);
}

TEST_F(TemplDirTest, CopyingAFolderOntoItselfKeepsItsFiles)
{
    TemplDir* ships = root->getSubdir("save/ships");
    std::string before = tree.get("proj/bin/data/objects/save/ships/ships.xml");
    ships->copyTo(ships);
    EXPECT_EQ(tree.get("proj/bin/data/objects/save/ships/ships.xml"), before);
    EXPECT_EQ(ships->templs().count("old"), 1u);
}

// A game file that cannot be parsed is reported by its path, with the parser's place when it gives
// one, and adds no template; the player's own files (the "save" folder) are left to their readers.
TEST_F(TemplDirTest, DamagedFilesAreReportedByPathAndLeftOut)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"cut.xml", "<gos>\n<go name=\"whole\"/>\n<go name=\"half\"><probeValues><text>ha",
         "it ends early, inside an element (it was probably cut short)"},
        {"tag.xml", "<gos>\n  <go name=\"tagged\"></og>\n</gos>",
         "the XML parser stops at line 2, column 21 (Error reading end tag)"},
        {"noise.xml", "\x01\x02 no markup at all", "it holds no XML element"},
        {"empty.xml", "", "it is empty"},
        // Well formed, but nothing the parser can take: it would give no template and say nothing.
        {"comments.xml", "<?xml version=\"1.0\"?>\n<!-- templates to come -->\n", "it holds no XML element"},
        {"doctype.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE gos [\n  <!ELEMENT gos (go*)>\n]>\n<gos><go name=\"typed\"/></gos>",
         "its document type declaration at line 2 has an internal subset, which the game's XML reader cannot read"},
        {"wide.xml", std::string("\xFF\xFE<\0g\0o\0s\0/\0>\0", 14),
         "it is written in UTF-16, which the game cannot read (it reads UTF-8)"},
        // Its deepest element one level below the bound, on the third line.
        {"deep.xml", "<gos>\n" + repeated("<go>", fs::kMaxXmlDepth - 1) + "\n<go/>" + repeated("</go>", fs::kMaxXmlDepth - 1) + "</gos>",
         "its elements nest deeper than 256 levels (at line 3)"},
        // One element with more attributes than the parser reads in time that grows with their count.
        {"crowded.xml", "<gos>\n<go name=\"many\"" + attributes(fs::kMaxXmlAttributes) + "/></gos>",
         "its element at line 2 holds more than 256 attributes"},
        // Text that is not UTF-8 (the game shows every text as UTF-8): a stray continuation byte in
        // an attribute, a sequence cut short in a text, an overlong form, a surrogate.
        {"latin1.xml", "<gos>\n<go name=\"caf\xE9\"/></gos>",
         "its text at line 2 is not UTF-8, which is the only text the game reads"},
        {"cutsequence.xml", "<gos>\n<go name=\"t\">\n<probeValues><text>\xE2\x82</text></probeValues></go></gos>",
         "its text at line 3 is not UTF-8, which is the only text the game reads"},
        {"overlong.xml", "<gos><go name=\"\xC0\xAF\"/></gos>", "its text at line 1 is not UTF-8, which is the only text the game reads"},
        {"surrogate.xml", "<gos>\n\n<go><probeValues><text>\xED\xA0\x80</text></probeValues></go></gos>",
         "its text at line 3 is not UTF-8, which is the only text the game reads"},
    };
    for (const auto& c : cases)
        tree.put(std::string("proj/bin/data/objects/damaged/") + c.name, c.bytes);
    tree.put("proj/bin/data/objects/damaged/good.xml",
             "<gos><go name=\"good\"><probeValues><text>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\xA2</text></probeValues></go></gos>");
    tree.put("proj/bin/data/objects/save/ships/cut.xml", "<gos><go name=\"mine\"><probeValues>");

    auto readAll = [] {
        StrongPtr<TemplDir> dir(new TemplDir);
        dir->open("/objects/");
        dir->getSubdir("save/ships")->load();
        return dir;
    };
    ErrorCapture errors;
    StrongPtr<TemplDir> first = readAll();
    TemplDir* damaged = first->getSubdir("damaged");
    std::vector<std::string> names;
    for (const auto& [name, t] : damaged->templs())
        names.push_back(name);
    EXPECT_EQ(names, std::vector<std::string>{"good"});
    EXPECT_TRUE(damaged->unnamedTempls().empty());
    ASSERT_EQ(errors.count(), std::size(cases)) << testing::PrintToString(errors.messages());
    // In the folder's listing order (by name).
    std::vector<std::pair<std::string, std::string>> byName;
    for (const auto& c : cases)
        byName.emplace_back(c.name, c.says);
    std::sort(byName.begin(), byName.end());
    std::vector<std::string> expected;
    for (const auto& [name, says] : byName)
        expected.push_back("The template file " + tree.objects("damaged/" + name) + " is damaged: " + says +
                           ". The game goes on without the templates of this file, so what they make is missing.");
    EXPECT_EQ(errors.messages(), expected);

    // Every level load reads the folders again: a file is told once while it stays as it is.
    errors.clear();
    readAll()->getSubdir("damaged")->load();
    EXPECT_EQ(errors.count(), 0u);
    std::filesystem::last_write_time(tree.objects("damaged/cut.xml"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    readAll()->getSubdir("damaged")->load();
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.messages()[0].find(tree.objects("damaged/cut.xml")), std::string::npos);
}
