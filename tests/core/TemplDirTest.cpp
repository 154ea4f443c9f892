#include "Probes.h"
#include "TemplTestTree.h"

#include "core/TemplDir.h"
#include "core/TemplDoc.h"
#include "fs/XmlFile.h"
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
        bool noTemplate = false;
    } cases[] = {
        {"cut.xml", "<gos>\n<go name=\"whole\"/>\n<go name=\"half\"><probeValues><text>ha",
         "it ends early, inside an element (it was probably cut short)"},
        {"tag.xml", "<gos>\n  <go name=\"tagged\"></og>\n</gos>",
         "the XML parser stops at line 2, column 21 (Error reading end tag)"},
        {"noise.xml", "\x01\x02 no markup at all", "it holds no XML element"},
        {"empty.xml", "", "it is empty"},
        // Well formed, but nothing the parser can take: it would give no template and say nothing.
        {"comments.xml", "<?xml version=\"1.0\"?>\n<!-- templates to come -->\n", "it holds no XML element"},
        // Document type declarations with internal subsets: the parser stops at the "]" that ends
        // the subset, told by what the subset declares.
        {"doctype.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE gos [\n  <!ELEMENT gos (go*)>\n  <!ATTLIST go name CDATA #IMPLIED>\n]>\n"
                        "<gos><go name=\"typed\"/></gos>",
         "its document type declaration at line 2 declares elements or attributes (an internal subset), which the "
         "game's XML reader cannot read"},
        {"entities.xml", "<!-- named parts -->\n<!DOCTYPE gos [\n  <!ENTITY part \"wheel\">\n]>\n<gos><go name=\"&part;\"/></gos>",
         "its document type declaration at line 2 declares entities, which the game's XML reader does not expand"},
        {"expansion.xml", "<!DOCTYPE gos [\n <!ENTITY a \"aaaa\">\n <!ENTITY b '&a;&a;&a;&a;'>\n <!ENTITY c \"&b;&b;&b;&b;\">\n]>\n"
                          "<gos><go name=\"&c;\"/></gos>",
         "its document type declaration at line 1 declares entities made of other entities (an entity expansion, "
         "which can grow past any memory), which the game's XML reader does not expand"},
        {"wide.xml", std::string("\xFF\xFE<\0g\0o\0s\0/\0>\0", 14),
         "it is written in UTF-16, which the game cannot read (it reads UTF-8)"},
        {"wideBigEndian.xml", std::string("\0<\0g\0o\0s\0>\0<\0g\0o\0/\0>\0<\0/\0g\0o\0s\0>", 26),
         "it is written in UTF-16, which the game cannot read (it reads UTF-8)"},
        {"wider.xml", std::string("<\0\0\0g\0\0\0o\0\0\0/\0\0\0>\0\0\0", 20),
         "it is written in UTF-32, which the game cannot read (it reads UTF-8)"},
        // Well formed, but no template file.
        {"drawing.xml", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\"/></svg>",
         "it holds no template (its root element is \"svg\", where a template file has \"gos\" holding \"go\" "
         "elements)",
         true},
        {"unused.xml", "<gos>\n  <templ name=\"old\"/>\n</gos>", "it holds no template (its root element \"gos\" holds no \"go\" element)",
         true},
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
    // The root's name is not read: its "go" elements are templates.
    tree.put("proj/bin/data/objects/damaged/other.xml", "<templates><go name=\"other\"/></templates>");
    tree.put("proj/bin/data/objects/save/ships/cut.xml", "<gos><go name=\"mine\"><probeValues>");
    // An empty template file is no fault; the player's own files, and the files the SWF pass
    // writes, are not looked at.
    tree.put("proj/bin/data/objects/damaged/none.xml", "<gos>\n  <!-- to come -->\n</gos>");
    tree.put("proj/bin/data/objects/save/ships/none.xml", "<svg/>");
    tree.put("proj/bin/data/objects/swf/objects.xml", "<gos><nothing/></gos>");

    auto readAll = [] {
        StrongPtr<TemplDir> dir(new TemplDir);
        dir->open("/objects/");
        dir->getSubdir("save/ships")->load();
        dir->getSubdir("swf")->load();
        return dir;
    };
    ErrorCapture errors;
    StrongPtr<TemplDir> first = readAll();
    TemplDir* damaged = first->getSubdir("damaged");
    std::vector<std::string> names;
    for (const auto& [name, t] : damaged->templs())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"good", "other"}));
    EXPECT_TRUE(damaged->unnamedTempls().empty());
    ASSERT_EQ(errors.count(), std::size(cases)) << testing::PrintToString(errors.messages());
    // In the folder's listing order (by name).
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(std::string(c.name) + "|" +
                           (c.noTemplate ? "The template file " + tree.objects(std::string("damaged/") + c.name) + " cannot be used: " +
                                               c.says + ". The game goes on as if the file were empty."
                                         : "The template file " + tree.objects(std::string("damaged/") + c.name) + " is damaged: " +
                                               c.says + ". The game goes on without the templates of this file, so what "
                                               "they make is missing."));
    std::sort(expected.begin(), expected.end());
    for (std::string& e : expected)
        e.erase(0, e.find('|') + 1);
    EXPECT_EQ(errors.messages(), expected);
    // Every such file is one the folder could not read, as an empty one: what it was to hold is
    // missing for the reason told, and the level's box names the same reason.
    const std::vector<StrongPtr<TemplDoc>> unread = damaged->unreadDocs();
    EXPECT_EQ(unread.size(), std::size(cases));
    for (const auto& doc : unread)
        for (const auto& c : cases)
            if (doc->ValueStr().ends_with(std::string("/") + c.name)) {
                EXPECT_EQ(fs::xmlFault(*doc, doc->ValueStr()), c.says);
            }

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
