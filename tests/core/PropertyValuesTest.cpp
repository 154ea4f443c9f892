/*
 * Checks how a CoProbeValues template reads each kind of property from XML, what it writes back,
 * and what a component instantiated from it holds. Each case goes through Parsed, which builds a
 * probeValues root, has the class definition create a template from it, and instantiates a
 * component with a null argument. Parsed can also have the template write itself into a fresh
 * element for comparison. Texts that are not numbers of their type leave the property unset and
 * give one report through ErrorCapture, so the class defaults checked in the unset cases must stay
 * visible. Transforms, bit sets and paths have their own tests for partial reads, round trips and
 * deferred resolution.
 */
#include "Probes.h"

#include "core/CoTempl.h"
#include "core/GoTempl.h"
#include "core/PropertyValues.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>

namespace {

// A "probeValues" element holding one property element given as XML.
struct Parsed {
    // Declared first so it is destroyed last, after the template and component that were read from
    // its root element.
    TiXmlDocument doc;
    StrongPtr<CoTemplCoProbeValues> templ;
    StrongPtr<CoProbeValues> component;

    // A parse error fails the case, but reading still goes on so the later checks report as well.
    explicit Parsed(const std::string& propertyXml)
    {
        doc.Parse(("<probeValues>" + propertyXml + "</probeValues>").c_str());
        EXPECT_FALSE(doc.Error()) << propertyXml;
        read();
    }

    // One property element holding the text exactly (the parser would trim its spaces).
    Parsed(const char* property, const std::string& text)
    {
        // Allocated on the heap because LinkEndChild hands ownership of the element to the
        // document.
        auto* root = new TiXmlElement("probeValues");
        appendTextElement(root, property, text);
        doc.LinkEndChild(root);
        read();
    }

    void read()
    {
        // createTempl returns the base template type. The static casts below rely on the
        // definition being CoProbeValues's, so the template and its instance are of the probe
        // types.
        StrongPtr<CoTempl> t = CoProbeValues::MyDef::instance()->createTempl(doc.RootElement());
        templ = staticPtrCast<CoTemplCoProbeValues>(t);
        component = staticPtrCast<CoProbeValues>(templ->instantiate(nullptr));
    }

    // The property element as the template writes it into a fresh component element.
    std::string written(const char* property) const
    {
        // A fresh element rather than the one read, so only what the template holds is written.
        // Attributes of the source element do not appear.
        TiXmlElement out("probeValues");
        templ->write(&out);
        const TiXmlElement* e = out.FirstChildElement(property);
        // An unset property writes no element, and the not-set tests compare against this marker.
        if (!e)
            return "<missing>";
        // No indent and no line breaks give the one-line form that every expected string is
        // written in.
        TiXmlPrinter printer;
        printer.SetIndent("");
        printer.SetLineBreak("");
        e->Accept(&printer);
        return printer.CStr();
    }
};

// Text passed this way goes through the XML parser. Cases whose exact spacing matters use the
// two-argument Parsed instead.
std::string prop(const char* name, const std::string& text)
{
    return "<" + std::string(name) + ">" + text + "</" + name + ">";
}

} // namespace

TEST(PropertyValues, Ints)
{
    struct Case {
        const char* text;
        int value;
        const char* written;
    } cases[] = {
        {"12", 12, "<count>12</count>"},
        {"-4", -4, "<count>-4</count>"},
        {"", 0, "<count>0</count>"},
        {" 5 ", 5, "<count>5</count>"},
        // The digits before a fraction, as the format has always read it.
        {"3.9", 3, "<count>3</count>"},
    };
    // Every case must mark count as set, even the empty text, which reads as 0 rather than leaving
    // the class default 7.
    for (const Case& c : cases) {
        Parsed p(prop("count", c.text));
        EXPECT_TRUE(p.templ->isSet("count")) << c.text;
        EXPECT_EQ(p.component->m_count, c.value) << c.text;
        EXPECT_EQ(p.written("count"), c.written) << c.text;
    }
}

