#include "Probes.h"
#include "TemplTestTree.h"

#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/TemplGaps.h"
#include "fs/XmlScan.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <memory>

// Objects made from the fixture's templates in an environment over "/objects/".
class GoTemplTest : public ::testing::Test {
protected:
    GoTemplTest()
    {
        root->open("/objects/");
        env = new Env(root);
    }

    GameObject* go(const std::string& path) { return env->findGo(path); }
    static CoProbeValues* values(GameObject* o) { return o ? o->getComponentOrWarn<CoProbeValues>("probeValues") : nullptr; }

    TemplTestTree tree;
    StrongPtr<TemplDir> root{new TemplDir};
    StrongPtr<Env> env;
};

TEST_F(GoTemplTest, ParentsApplyInOrderAndTheTemplatesOwnValuesWin)
{
    GameObject* ship = go("/levels/one/ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->m_templ->fullName(), "/levels/one/ship");
    EXPECT_EQ(ship->m_state, GameObject::Initialised);
    // thing < fast < red < ship: the later reference beats the earlier, the template beats both.
    EXPECT_EQ(values(ship)->m_text, "red");
    EXPECT_FLOAT_EQ(values(ship)->m_speed, 7);
    EXPECT_EQ(values(ship)->m_count, 9);
    EXPECT_FLOAT_EQ(values(go("/levels/one/boat"))->m_speed, 3);
    EXPECT_EQ(ship->getPlacement()->m_transform.m[6], 1);
    EXPECT_EQ(ship->getPlacement()->m_transform.m[7], 2);

    GoTempl* t = ship->templ();
    CoTempl* own = t->m_coTempls["probeValues"].get();
    EXPECT_TRUE(own->isSet("count"));
    EXPECT_FALSE(own->isSet("speed"));
    EXPECT_TRUE(own->isSetInherited("speed"));
    EXPECT_FALSE(own->isSetInherited("flag"));
    EXPECT_TRUE(t->hasCoTempl("placement"));
    EXPECT_FALSE(t->hasCoTempl("probeLate"));
    std::vector<GoTempl*> parents;
    t->collectParents(parents);
    std::vector<std::string> names;
    for (GoTempl* p : parents)
        names.push_back(p->fullName());
    EXPECT_EQ(names, (std::vector<std::string>{"/templs/base/red", "/templs/base/thing", "/templs/base/fast",
                                               "/templs/base/thing"}));
}

TEST_F(GoTemplTest, ChildrenOfParentsAndTemplateMergeIntoOneObject)
{
    GameObject* car = go("/levels/one/car");
    ASSERT_NE(car, nullptr);
    // wheel and hidden from the vehicle, its unnamed child, and no second wheel.
    ASSERT_EQ(car->m_children.size(), 3u);
    GameObject* wheel = car->findChild("wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(values(wheel)->m_count, 4);
    EXPECT_EQ(values(wheel)->m_text, "carWheel");
    EXPECT_EQ(wheel->m_templ.get(), car->templ()->findChild("wheel"));
    EXPECT_EQ(wheel->m_parent, car);
    // The car's own "hidden" is not an instance; the vehicle's still makes one, inactive.
    GameObject* hidden = car->findChild("hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->m_active);
    EXPECT_TRUE(hidden->hasComponent("probeLate"));
    EXPECT_EQ(std::count_if(car->m_children.begin(), car->m_children.end(),
                            [&](const StrongPtr<GameObject>& c) { return c != wheel && c != hidden; }),
              1);
    // A relative parent path ("../../templs/base/fast") resolves from the template's folder.
    EXPECT_FLOAT_EQ(values(car)->m_speed, 5);
    EXPECT_EQ(wheel->m_state, GameObject::Initialised);
}

TEST_F(GoTemplTest, TheNamedTemplatesActiveFlagDecides)
{
    EXPECT_FALSE(go("/templs/base/sleeper")->m_active);
    EXPECT_TRUE(go("/levels/one/awake")->m_active);
    EXPECT_FALSE(go("/levels/one/dozing")->m_active);
}

TEST_F(GoTemplTest, AnExistingObjectOfTheNameStaysFiled)
{
    GameObject* first = go("/templs/ui/gameHud");
    ASSERT_NE(first, nullptr);
    EnvDir* ui = env->getEnvDir("/templs/ui");
    StrongPtr<GameObject> second = ui->templDir()->templs()["gameHud"]->instantiate(ui, false);
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first);
    EXPECT_EQ(ui->m_gosByName["gameHud"].get(), first);
    EXPECT_EQ(second->m_state, GameObject::Created);
    EXPECT_NE(second->findChild("hud"), nullptr);
}

TEST_F(GoTemplTest, MissingParentsAreReportedUnderTheTemplatesLineAndSkipped)
{
    ErrorCapture errors;
    GameObject* orphan = go("/templs/cycle/orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->hasComponent("probeLate"));
    EXPECT_EQ(values(orphan)->m_count, 1);
    ASSERT_TRUE(errors.contains("Parent templ /templs/nosuch/x not found"));
    ASSERT_TRUE(errors.contains("Parent templ nothere not found"));
    // The message names the template and the file that ask for it, for the log's sake.
    EXPECT_EQ(errors.texts()[0], "Loading GoTempl /templs/cycle/orphan : (/objects/templs/cycle/cycle.xml:8)\n"
                                 "Parent templ /templs/nosuch/x not found, named by /templs/cycle/orphan in " +
                                     tree.objects("templs/cycle/cycle.xml") + " line 8");
    // An inherited-value query passes over the reference through the missing folder.
    EXPECT_TRUE(orphan->templ()->hasCoTempl("probeValues"));
    EXPECT_FALSE(orphan->templ()->m_coTempls["probeLate"]->isSetInherited("x"));
    EXPECT_THROW(
        {
            std::vector<GoTempl*> parents;
            orphan->templ()->collectParents(parents);
        },
        TemplNotFoundException);
    EXPECT_TRUE(envDirContextStack.empty());
    EXPECT_TRUE(goContextStack.empty());
    EXPECT_EQ(errorContextText(), "");
}

// One damaged file, one report: its templates are missing, and what is made from them lacks
// what they gave, which follows from that report and is only logged; a template missing from a
// whole folder is still reported. Made over a tree of its own, the damage being there first.
TEST(GoTemplDamage, WhatFollowsFromADamagedFileIsLoggedNotReported)
{
    TemplTestTree tree;
    tree.put("proj/bin/data/objects/templs/kit/kit.xml", "<gos><go name=\"part\"><probeLate/></go></og></gos>");
    tree.put("proj/bin/data/objects/levels/kit/kit.xml",
             "<gos><go name=\"box\" templs=\"/templs/kit/part\"><go name=\"lid\" templs=\"/templs/kit/part\"/></go>"
             "<go name=\"crate\" templs=\"/templs/base/nosuch\"/><go name=\"plain\"/></gos>");
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    LogRecorder log("zibError");
    ErrorCapture errors;
    GameObject* box = env->findGo("/levels/kit/box");
    GameObject* crate = env->findGo("/levels/kit/crate");
    GameObject* plain = env->findGo("/levels/kit/plain");
    ASSERT_TRUE(box && crate && plain);
    EXPECT_TRUE(box->m_builtIncomplete);
    EXPECT_TRUE(box->findChild("lid")->m_builtIncomplete);
    EXPECT_TRUE(crate->m_builtIncomplete);
    EXPECT_FALSE(plain->m_builtIncomplete);
    EXPECT_EQ(box->findChild("lid")->getComponentOrWarn<CoProbeLate>("probeLate"), nullptr);
    EXPECT_EQ(crate->getComponentOrWarn<CoProbeLate>("probeLate"), nullptr);
    EXPECT_EQ(plain->getComponentOrWarn<CoProbeLate>("probeLate"), nullptr);

    // The file once; the template missing from a whole folder; the plain object's lookup.
    const std::string kit = tree.objects("levels/kit/kit.xml");
    ASSERT_EQ(errors.count(), 3u) << ::testing::PrintToString(errors.messages());
    EXPECT_EQ(errors.messages()[0].rfind("The template file " + tree.objects("templs/kit/kit.xml") + " is damaged", 0), 0u);
    EXPECT_EQ(errors.messages()[1], "Parent templ /templs/base/nosuch not found, named by /levels/kit/crate in " + kit + " line 1");
    EXPECT_EQ(errors.messages()[2], "Requested missing component probeLate");
    // The rest is in the log.
    EXPECT_TRUE(log.contains("zibError: Parent templ /templs/kit/part not found, named by /levels/kit/box in " + kit + " line 1"));
    EXPECT_TRUE(log.contains("zibError: Parent templ /templs/kit/part not found, named by /levels/kit/box.lid in " + kit +
                             " line 1"));
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "zibError: Requested missing component probeLate"), 3);
}

// A template that a file other than a template file lacks (as art an SWF file does not export)
// is left to that file's teller, which tells the player (the game's teller, and how often it
// tells, are the vector-animation area's): every reference to it and every lookup by path only
// logs the developer's message, and a gatherer learns the objects built without it. Templates
// elsewhere are still reported.
TEST(GoTemplDamage, TemplatesAFileLacksAreLeftToThatFilesTeller)
{
    TemplTestTree tree;
    tree.put("proj/bin/data/objects/levels/art/art.xml",
             "<gos><go name=\"tree\" templs=\"/made/art/tree\"/><go name=\"rock\" templs=\"/templs/art/rock\"/>"
             "<go name=\"pine\" templs=\"/made/art/pine\"/></gos>");
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    setTemplGapTeller([](const std::string& path) -> std::optional<TemplGap> {
        if (path.rfind("/made/", 0) != 0)
            return std::nullopt;
        return TemplGap{"made.bin", "made.bin lacks art/tree, art/pine and art/bush"};
    });
    LogRecorder log("zibError");
    ErrorCapture errors;
    TemplGaps gaps;
    GameObject* treeGo = env->findGo("/levels/art/tree");
    GameObject* rockGo = env->findGo("/levels/art/rock");
    ASSERT_NE(treeGo, nullptr);
    ASSERT_NE(rockGo, nullptr);
    ASSERT_NE(env->findGo("/levels/art/pine"), nullptr);
    reportMissingTempl("/made/art/bush", "Bush /made/art/bush not found");
    reportMissingTempl("/templs/art/bush", "Bush /templs/art/bush not found");
    setTemplGapTeller(nullptr);
    const std::string art = tree.objects("levels/art/art.xml");
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{
                                     "Parent templ /templs/art/rock not found, named by /levels/art/rock in " + art + " line 1",
                                     "Bush /templs/art/bush not found"}));
    EXPECT_TRUE(log.contains("zibError: Parent templ /made/art/tree not found, named by /levels/art/tree in " + art + " line 1"));
    EXPECT_TRUE(log.contains("zibError: Parent templ /made/art/pine not found, named by /levels/art/pine in " + art + " line 1"));
    EXPECT_TRUE(log.contains("zibError: Bush /made/art/bush not found"));
    ASSERT_NE(gaps.gapOf(treeGo), nullptr);
    EXPECT_EQ(gaps.gapOf(treeGo)->file, "made.bin");
    EXPECT_EQ(gaps.gapOf(rockGo), nullptr);
}

