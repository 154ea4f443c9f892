/*
 * Tests CoTempl with the probeValues component. Only the first element of each property name is
 * read, and writing edits that same element in the tree in place. Instantiating layers only the
 * set values onto a component. Within a TemplDir, values are inherited along GoTempl "templs"
 * chains. parse builds a template from a document's root element, and print serialises a node
 * without indent or line breaks so it can be compared as text.
 */
#include "Probes.h"

#include "core/CoTempl.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace {
// The caller owns the document, so its elements outlive the template that is read from and written
// to them.
StrongPtr<CoTemplCoProbeValues> parse(TiXmlDocument& doc, const char* xml)
{
    doc.Parse(xml);
    // The cast relies on the probeValues definition creating CoTemplCoProbeValues templates.
    return staticPtrCast<CoTemplCoProbeValues>(CoProbeValues::MyDef::instance()->createTempl(doc.RootElement()));
}

std::string print(const TiXmlNode* node)
{
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    node->Accept(&printer);
    return printer.CStr();
}
} // namespace

TEST(CoTempl, FirstElementOfANameIsReadAndWrittenInPlace)
{
    TiXmlDocument doc;
    auto t = parse(doc, "<probeValues><count>1</count><keep>x</keep><count>2</count><text>a</text></probeValues>");
    // Only the first "count" element is read, so the value is 1, not 2.
    EXPECT_EQ(*t->value<int>("count"), 1);

    *t->value<int>("count") = 5;
    // Clearing m_set makes write remove that property's element.
    t->property("text")->m_set = false;
    t->write(doc.RootElement());
    // The first "count" is rewritten, the second and the unknown element stay; unset "text" goes.
    EXPECT_EQ(print(doc.RootElement()), "<probeValues><count>5</count><keep>x</keep><count>2</count></probeValues>");

    // Setting a property whose element is missing appends it after the last child.
    t->setValue<float>("speed", 0.5f);
    t->write(doc.RootElement());
    EXPECT_EQ(print(doc.RootElement()),
              "<probeValues><count>5</count><keep>x</keep><count>2</count><speed>0.500000</speed></probeValues>");
}

TEST(CoTempl, PresentButEmptyElementSetsTheProperty)
{
    TiXmlDocument doc;
    // Empty elements still count as set, and give an empty string, 0 and false. The count is 0
    // here, not the component's default of 7.
    auto t = parse(doc, "<probeValues><text/><count/><flag/></probeValues>");
    EXPECT_TRUE(t->isSet("text"));
    EXPECT_TRUE(t->isSet("count"));
    EXPECT_TRUE(t->isSet("flag"));
    StrongPtr<CoProbeValues> c = staticPtrCast<CoProbeValues>(t->instantiate(nullptr));
    EXPECT_EQ(c->m_text, "");
    EXPECT_EQ(c->m_count, 0);
    EXPECT_FALSE(c->m_flag);
}

TEST(CoTempl, InstantiateLayersOnlyTheSetValues)
{
    TiXmlDocument parentDoc, childDoc;
    // The parent sets count and text, and the child sets only text.
    auto parent = parse(parentDoc, "<probeValues><count>3</count><text>parent</text></probeValues>");
    auto child = parse(childDoc, "<probeValues><text>child</text></probeValues>");

    // With null, a new component is made, and the returned pointer holds its one reference.
    StrongPtr<Component> made = parent->instantiate(nullptr);
    auto* values = static_cast<CoProbeValues*>(made.get());
    EXPECT_EQ(made->refCount(), 1);
    // Given an existing component, instantiate fills that same component. Only the child's text is
    // overwritten; count keeps the parent's 3, and speed keeps its default of 1.5.
    StrongPtr<Component> same = child->instantiate(values);
    EXPECT_EQ(same.get(), made.get());
    EXPECT_EQ(values->m_count, 3);
    EXPECT_EQ(values->m_text, "child");
    EXPECT_EQ(values->m_speed, 1.5f);

    // An empty template changes nothing on an existing component and gives defaults on null.
    StrongPtr<CoTempl> empty = CoProbeValues::MyDef::instance()->createTempl(nullptr);
    empty->instantiate(values);
    EXPECT_EQ(values->m_text, "child");
    StrongPtr<Component> fresh = empty->instantiate(nullptr);
    EXPECT_EQ(static_cast<CoProbeValues*>(fresh.get())->m_text, "default");
}