TEST(PropertyValues, Floats)
{
    // Floats are written with six decimals, so "1e2" comes back as 100.000000, not in its exponent
    // form.
    struct Case {
        const char* text;
        float value;
        const char* written;
    } cases[] = {
        {"2.5", 2.5f, "<speed>2.500000</speed>"},
        {"1e2", 100.0f, "<speed>100.000000</speed>"},
        {"-0.125", -0.125f, "<speed>-0.125000</speed>"},
        {"", 0.0f, "<speed>0.000000</speed>"},
        {" 3 ", 3.0f, "<speed>3.000000</speed>"},
    };
    // Exact float equality is sound here because 2.5, 100, -0.125, 0 and 3 are all exactly
    // representable.
    for (const Case& c : cases) {
        Parsed p(prop("speed", c.text));
        EXPECT_EQ(p.component->m_speed, c.value) << c.text;
        EXPECT_EQ(p.written("speed"), c.written) << c.text;
    }
}

// A number that is not a finite number of its type is not a value: the property is not set, so
// the template keeps what it inherits (here the class default), and the report names the
// property and the number.
TEST(PropertyValues, TextsThatAreNotNumbersOfTheirTypeAreNotSet)
{
    // quoted is the text the report must quote; for a list it is only the failing item.
    // "99999999999" is beyond a 32-bit int and "-1e39" beyond the float range, so out-of-range
    // texts are refused like words.
    struct Case {
        const char* property;
        const char* xml;
        const char* quoted;
    } cases[] = {
        {"count", "<count>strong</count>", "\"strong\""},
        {"count", "<count>3.9x</count>", "\"3.9x\""},
        {"count", "<count>99999999999</count>", "\"99999999999\""},
        {"count", "<count>nan</count>", "\"nan\""},
        {"speed", "<speed>fast</speed>", "\"fast\""},
        {"speed", "<speed>1e999</speed>", "\"1e999\""},
        {"speed", "<speed>-1e39</speed>", "\"-1e39\""},
        {"speed", "<speed>inf</speed>", "\"inf\""},
        {"speed", "<speed>2.5 cm</speed>", "\"2.5 cm\""},
        {"offset", "<offset>x, 4</offset>", "\"x\""},
        {"offset", "<offset>1, nan</offset>", "\"nan\""},
        // A number of a list is quoted whole, as far as its commas, whatever its words.
        {"offset", "<offset>four hundred, 4</offset>", "\"four hundred\""},
        {"offset", "<offset> 4 hundred ,1</offset>", "\"4 hundred\""},
        {"color", "<color>1, 1, half a, 1</color>", "\"half a\""},
        {"color", "<color>red</color>", "\"red\""},
        {"color", "<color>1, 1, 1e999, 1</color>", "\"1e999\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A fresh capture for each case, so the single report asserted below belongs to this
        // input.
        ErrorCapture errors;
        Parsed p(c.xml);
        EXPECT_FALSE(p.templ->isSet(c.property));
        EXPECT_EQ(p.written(c.property), "<missing>");
        // Every property's class default is checked, not just the one under test, so a refused
        // value cannot spill into a neighbour.
        EXPECT_EQ(p.component->m_count, 7);
        EXPECT_EQ(p.component->m_speed, 1.5f);
        EXPECT_EQ(p.component->m_offset, Vec2(1, 2));
        EXPECT_EQ(p.component->m_color, Vec4(1, 1, 1, 1));
        EXPECT_EQ(p.component->m_transform, Mat3::identity());
        // ASSERT stops the case before messages()[0] is indexed when no report came.
        ASSERT_EQ(errors.count(), 1u);
        // The player reads the number and the line; the component and property are the log's,
        // in the report's context.
        EXPECT_NE(errors.messages()[0].find(std::string("line 1: the ") + c.property + ", " + c.quoted + ", is not a number."),
                  std::string::npos)
            << errors.messages()[0];
        EXPECT_EQ(errors.messages()[0].find("probeValues"), std::string::npos) << errors.messages()[0];
        // For the "3.9x" case, the log text must hold probeValues.count: "3.9x" is not a number.
        EXPECT_NE(errors.texts()[0].find(std::string("probeValues.") + c.property + ": " + c.quoted + " is not a number"),
                  std::string::npos)
            << errors.texts()[0];
    }
    // A map keeps its other entries.
    ErrorCapture errors;
    // Only the entry whose value is a word is dropped; b keeps its 2, and the one report says the
    // rest stands.
    Parsed map("<counts><entry><key>a</key><val>strong</val></entry><entry><key>b</key><val>2</val></entry></counts>");
    EXPECT_EQ(map.component->m_counts, (std::map<std::string, int>{{"b", 2}}));
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.texts()[0].find("probeValues.counts: \"strong\" is not a number; the rest of it stands"), std::string::npos)
        << errors.texts()[0];
    EXPECT_NE(errors.messages()[0].find("an entry of the counts, \"strong\", is not a number"), std::string::npos)
        << errors.messages()[0];
}

