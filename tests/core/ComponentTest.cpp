/*
 * Tests how components are registered and looked up. It covers element names derived from class
 * names, the registry of ComponentDefs by element name, making components and templates, start
 * phases, property indexes, schema elements, and which properties name templates. It also checks
 * getComponentOrWarn's reports and their template context, the filling of required siblings before
 * start, and installers that add or connect a companion component.
 */
#include "Probes.h"
#include "support/ErrorCapture.h"

#include "core/CoPlacement.h"
#include "core/ComponentNames.h"
#include "core/GoTempl.h"
#include "core/NameBit.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

// The first two characters are dropped and only the next letter is lowered. So "Component" gives
// "mponent", "Coanimator" gives "animator", and "Co" gives an empty name.
TEST(ElementName, DropsThePrefixAndLowersOnlyTheFirstLetter)
{
    struct Case {
        const char* className;
        const char* elementName;
    };
    const Case cases[] = {
        {"CoAnimator", "animator"},
        {"CoWoPhysicalSettings", "woPhysicalSettings"},
        {"CoUiButton", "uiButton"},
        {"Component", "mponent"},
        {"CoA", "a"},
        {"Coanimator", "animator"},
        {"Co", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elementNameOf(c.className), c.elementName) << c.className;
}

TEST(ComponentRegistry, DefinitionsAreRegisteredUnderTheirElementNamesAtStartUp)
{
    // probeValues is registered under its element name, with Component's definition as parent and
    // the single layer "default", whose bit is 1.
    ComponentDef* values = findComponentDef("probeValues");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values, CoProbeValues::MyDef::instance());
    EXPECT_EQ(values->m_name, "probeValues");
    EXPECT_EQ(values->m_elementName, "probeValues");
    EXPECT_EQ(values->m_parentDef, Component::MyDef::instance());
    EXPECT_EQ(values->m_layerNames, std::vector<std::string>{"default"});
    EXPECT_EQ(values->m_layerMask, 1u);
    EXPECT_EQ(nameBit("default"), 1u);

    // The base definition is found under "mponent" even though its own element name is empty. It
    // has no parent and makes no templates.
    ComponentDef* base = findComponentDef("mponent");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->m_elementName, "");
    EXPECT_EQ(base->m_parentDef, nullptr);
    EXPECT_EQ(base->createTempl(nullptr), nullptr);

    EXPECT_EQ(findComponentDef("placement"), CoPlacement::MyDef::instance());

    // A lookup of an unknown name neither finds nor adds anything.
    size_t before = componentRegistry().size();
    EXPECT_EQ(findComponentDef("noSuchComponent"), nullptr);
    EXPECT_EQ(componentRegistry().size(), before);
}

TEST(ComponentRegistry, MakesComponentsAndTemplatesByElementName)
{
    ComponentDef* def = findComponentDef("probeValues");
    // A new component has one reference and no owner, and count holds its default of 7.
    StrongPtr<Component> made = def->createComponent();
    auto* values = dynamic_cast<CoProbeValues*>(made.get());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(made->refCount(), 1);
    EXPECT_EQ(made->m_owner, nullptr);
    EXPECT_EQ(made->getDef(), def);
    EXPECT_EQ(values->m_count, 7);

    // A template made from null belongs to no document and sets nothing.
    StrongPtr<CoTempl> empty = def->createTempl(nullptr);
    ASSERT_NE(dynamic_cast<CoTemplCoProbeValues*>(empty.get()), nullptr);
    EXPECT_FALSE(empty->m_inDocument);
    EXPECT_FALSE(empty->isSet("count"));
}

