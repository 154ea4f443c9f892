#include "fs/FsTestTree.h"
#include "fs/XmlFile.h"
#include "fs/XmlScan.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <vector>

TEST(XmlFile, SaveMakesFoldersAndLoadsBackUnchanged)
{
    FsTestTree tree;
    TiXmlDocument doc;
    TiXmlElement* gos = doc.LinkEndChild(new TiXmlElement("gos"))->ToElement();
    TiXmlElement* go = gos->LinkEndChild(new TiXmlElement("go"))->ToElement();
    go->SetAttribute("name", "ship");
    TiXmlElement* prop = go->LinkEndChild(new TiXmlElement("placement"))->ToElement();
    prop->LinkEndChild(new TiXmlText("1 < 2"));

    ErrorCapture errors;
    ASSERT_TRUE(fs::saveXml(doc, "/save/a/b/c.xml"));
    EXPECT_EQ(errors.count(), 0u);
    // Lines end with the platform's text translation: a line feed here.
    const std::string expected = "<gos>\n    <go name=\"ship\">\n        <placement>1 &lt; 2</placement>\n    </go>\n</gos>\n";
    EXPECT_EQ(tree.get("save/a/b/c.xml"), expected);

    TiXmlDocument back;
    ASSERT_TRUE(fs::loadXml(back, "/save/a/b/c.xml"));
    EXPECT_EQ(back.ValueStr(), "/save/a/b/c.xml");
    EXPECT_STREQ(back.FirstChildElement("gos")->FirstChildElement("go")->FirstChildElement("placement")->GetText(), "1 < 2");
    ASSERT_TRUE(fs::saveXml(back));
    EXPECT_EQ(tree.get("save/a/b/c.xml"), expected);
}

TEST(XmlFile, LoadTurnsCrLfAndLoneCrIntoLf)
{
    FsTestTree tree;
    tree.put("save/nl.xml", "<a><![CDATA[x\r\ny\rz\n]]></a>\r\n");
    TiXmlDocument doc;
    ASSERT_TRUE(fs::loadXml(doc, "/save/nl.xml"));
    EXPECT_STREQ(doc.FirstChildElement("a")->GetText(), "x\ny\nz\n");
}

TEST(XmlFile, MissingAndEmptyFilesFailSilently)
{
    FsTestTree tree;
    tree.put("save/empty.xml", "");
    tree.put("save/bad.xml", "<a><b></a>");
    ErrorCapture errors;
    TiXmlDocument doc;
    EXPECT_FALSE(fs::loadXml(doc, "/save/missing.xml"));
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_STREQ(doc.ErrorDesc(), "Failed to open file");
    EXPECT_FALSE(fs::loadXml(doc, "/save/empty.xml"));
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_STREQ(doc.ErrorDesc(), "Error document empty.");
    EXPECT_FALSE(fs::loadXml(doc, "/save/bad.xml"));
    EXPECT_FALSE(fs::loadXml(doc, "/nowhere/x.xml"));
    EXPECT_EQ(errors.count(), 0u);
}

TEST(XmlFile, ByteOrderMarkIsKept)
{
    FsTestTree tree;
    tree.put("save/bom.xml", "\xEF\xBB\xBF<a>\xC3\xA9</a>\n");
    TiXmlDocument doc;
    ASSERT_TRUE(fs::loadXml(doc, "/save/bom.xml"));
    ASSERT_TRUE(fs::saveXml(doc, "/save/bom2.xml"));
    EXPECT_EQ(tree.get("save/bom2.xml"), "\xEF\xBB\xBF<a>\xC3\xA9</a>\n");
}

// The XML library steps over UTF-8 sequences by their lead byte; a file that stops inside one
// must not make it read past the text (the sanitizers catch that).
TEST(XmlFile, TextEndingInsideAUtf8SequenceIsReadSafely)
{
    FsTestTree tree;
    for (const char* text : {"<a>&\xD1", "<a>x\xF0", "<a b=\"\xE2", "<!-- \xF4", "<a>\xD1", "<a>\xD1s\xD1",
                             "<settings>\xE2\x82", "<a>te\xD1s\xD1"}) {
        // Long enough that the loader's buffer is allocated to the byte.
        tree.put("save/cut.xml", "<!--" + std::string(80, '-') + "-->" + text);
        TiXmlDocument doc;
        fs::loadXml(doc, "/save/cut.xml");
    }
}