// A transform step that is not read is left out and the other steps stand: an enemy whose
// translation holds a word keeps its mirror. A translation beyond the world's bounds is refused
// like a word.
TEST(PropertyValues, ARefusedTransformStepLeavesTheOthersStanding)
{
    // told is the log text expected after "probeValues.transform: ", or null when nothing should
    // be reported.
    const struct {
        const char* xml;
        Mat3 value;
        const char* told;
    } cases[] = {
        {"<transform><translate>far, -107.5</translate><xmirror/></transform>", makeScale(-1, 1),
         "\"far\" is not a number; the rest of it stands"},
        {"<transform><translate>four hundred, -107.5</translate><xmirror/></transform>", makeScale(-1, 1),
         "\"four hundred\" is not a number; the rest of it stands"},
        {"<transform><translate>1e7, 0</translate><rotate>0.5</rotate></transform>", makeRotation(0.5f),
         "\"1e7, 0\" lies beyond the world's bounds; the rest of it stands"},
        {"<transform><scale>2</scale><translate>1e999, 0</translate></transform>", makeScale(2, 2),
         "\"1e999\" is not a number; the rest of it stands"},
        {"<transform><translate>1000000, -1000000</translate></transform>", makeTranslation({1e6f, -1e6f}), nullptr},
        // A scale is bounded like a size: one that makes a unit larger than the world means
        // nothing there.
        {"<transform><scale>1e38</scale><translate>5, 0</translate></transform>", makeTranslation({5, 0}),
         "\"1e38\" scales beyond the world's bounds; the rest of it stands"},
        {"<transform><scale>2, -2e6</scale><rotate>0.5</rotate></transform>", makeRotation(0.5f),
         "\"2, -2e6\" scales beyond the world's bounds; the rest of it stands"},
        {"<transform><scale>1000000, -1000000</scale></transform>", makeScale(1e6f, -1e6f), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        ErrorCapture errors;
        Parsed p(c.xml);
        // The transform still counts as set when a step is refused, because the remaining steps
        // make its value.
        EXPECT_TRUE(p.templ->isSet("transform"));
        // Compared entry by entry within a tolerance because rotations are not exact in floats.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(p.component->m_transform.m[i], c.value.m[i], 1e-6f) << "entry " << i;
        // A translation or scale of 1e6 lies inside the bounds and gives no report, while 1e7 is
        // refused.
        ASSERT_EQ(errors.count(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(errors.texts()[0].find(std::string("probeValues.transform: ") + c.told), std::string::npos)
                << errors.texts()[0];
        }
    }
}

TEST(PropertyValues, BoolsAreTrueOnlyForExactlyTrue)
{
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"true", true}, {"false", false}, {"True", false}, {" true", false}, {"1", false}, {"", false}};
    // The two-argument Parsed keeps the leading space of " true". Anything but exactly "true",
    // including "True" and "1", gives false, not the class default true.
    for (const Case& c : cases) {
        Parsed p("flag", c.text);
        EXPECT_EQ(p.component->m_flag, c.value) << "'" << c.text << "'";
        EXPECT_EQ(p.written("flag"), c.value ? "<flag>true</flag>" : "<flag>false</flag>");
    }
}

TEST(PropertyValues, Strings)
{
    struct Case {
        const char* xml;
        const char* value;
        const char* written;
    } cases[] = {
        {"<text>hello world</text>", "hello world", "<text>hello world</text>"},
        {"<text></text>", "", "<text></text>"},
        {"<text><b>bold</b></text>", "", "<text></text>"},
    };
    // An element holding a child element instead of text reads as the empty string, yet still
    // counts as set and writes as an empty element.
    for (const Case& c : cases) {
        Parsed p(c.xml);
        EXPECT_TRUE(p.templ->isSet("text"));
        EXPECT_EQ(p.component->m_text, c.value) << c.xml;
        EXPECT_EQ(p.written("text"), c.written) << c.xml;
    }
}