// A property text that is not a value of its type is reported once per file, with the template,
// property and text; the template keeps the value it inherits.
TEST(GoTemplDamage, ValuesThatAreNotNumbersAreToldOncePerFileAndInheritedValuesStand)
{
    TemplTestTree tree;
    tree.put("proj/bin/data/objects/levels/odd/odd.xml",
             "<gos><go name=\"fastOdd\" templs=\"/templs/base/fast\"><probeValues>\n<speed>quick</speed>"
             "<count>12</count></probeValues><go name=\"wheel\"><probeValues>\n<count>1e999</count></probeValues></go>"
             "</go></gos>");
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        StrongPtr<TemplDir> root(new TemplDir);
        root->open("/objects/");
        StrongPtr<Env> env(new Env(root));
        ErrorCapture errors;
        GameObject* odd = env->findGo("/levels/odd/fastOdd");
        ASSERT_NE(odd, nullptr);
        auto* values = odd->getComponentOrWarn<CoProbeValues>("probeValues");
        EXPECT_FLOAT_EQ(values->m_speed, 5);
        EXPECT_EQ(values->m_count, 12);
        EXPECT_EQ(odd->findChild("wheel")->getComponentOrWarn<CoProbeValues>("probeValues")->m_count, 7);
        if (load == 1) {
            EXPECT_EQ(errors.count(), 0u) << "told once per file";
            continue;
        }
        ASSERT_EQ(errors.count(), 1u);
        // The file, the lines, the numbers and what the game does with them; the templates and
        // properties are the log's, in the report's context.
        EXPECT_EQ(errors.messages()[0],
                  "The template file " + tree.objects("levels/odd/odd.xml") +
                      " holds numbers the game cannot use:\n"
                      "line 2: the speed, \"quick\", is not a number.\n"
                      "line 3: the count, \"1e999\", is not a number.\n"
                      "A level built with them cannot be played (you stay on the level select); anywhere else each of "
                      "them is left to its default.");
        EXPECT_EQ(errors.texts()[0], "template fastOdd, probeValues.speed: \"quick\" is not a number\n"
                                     "template fastOdd.wheel, probeValues.count: \"1e999\" is not a number\n" +
                                         errors.messages()[0]);
    }
}