TEST(XmlFile, FileAccessModesAndWholeItemReads)
{
    FsTestTree tree;
    ErrorCapture errors;
    // Any mode not beginning with "w" reads an existing file and is silent when it is missing.
    StrongPtr<fs::File> missing = fs::xmlFopen("/save/none.xml", "r");
    EXPECT_FALSE(missing);
    EXPECT_EQ(errors.count(), 0u);

    // "w" makes a new file, folders included.
    StrongPtr<fs::File> out = fs::xmlFopen("/save/d/new.xml", "w");
    ASSERT_TRUE(out);
    EXPECT_GT(out->write("<a/>", 4), 0);
    fs::xmlFclose(out);
    EXPECT_FALSE(out);
    EXPECT_EQ(tree.get("save/d/new.xml"), "<a/>");

    StrongPtr<fs::File> in = fs::xmlFopen("/save/d/new.xml", "rb");
    ASSERT_TRUE(in);
    EXPECT_EQ(fs::xmlFsize(in.get()), 4);
    char buffer[8] = {};
    // Only whole items count: 4 bytes hold one item of 4 but none of 8.
    EXPECT_EQ(fs::xmlFread(buffer, 8, 1, in.get()), 0u);
    in->seek(0);
    EXPECT_EQ(fs::xmlFread(buffer, 2, 2, in.get()), 2u);
    EXPECT_EQ(std::string(buffer, 4), "<a/>");
    fs::xmlFclose(in);
    EXPECT_EQ(errors.count(), 0u);
}

namespace {
std::string nested(int depth, const std::string& inside = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inside;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// Attributes a0="" to a(count - 1)="", each after a blank.
std::string attributes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    return text;
}

struct ParseCase {
    const char* what;
    std::string text;
    bool parses;
};

// Each text parses to a document with its root, or is refused with none, and nothing is reported
// (the caller names the file).
void expectParses(const std::vector<ParseCase>& cases)
{
    ErrorCapture errors;
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument doc;
        EXPECT_EQ(fs::parseXml(doc, c.text), c.parses);
        EXPECT_EQ(doc.RootElement() != nullptr, c.parses);
    }
    EXPECT_EQ(errors.count(), 0u);
}
} // namespace

// Elements nested deeper than the bound never reach the parser, which recurses once per level
// (a progress file nested 100,000 deep overflowed the stack at every start) and slows with the
// square of the depth; what only looks like nesting to a plain count (markup in a comment, an
// attribute value or CDATA) is read as the parser reads it.
TEST(XmlFile, NestingBeyondTheBoundIsRefusedBeforeParsing)
{
    const int bound = fs::kMaxXmlDepth;
    expectParses({
        {"at the bound", nested(bound), true},
        {"one below it", nested(bound + 1), false},
        {"a progress file's worth", nested(100000), false},
        {"markup in a comment", nested(bound, "<!--" + nested(3) + "-->"), true},
        {"markup in an attribute", nested(bound - 1, "<b c=\"<a><a>\"/>"), true},
        {"markup in CDATA", nested(bound, "<![CDATA[<a><a>]]>"), true},
        {"a child below the bound", nested(bound, "<b/>"), false},
    });
}

// An element with more attributes than the bound never reaches the parser, which looks each up
// among those before it (40,000 in one element took 12 seconds); attributes of different elements,
// and text that only looks like attributes, do not add up.
TEST(XmlFile, ElementsWithMoreAttributesThanTheBoundAreRefusedBeforeParsing)
{
    const int bound = fs::kMaxXmlAttributes;
    expectParses({
        {"at the bound", "<r" + attributes(bound) + "/>", true},
        {"one past it", "<r" + attributes(bound + 1) + "/>", false},
        {"one past it in a child", "<r a=\"1\"><b" + attributes(bound + 1) + "></b></r>", false},
        {"the bound in each of two elements", "<r" + attributes(bound) + "><b" + attributes(bound) + "/></r>", true},
        {"in a comment", "<r" + attributes(bound) + "><!--<b" + attributes(bound + 1) + "/>--></r>", true},
    });
}

// What the game saves it reads back: the library prints a declaration's values unescaped, so a
// version holding a quote or an ampersand made the next start find the settings damaged.
TEST(XmlFile, DeclarationValuesAreWrittenEscaped)
{
    FsTestTree tree;
    tree.put("save/decl.xml", "\xEF\xBB\xBF<?xml version=\"1&amp;&quot;&gt;\" standalone='&apos;&lt;'?>\n<a />\n");
    TiXmlDocument doc;
    ASSERT_TRUE(fs::loadXml(doc, "/save/decl.xml"));
    ASSERT_TRUE(fs::saveXml(doc));
    EXPECT_EQ(tree.get("save/decl.xml"),
              "\xEF\xBB\xBF<?xml version=\"1&amp;&quot;&gt;\" standalone=\"&apos;&lt;\" ?>\n<a />\n");
    TiXmlDocument back;
    ASSERT_TRUE(fs::loadXml(back, "/save/decl.xml"));
    ASSERT_TRUE(back.FirstChild() && back.FirstChild()->ToDeclaration());
    EXPECT_STREQ(back.FirstChild()->ToDeclaration()->Version(), "1&\">");
    EXPECT_STREQ(back.FirstChild()->ToDeclaration()->Standalone(), "'<");
}