TEST(PropertyValues, VectorsSplitAtCommasAndSpaces)
{
    struct Case {
        const char* text;
        Vec2 value;
        const char* written;
    } cases[] = {
        {"1.5, -2", {1.5f, -2}, "<offset>1.500000, -2.000000</offset>"},
        {"1,2", {1, 2}, "<offset>1.000000, 2.000000</offset>"},
        {"1 2", {1, 2}, "<offset>1.000000, 2.000000</offset>"},
        {" ,, 1 ,  2 ", {1, 2}, "<offset>1.000000, 2.000000</offset>"},
        {"3", {3, 0}, "<offset>3.000000, 0.000000</offset>"},
        {"", {0, 0}, "<offset>0.000000, 0.000000</offset>"},
        // Only the first 50 characters count: the 7 is the last of them.
        {"                                                 7, 8", {7, 0}, "<offset>7.000000, 0.000000</offset>"},
        {"                                                  7, 8", {0, 0}, "<offset>0.000000, 0.000000</offset>"},
    };
    // Missing components read as 0, and repeated separators are skipped. With 50 leading spaces
    // the 7 is the 51st character, so nothing is read and the offset is (0, 0).
    for (const Case& c : cases) {
        Parsed p("offset", c.text);
        EXPECT_EQ(p.component->m_offset, c.value) << "'" << c.text << "'";
        EXPECT_EQ(p.written("offset"), c.written) << "'" << c.text << "'";
    }
}

TEST(PropertyValues, Colours)
{
    struct Case {
        const char* text;
        Vec4 value;
        const char* written;
    } cases[] = {
        {"0.1, 0.2, 0.3, 0.4", {0.1f, 0.2f, 0.3f, 0.4f}, "<color>0.100000, 0.200000, 0.300000, 0.400000</color>"},
        {"1, 0.5", {1, 0.5f, 0, 0}, "<color>1.000000, 0.500000, 0.000000, 0.000000</color>"},
        {"1 1 1 1 9", {1, 1, 1, 1}, "<color>1.000000, 1.000000, 1.000000, 1.000000</color>"},
    };
    // Missing components fill with 0, not with the default 1, and a fifth number is ignored.
    for (const Case& c : cases) {
        Parsed p(prop("color", c.text));
        EXPECT_EQ(p.component->m_color, c.value) << c.text;
        EXPECT_EQ(p.written("color"), c.written) << c.text;
    }
}

TEST(PropertyValues, StringLists)
{
    struct Case {
        const char* xml;
        std::vector<std::string> value;
        const char* written;
    } cases[] = {
        {"<names/>", {}, "<names />"},
        {"<names><entry>a</entry><entry></entry><other>x</other><entry>c</entry></names>", {"a", "", "c"},
         "<names><entry>a</entry><entry></entry><entry>c</entry></names>"},
    };
    // Only entry children are read: other is skipped, while an empty entry is kept as an empty
    // string. An empty list writes as a self-closing element.
    for (const Case& c : cases) {
        Parsed p(c.xml);
        EXPECT_EQ(p.component->m_names, c.value) << c.xml;
        EXPECT_EQ(p.written("names"), c.written) << c.xml;
    }
}

TEST(PropertyValues, MapsKeepTheFirstEntryOfAKey)
{
    // Key b appears twice: its first value 1 is kept and the later 2 is dropped.
    Parsed ints("<counts><entry><key>b</key><val>1</val></entry><entry><key>a</key><val>5</val></entry>"
                "<entry><key>b</key><val>2</val></entry><entry><val>9</val></entry><entry><key>c</key></entry></counts>");
    // Entries without a key or a value are skipped; the rest of the map is read.
    EXPECT_EQ(ints.component->m_counts, (std::map<std::string, int>{{"a", 5}, {"b", 1}}));
    // Written entries come out in key order, a before b, whatever the order read.
    EXPECT_EQ(ints.written("counts"),
              "<counts><entry><key>a</key><val>5</val></entry><entry><key>b</key><val>1</val></entry></counts>");
    // An entry with an empty key and an empty value is still an entry, and the value reads as 0.
    Parsed empty("<counts><entry><key></key><val></val></entry></counts>");
    EXPECT_EQ(empty.component->m_counts, (std::map<std::string, int>{{"", 0}}));

    // The first-entry rule holds for float maps too: w keeps 0.25 and the later 3 is dropped.
    Parsed floats("<weights><entry><key>w</key><val>0.25</val></entry><entry><key>w</key><val>3</val></entry></weights>");
    EXPECT_EQ(floats.component->m_weights, (std::map<std::string, float>{{"w", 0.25f}}));
    EXPECT_EQ(floats.written("weights"), "<weights><entry><key>w</key><val>0.250000</val></entry></weights>");
}