// A file nested as deep as a file may be is read and made whole, and its objects go again: the
// reader, the creation and the teardown stay within the stack (the sanitizer build checks it).
TEST(GoTemplNesting, TemplatesNestedToTheBoundAreMadeWhole)
{
    // "gos", a chain of templates each holding the next, and in the last a probe with its count:
    // the count's element lies at the bound.
    const int chain = fs::kMaxXmlDepth - 3;
    std::string xml = "<gos>";
    for (int i = 0; i < chain; ++i)
        xml += "<go name=\"n\">";
    xml += "<probeValues><count>5</count></probeValues>";
    for (int i = 0; i < chain; ++i)
        xml += "</go>";
    xml += "</gos>";
    TemplTestTree tree;
    tree.put("proj/bin/data/objects/levels/deep/deep.xml", xml);
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    ErrorCapture errors;
    GameObject* go = env->findGo("/levels/deep/n");
    for (int i = 1; go && i < chain; ++i)
        go = go->findChild("n");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->getComponentOrWarn<CoProbeValues>("probeValues")->m_count, 5);
    EXPECT_EQ(errors.count(), 0u);
    env->killAll();
}

TEST_F(GoTemplTest, InheritanceCyclesAreReportedOnceAndBroken)
{
    ErrorCapture errors;
    GameObject* ping = go("/templs/cycle/ping");
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(values(ping)->m_count, 1);
    EXPECT_FLOAT_EQ(values(ping)->m_speed, 2);
    GameObject* selfish = go("/templs/cycle/selfish");
    ASSERT_NE(selfish, nullptr);
    EXPECT_TRUE(selfish->hasComponent("probeLate"));
    // A child that inherits from its enclosing template would nest for ever.
    GameObject* nest = go("/templs/cycle/nest");
    ASSERT_NE(nest, nullptr);
    ASSERT_NE(nest->findChild("inner"), nullptr);

    // Queries walk the same cycles without going round.
    std::vector<GoTempl*> parents;
    ping->templ()->collectParents(parents);
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_FALSE(selfish->templ()->m_coTempls["probeLate"]->isSetInherited("x"));
    StrongPtr<GameObject> again = env->findTempl("/templs/cycle/selfish")->instantiate(env->getEnvDir("/templs/cycle"), true);

    EXPECT_EQ(errors.messages(), (std::vector<std::string>{"Templ /templs/cycle/ping inherits from itself",
                                                           "Templ /templs/cycle/selfish inherits from itself",
                                                           "Templ /templs/cycle/nest.inner inherits from itself"}));
}