TEST(CoTempl, WritingNeverSetPropertiesRemovesOnlyTheirElements)
{
    TiXmlDocument doc;
    doc.Parse("<probeValues><other>1</other><count>4</count></probeValues>");
    StrongPtr<CoTempl> empty = CoProbeValues::MyDef::instance()->createTempl(nullptr);
    // The elements of known but unset properties are removed, such as count; unknown elements such
    // as "other" stay.
    empty->write(doc.RootElement());
    EXPECT_EQ(print(doc.RootElement()), "<probeValues><other>1</other></probeValues>");
}

// Templates a -> b -> c ("templs" chains) in one directory; only the grandparent c sets "speed".
class InheritedTemplates : public ::testing::Test {
protected:
    // The directory is its own root at "/" and is marked loaded. Each top-level go element becomes
    // a GoTempl stored under its name.
    void SetUp() override
    {
        dir->m_root = dir.get();
        dir->m_relPath = "/";
        dir->m_loaded = true;
        doc.Parse("<gos>"
                  "<go name=\"c\"><probeValues><speed>9</speed></probeValues></go>"
                  "<go name=\"b\" templs=\"c\"><probeLate/></go>"
                  "<go name=\"a\" templs=\"  b  \"><probeValues><count>1</count></probeValues>"
                  "<go name=\"wheel\"/></go>"
                  "<go name=\"d\" templs=\"a\"><go name=\"wheel\"/></go>"
                  "</gos>");
        for (TiXmlElement* e = doc.RootElement()->FirstChildElement("go"); e; e = e->NextSiblingElement("go")) {
            StrongPtr<GoTempl> t(new GoTempl(dir.get(), e));
            dir->m_templs[t->m_name] = t;
        }
    }

    GoTempl* templ(const char* name) { return dir->m_templs[name].get(); }

    StrongPtr<TemplDir> dir{new TemplDir};
    TiXmlDocument doc;
};

TEST_F(InheritedTemplates, IsSetInheritedFindsAGrandparentsValue)
{
    GoTempl* a = templ("a");
    // The spaces around "b" in templs are trimmed.
    EXPECT_EQ(a->m_templs, std::vector<std::string>{"b"});
    auto* values = static_cast<CoTemplCoProbeValues*>(a->m_coTempls["probeValues"].get());
    EXPECT_EQ(values->m_goTempl, a);
    EXPECT_TRUE(values->isSet("count"));
    EXPECT_FALSE(values->isSet("speed"));
    // a and b don't set speed, but c, two levels up the chain, does.
    EXPECT_TRUE(values->isSetInherited("speed"));
    EXPECT_FALSE(values->isSetInherited("text"));
    EXPECT_FALSE(values->isSetInherited("nope"));

    std::vector<CoTemplCoProbeValues*> found;
    // Only the parents' co-templates are collected. a's own is not included, and b has none, so
    // c's is the one result.
    a->collectCoTempls<CoTemplCoProbeValues>("probeValues", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], templ("c")->m_coTempls["probeValues"].get());
}

TEST_F(InheritedTemplates, ChildTemplatesInheritTheSameNamedChildrenOfTheirParents)
{
    // d's wheel is found by name, and its parent is the wheel of d's template a.
    GoTempl* wheel = templ("d")->findChild("wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->fullName(), "/d.wheel");
    std::vector<GoTempl*> parents;
    wheel->collectParents(parents);
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0], templ("a")->findChild("wheel"));
}

TEST_F(InheritedTemplates, ParentThroughAMissingFolderRaises)
{
    // A parent named through a folder that doesn't exist makes collectParents throw.
    templ("a")->m_templs.push_back("/nosuch/x");
    std::vector<GoTempl*> parents;
    EXPECT_THROW(templ("a")->collectParents(parents), TemplNotFoundException);
}