TEST(ComponentRegistry, ElementNameTableListsEveryComponentType)
{
    // The table starts with "animator" and ends with "woPhysicalSettings".
    EXPECT_STREQ(componentElementNames.front(), "animator");
    EXPECT_STREQ(componentElementNames.back(), "woPhysicalSettings");
    EXPECT_EQ(elementNames::placement, "placement");
    EXPECT_EQ(elementNames::woPhysicalSettings, "woPhysicalSettings");
    // Each name is the element-name rule applied to "Co" + the name with its first letter raised.
    for (const char* name : componentElementNames) {
        // The first letter is raised and "Co" is put in front, for example "uiButton" becomes
        // "CoUiButton". The cast to unsigned char keeps toupper defined for every char value.
        std::string className = std::string("Co") + char(std::toupper(static_cast<unsigned char>(name[0]))) + (name + 1);
        EXPECT_EQ(elementNameOf(className), name);
    }
    // The classes that exist so far are registered under their names.
    ComponentDef* placement = findComponentDef(elementNames::placement);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->m_name, elementNames::placement);
}

TEST(ComponentDef, FirstDeclaredStartPhaseReplacesTheDefault)
{
    // CoProbeLate declares no phase of its own and keeps the default list, {2}. CoProbeEarly
    // declares 0 and 3, which replace the default, so phase 2 is absent.
    EXPECT_EQ(CoProbeLate::MyDef::instance()->m_startPhases, std::vector<int>{2});
    EXPECT_TRUE(CoProbeLate::MyDef::instance()->m_defaultStartPhases);
    ComponentDef* early = CoProbeEarly::MyDef::instance();
    EXPECT_EQ(early->m_startPhases, (std::vector<int>{0, 3}));
    EXPECT_FALSE(early->m_defaultStartPhases);
    EXPECT_FALSE(early->hasStartPhase(2));
}

TEST(ComponentDef, PropertiesKeepTheirDeclarationIndex)
{
    // Indexes follow declaration order: text is 0, count is 1, and gos is the last.
    ComponentDef* def = CoProbeValues::MyDef::instance();
    ASSERT_NE(def->findProperty("text"), nullptr);
    EXPECT_EQ(def->findProperty("text")->m_index, 0);
    EXPECT_EQ(def->findProperty("count")->m_index, 1);
    EXPECT_EQ(def->findProperty("gos")->m_index, int(def->propertiesInOrder().size()) - 1);
    EXPECT_EQ(def->findProperty("nope"), nullptr);
}

TEST(PropertyDef, SchemaElementsDescribeTheTextForms)
{
    ComponentDef* def = CoProbeValues::MyDef::instance();
    // A simple property is an xs:element of type xs:string. A list property wraps a sequence of
    // "entry" strings that may occur from zero to unbounded times.
    auto simple = def->findProperty("speed")->schemaElement();
    ASSERT_TRUE(simple);
    EXPECT_STREQ(simple->Value(), "xs:element");
    EXPECT_STREQ(simple->Attribute("type"), "xs:string");

    auto list = def->findProperty("names")->schemaElement();
    ASSERT_TRUE(list);
    const TiXmlElement* entry = list->FirstChildElement("xs:complexType")->FirstChildElement("xs:sequence")->FirstChildElement("xs:element");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->Attribute("name"), "entry");
    EXPECT_STREQ(entry->Attribute("type"), "xs:string");
    EXPECT_STREQ(entry->Attribute("minOccurs"), "0");
    EXPECT_STREQ(entry->Attribute("maxOccurs"), "unbounded");
}

// Checks of the game's data find the template references among the properties by this alone:
// object references and plain texts, kept as text too, are not template references.
TEST(PropertyDef, OnlyTemplatePropertiesNameTemplates)
{
    ComponentDef* def = CoProbeValues::MyDef::instance();
    // Of the properties checked, only "templ" names a template; references and texts do not.
    EXPECT_TRUE(def->findProperty("templ")->namesTemplate());
    for (const char* name : {"text", "target", "held", "gos", "names", "count"})
        EXPECT_FALSE(def->findProperty(name)->namesTemplate()) << name;
}

class ComponentLookup : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the error capture ends before the environment
    // goes.
    StrongPtr<Env> env = makeTestEnv();
    ErrorCapture errors;
};