TEST_F(GoTemplTest, InstantiateChildNeedsAParent)
{
    ErrorCapture errors;
    GoTempl* hud = env->findTempl("/templs/ui/gameHud.hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->instantiateChild(nullptr, true));
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"GoTempl cannot create with Null parentGo"});

    GameObject* parent = go("/levels/one/ship");
    StrongPtr<GameObject> child = hud->instantiateChild(parent, true);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->m_parent, parent);
    EXPECT_EQ(parent->findChild("hud"), child.get());
    EXPECT_EQ(child->m_envDir, parent->m_envDir);
    EXPECT_EQ(child->m_state, GameObject::Initialised);
}

TEST_F(GoTemplTest, DerivedTemplatesAreSavedAndReadBack)
{
    // The folder's file was not read yet: the new template must go into it, not replace it.
    TemplDir* ships = root->getSubdir("save/ships");
    ASSERT_FALSE(ships->m_loaded);
    StrongPtr<GoTempl> derived = env->findTempl("/templs/base/fast")->createDerived(ships, nullptr);
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->m_templs, std::vector<std::string>{"/templs/base/fast"});
    derived->rename("fresh");
    EXPECT_EQ(ships->templs()["fresh"], derived);
    EXPECT_TRUE(std::find(ships->m_unnamed.begin(), ships->m_unnamed.end(), derived) == ships->m_unnamed.end());
    auto* values = static_cast<CoTemplProps*>(derived->getOrCreateCoTempl("probeValues"));
    values->setValue<int>("count", 42);
    values->m_inDocument = true;
    // Made by code and never marked for the document: not written.
    static_cast<CoTemplProps*>(derived->getOrCreateCoTempl("probeLate"))->m_inDocument = false;
    StrongPtr<GoTempl> child = env->findTempl("/templs/base/thing")->createDerived(ships, derived.get());
    child->rename("part");
    derived->save();
    EXPECT_FALSE(tree.exists("proj/bin/data/objects/save/ships/objects.xml"));

    // A folder without documents gets "objects.xml".
    TemplDir* fresh = root->getOrCreateDir("save/brandNew");
    StrongPtr<GoTempl> lone = env->findTempl("/templs/base/red")->createDerived(fresh, nullptr);
    lone->rename("lone");
    lone->save();
    ASSERT_TRUE(tree.exists("proj/bin/data/objects/save/brandNew/objects.xml"));

    StrongPtr<TemplDir> reread(new TemplDir);
    reread->open("/objects/");
    auto& saved = reread->getSubdir("save/ships")->templs();
    ASSERT_EQ(saved.count("old"), 1u);
    ASSERT_EQ(saved.count("fresh"), 1u);
    GoTempl* back = saved["fresh"].get();
    EXPECT_EQ(back->m_templs, std::vector<std::string>{"/templs/base/fast"});
    EXPECT_EQ(back->m_coTempls.count("probeLate"), 0u);
    ASSERT_EQ(back->m_children.size(), 1u);
    EXPECT_EQ(back->m_children[0]->m_templs, std::vector<std::string>{"/templs/base/thing"});
    EXPECT_EQ(reread->getSubdir("save/brandNew")->templs().count("lone"), 1u);

    StrongPtr<Env> next(new Env(reread));
    GameObject* o = next->findGo("/save/ships/fresh");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(GoTemplTest::values(o)->m_count, 42);
    EXPECT_FLOAT_EQ(GoTemplTest::values(o)->m_speed, 5);
    ASSERT_NE(o->findChild("part"), nullptr);
    EXPECT_EQ(GoTemplTest::values(o->findChild("part"))->m_text, "thing");
    EXPECT_EQ(GoTemplTest::values(next->findGo("/save/brandNew/lone"))->m_text, "red");
}