TEST(PropertyValues, Transforms)
{
    const float halfPi = 1.5707964f;
    struct Case {
        const char* xml;
        Mat3 value;
        const char* written;
    } cases[] = {
        {"<transform/>", Mat3::identity(), "<transform><translate>0.000000, 0.000000</translate></transform>"},
        {"<transform><translate>10, 20</translate><rotate>1.5707964</rotate></transform>",
         makeTranslation({10, 20}) * makeRotation(halfPi),
         "<transform><translate>10.000000, 20.000000</translate><rotate>1.570796</rotate></transform>"},
        {"<transform><xmirror/><junk>5</junk><xmirror/></transform>", makeScale(-1, 1),
         "<transform><translate>0.000000, 0.000000</translate><xmirror /></transform>"},
        {"<transform><scale>1.005, 1</scale></transform>", makeScale(1.005f, 1),
         "<transform><translate>0.000000, 0.000000</translate></transform>"},
        {"<transform><scale>1.02, 1</scale></transform>", makeScale(1.02f, 1),
         "<transform><translate>0.000000, 0.000000</translate><scale>1.020000, 1.000000</scale></transform>"},
        {"<transform><translate>5</translate><scale>2</scale></transform>", makeTranslation({5, 0}) * makeScale(2, 2),
         "<transform><translate>5.000000, 0.000000</translate><scale>2.000000, 2.000000</scale></transform>"},
    };
    // In each case the written form starts with a translate, even when none was read. Two xmirror
    // steps give one mirror, not the identity, and the junk element is ignored. A scale of 1.005
    // is left out on writing while 1.02 is written. A single scale number, such as 2, scales both
    // axes.
    for (const Case& c : cases) {
        Parsed p(c.xml);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(p.component->m_transform.m[i], c.value.m[i], 1e-6f) << c.xml << " entry " << i;
        EXPECT_EQ(p.written("transform"), c.written) << c.xml;
    }
}

TEST(PropertyValues, TransformsComeBackFromTheirWrittenForm)
{
    // Combines translation, rotation, mirror and unequal scale. The written steps must read back
    // within 1e-5 and still be mirrored.
    Mat3 m = makeTranslation({-12.5f, 300}) * makeRotation(0.75f) * makeScale(-1, 1) * makeScale(2, 3);
    TiXmlElement e("transform");
    writeTransformValue(m, &e);
    Mat3 back;
    parseTransformValue(back, &e);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back.m[i], m.m[i], 1e-5f) << i;
    EXPECT_TRUE(back.isMirrored());

    // "xmirror" before "rotate a" equals "rotate -a" then "xmirror".
    TiXmlDocument a, b;
    a.Parse("<t><xmirror/><rotate>0.5</rotate></t>");
    b.Parse("<t><rotate>-0.5</rotate><xmirror/></t>");
    Mat3 ma, mb;
    parseTransformValue(ma, a.RootElement());
    parseTransformValue(mb, b.RootElement());
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(ma.m[i], mb.m[i], 1e-6f) << i;
}