TEST_F(ComponentLookup, MissingSiblingIsReportedWithTheTemplateNameAndGivesNull)
{
    StrongPtr<GameObject> go = makeGo(env.get(), {"probeLate"});
    TiXmlElement element("go");
    element.SetAttribute("name", "hud");
    // The template's name "hud" gives the reports their context line.
    go->m_templ = new GoTempl(nullptr, &element);

    EXPECT_EQ(go->getComponentOrWarn<CoProbeLate>("probeLate"), go->m_components["probeLate"].get());
    EXPECT_EQ(errors.count(), 0u);

    // getPlacement reports the same message as the direct lookup, so there are two identical
    // reports.
    EXPECT_EQ(go->getComponentOrWarn<CoPlacement>("placement"), nullptr);
    EXPECT_EQ(go->getPlacement(), nullptr);
    ASSERT_EQ(errors.count(), 2u);
    EXPECT_EQ(errors.messages()[0], "Requested missing component placement");
    EXPECT_EQ(errors.messages()[1], "Requested missing component placement");
    // The full text holds the template name on its own line, and no context is left behind
    // afterwards.
    EXPECT_NE(errors.texts()[0].find("hud\n"), std::string::npos);
    EXPECT_EQ(errorContextText(), "");
    // Lookups change nothing.
    EXPECT_EQ(go->m_components.size(), 1u);
    EXPECT_FALSE(go->hasPlacement());
}

TEST_F(ComponentLookup, MissingSiblingOfAnObjectWithoutTemplateHasNoContextLine)
{
    // With no template, the report text is just the message.
    StrongPtr<GameObject> go = makeGo(env.get());
    EXPECT_EQ(go->getComponentOrWarn<CoProbeLate>(), nullptr);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.messages()[0], "Requested missing component probeLate");
    EXPECT_EQ(errors.texts()[0], "Requested missing component probeLate");
}

TEST_F(ComponentLookup, RequiredSiblingsAreFilledBeforeStartAndNullWhenMissing)
{
    StrongPtr<GameObject> full = makeGo(env.get(), {"probeNeeds", "probeLate", "placement"});
    StrongPtr<GameObject> bare = makeGo(env.get(), {"probeNeeds"});
    auto* fullNeeds = static_cast<CoProbeNeeds*>(full->m_components["probeNeeds"].get());
    auto* bareNeeds = static_cast<CoProbeNeeds*>(bare->m_components["probeNeeds"].get());
    // A component from another object is planted first, to check that init replaces it with null
    // instead of keeping it.
    bareNeeds->m_late = static_cast<CoProbeLate*>(full->m_components["probeLate"].get());

    full->init();
    bare->init();
    EXPECT_EQ(fullNeeds->m_late, full->m_components["probeLate"].get());
    EXPECT_EQ(fullNeeds->m_placement, full->m_components["placement"].get());
    EXPECT_EQ(bareNeeds->m_late, nullptr);
    EXPECT_EQ(bareNeeds->m_placement, nullptr);
    // Missing required siblings are filled with null and are not reported.
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ComponentLookup, InstallerAddsAMissingCompanionAndConnectsAnExistingOne)
{
    StrongPtr<GameObject> bare = makeGo(env.get(), {"probeSource"});
    Component* source = bare->m_components["probeSource"].get();
    // The installers are run by hand. A missing companion is created, owned by the object and
    // pointed at the source.
    for (const auto& installer : source->getDef()->m_installers)
        installer->install(bare.get(), source);
    auto* made = dynamic_cast<CoProbeCompanion*>(bare->m_components["probeCompanion"].get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_owner, bare.get());
    EXPECT_EQ(made->m_source, source);

    StrongPtr<GameObject> both = makeGo(env.get(), {"probeCompanion", "probeSource"});
    Component* own = both->m_components["probeCompanion"].get();
    Component* source2 = both->m_components["probeSource"].get();
    for (const auto& installer : source2->getDef()->m_installers)
        installer->install(both.get(), source2);
    // An existing companion is kept, not replaced, and connected exactly once.
    EXPECT_EQ(both->m_components["probeCompanion"].get(), own);
    EXPECT_EQ(static_cast<CoProbeCompanion*>(own)->m_source, source2);
    EXPECT_EQ(static_cast<CoProbeCompanion*>(own)->m_connections, 1);
}