// A frozen file (the player's ship while the player holds pieces of it) is written as it was
// frozen by every save while a hold lasts, whichever of its templates is saved: a value changed, a
// template removed and one added since reach none of them, while in memory the templates are as
// changed. A hold begun while another lasts keeps the file as the first froze it, and the freeze
// lasts while either does: once none lasts (one ended, the other's holder gone), the next save
// writes the templates as they then are.
TEST_F(GoTemplTest, AFrozenFileIsSavedAsItWasFrozenWhileAHoldLasts)
{
    const std::string file = "proj/bin/data/objects/save/ships/ships.xml";
    TemplDir* ships = root->getSubdir("save/ships");
    StrongPtr<GoTempl> old = ships->templs()["old"];
    ASSERT_TRUE(old);
    auto countOf = [](GoTempl* t) { return static_cast<CoTemplProps*>(t->getOrCreateCoTempl("probeValues")); };
    // A value, a child to lose and a template beside "old", written as the game writes them.
    countOf(old.get())->setValue<int>("count", 1);
    countOf(old.get())->m_inDocument = true;
    StrongPtr<GoTempl> welded = env->findTempl("/templs/base/thing")->createDerived(ships, old.get());
    welded->rename("welded");
    StrongPtr<GoTempl> beside = env->findTempl("/templs/base/red")->createDerived(ships, nullptr);
    beside->rename("beside");
    // Changed since the last save, not yet written: the freeze takes the templates as they are.
    countOf(old.get())->setValue<int>("count", 2);
    ASSERT_TRUE(old->save());
    countOf(old.get())->setValue<int>("count", 3);

    bool firstHolds = true;
    auto secondHolder = std::make_shared<int>(0);
    old->freezeFile([&firstHolds] { return firstHolds; });
    ASSERT_TRUE(old->save());
    const std::string frozen = tree.get(file);
    EXPECT_NE(frozen.find("<count>3</count>"), std::string::npos) << frozen;

    // Changed in every way, and saved through each template of the file, the second hold begun
    // meanwhile: the file stays as frozen.
    countOf(old.get())->setValue<int>("count", 4);
    welded->remove();
    StrongPtr<GoTempl> held = env->findTempl("/templs/base/fast")->createDerived(ships, old.get());
    held->rename("held");
    // Its holder asked through a weak reference: gone, it holds nothing.
    old->freezeFile([holder = std::weak_ptr<int>(secondHolder)] { return !holder.expired(); });
    for (GoTempl* saving : {old.get(), beside.get(), held.get()}) {
        ASSERT_TRUE(saving->save()) << saving->fullName();
        EXPECT_EQ(tree.get(file), frozen) << saving->fullName();
    }
    EXPECT_EQ(welded->m_element, nullptr);
    EXPECT_EQ(held->m_element->Parent(), old->m_element);

    // The first hold ends: the second still holds the file as the first froze it.
    firstHolds = false;
    ASSERT_TRUE(old->save());
    EXPECT_EQ(tree.get(file), frozen);
    // The second's holder goes: the templates as they are now.
    secondHolder.reset();
    ASSERT_TRUE(beside->save());
    StrongPtr<TemplDir> reread(new TemplDir);
    reread->open("/objects/");
    TemplDir* back = reread->getSubdir("save/ships");
    ASSERT_EQ(back->templs().count("old"), 1u);
    GoTempl* oldBack = back->templs()["old"].get();
    EXPECT_EQ(oldBack->findChild("welded"), nullptr);
    EXPECT_NE(oldBack->findChild("held"), nullptr);
    EXPECT_EQ(back->templs().count("beside"), 1u);
    EXPECT_NE(tree.get(file).find("<count>4</count>"), std::string::npos) << tree.get(file);

    // A new hold freezes the file as it is now, not as the old ones froze it.
    bool thirdHolds = true;
    old->freezeFile([&thirdHolds] { return thirdHolds; });
    countOf(old.get())->setValue<int>("count", 5);
    ASSERT_TRUE(old->save());
    EXPECT_NE(tree.get(file).find("<count>4</count>"), std::string::npos) << tree.get(file);
    thirdHolds = false;
}

TEST_F(GoTemplTest, RemovedTemplatesLeaveTheirDirectoryAndFile)
{
    TemplDir* ships = root->getSubdir("save/ships");
    StrongPtr<GoTempl> old = ships->templs()["old"];
    GameObject* made = go("/save/ships/old");
    ASSERT_NE(made, nullptr);
    old->remove();
    EXPECT_EQ(old->m_element, nullptr);
    EXPECT_EQ(ships->templs().count("old"), 0u);
    EXPECT_EQ(made->templ(), old.get());
    // Still usable by the objects that hold it.
    EXPECT_EQ(old->fullName(), "/save/ships/old");
    EXPECT_TRUE(old->isInstance());
    old->save();

    StrongPtr<TemplDir> reread(new TemplDir);
    reread->open("/objects/");
    EXPECT_TRUE(reread->getSubdir("save/ships")->templs().empty());

    // Removing an enclosing template also forgets the elements of its children.
    GoTempl* car = env->findTempl("/levels/one/car");
    StrongPtr<GoTempl> wheel = car->findChild("wheel");
    StrongPtr<GoTempl> carHeld = car;
    car->remove();
    EXPECT_EQ(wheel->m_element, nullptr);
    EXPECT_TRUE(wheel->isActive());
}