TEST(PropertyValues, BitSets)
{
    const std::string a = "probeBitA", b = "probeBitB";
    // merge="TRUE" sets the merge flag despite its capitals. a is both added and removed, so
    // m_bits ends as b alone while m_add and m_remove keep both lists; the empty entry adds
    // nothing.
    Parsed p("<bits merge=\"TRUE\"><entry>" + a + "</entry><entry>" + b + "</entry><remove>" + a + "</remove><entry></entry></bits>");
    unsigned bitA = CollisionBits::bitMask(a), bitB = CollisionBits::bitMask(b);
    EXPECT_TRUE(p.component->m_bitsValue.m_merge);
    EXPECT_EQ(p.component->m_bitsValue.m_add, bitA | bitB);
    EXPECT_EQ(p.component->m_bitsValue.m_remove, bitA);
    EXPECT_EQ(p.component->m_bits, bitB);
    // The merge flag lives on the element that was read; a fresh element gets none.
    std::string written = p.written("bits");
    EXPECT_EQ(written.find("merge"), std::string::npos);
    EXPECT_NE(written.find("<entry>" + a + "</entry>"), std::string::npos);
    EXPECT_NE(written.find("<entry>" + b + "</entry>"), std::string::npos);
    EXPECT_NE(written.find("<remove>" + a + "</remove>"), std::string::npos);

    // A name never seen before is registered by reading it, and is written back by its name.
    size_t known = CollisionBits::bitStringMap().size();
    Parsed fresh("<bits><entry>probeBitNeverSeen</entry></bits>");
    EXPECT_EQ(CollisionBits::bitStringMap().size(), known + 1);
    EXPECT_EQ(fresh.component->m_bits, CollisionBits::bitMask("probeBitNeverSeen"));
    EXPECT_EQ(fresh.written("bits"), "<bits><entry>probeBitNeverSeen</entry></bits>");

    // "*" is every bit; it stays "*" while fewer than 32 names exist.
    Parsed all("<bits><entry>*</entry><remove>" + b + "</remove></bits>");
    EXPECT_FALSE(all.component->m_bitsValue.m_merge);
    // Every bit but b remains, and without a merge attribute the flag reads false.
    EXPECT_EQ(all.component->m_bits, ~bitB);
    EXPECT_EQ(all.written("bits"), "<bits><entry>*</entry><remove>" + b + "</remove></bits>");
}

TEST(PropertyValues, PathsAreKeptAsTextAndResolvedOnlyDuringTemplateCreation)
{
    Parsed p("<target>/levels/a/ship</target><held>self.parent</held><templ>/templs/ui/hud</templ>"
             "<gos><entry>one</entry><entry>two</entry></gos>");
    // value<T> reads the stored text back from the template: path properties keep their strings,
    // and gos keeps a list of strings.
    EXPECT_EQ(*p.templ->value<std::string>("target"), "/levels/a/ship");
    EXPECT_EQ(*p.templ->value<std::string>("templ"), "/templs/ui/hud");
    EXPECT_EQ(*p.templ->value<std::vector<std::string>>("gos"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(p.written("target"), "<target>/levels/a/ship</target>");
    EXPECT_EQ(p.written("held"), "<held>self.parent</held>");
    EXPECT_EQ(p.written("templ"), "<templ>/templs/ui/hud</templ>");
    EXPECT_EQ(p.written("gos"), "<gos><entry>one</entry><entry>two</entry></gos>");
    // No template creation is under way, so nothing resolves.
    EXPECT_EQ(p.component->m_target, nullptr);
    EXPECT_EQ(p.component->m_held, nullptr);
    EXPECT_EQ(p.component->m_templ, nullptr);
    // The gos list keeps one slot for each entry, each null, so its size still matches the text.
    EXPECT_EQ(p.component->m_gos.size(), 2u);
    EXPECT_EQ(p.component->m_gos[0], nullptr);
}

TEST(PropertyValues, MissingElementMeansNotSetHere)
{
    // An element the class does not know is no property: the template is still marked as in the
    // document, yet none of its listed properties is set.
    Parsed p("<unknown>5</unknown>");
    EXPECT_TRUE(p.templ->m_inDocument);
    for (const auto& prop : CoProbeValues::MyDef::instance()->propertiesInOrder())
        EXPECT_FALSE(p.templ->isSet(prop->m_name)) << prop->m_name;
    EXPECT_FALSE(p.templ->isSet("unknown"));
    // The class defaults stand.
    EXPECT_EQ(p.component->m_text, "default");
    EXPECT_EQ(p.component->m_count, 7);
    EXPECT_EQ(p.component->m_speed, 1.5f);
    EXPECT_TRUE(p.component->m_flag);
    EXPECT_EQ(p.component->m_offset, Vec2(1, 2));
    EXPECT_EQ(p.written("count"), "<missing>");
}
