/*
 * Checks the life cycle of a GameObject. init runs the components' start phases, then the
 * children, then the postStart phases. kill runs the hooks, fires m_killed, then kills the
 * children, and the object is freed when its last strong pointer goes. Other tests cover placing
 * children under a parent's transform, the active flag and its event, tree lookups by name and by
 * component, and finding a child's template through its parent's template. probeLog records the
 * probe components' calls, and SetUp clears it so each test sees only its own calls.
 */
#include "Probes.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"

#include <gtest/gtest.h>

class GameObjectTest : public ::testing::Test {
protected:
    void SetUp() override { probeLog().clear(); }
    StrongPtr<Env> env = makeTestEnv();
};

TEST_F(GameObjectTest, InitRunsPhasesThenChildrenThenPostStart)
{
    StrongPtr<GameObject> parent = makeGo(env.get(), {"probeLate", "probeEarly", "probeNeeds"});
    StrongPtr<GameObject> child = makeGo(env.get(), {"probeEarly"}, parent.get());
    parent->init();
    // The numbers are phases. The parent runs phase 0, then 2, then 3 across its components, with
    // probeEarly taking 0 and 3. The child then runs its phases, and postStart runs the child's
    // phases before the parent's.
    const std::vector<std::string> expected = {
        "probeEarly.start(0)",     "probeLate.start(2)",     "probeNeeds.start(2)",     "probeEarly.start(3)",
        "probeEarly.start(0)",     "probeEarly.start(3)",    "probeEarly.postStart(0)", "probeEarly.postStart(3)",
        "probeEarly.postStart(0)", "probeLate.postStart(2)", "probeNeeds.postStart(2)", "probeEarly.postStart(3)",
    };
    EXPECT_EQ(probeLog(), expected);
    EXPECT_EQ(parent->m_state, GameObject::Initialised);
    EXPECT_EQ(child->m_state, GameObject::Initialised);
    // The environment lists the objects in the order of their init calls.
    ASSERT_EQ(env->m_gos.size(), 2u);
    EXPECT_EQ(env->m_gos[0], parent);
    EXPECT_EQ(env->m_gos[1], child);

    probeLog().clear();
    // A second init of a live object does nothing. kill logs each component's onKill and then the
    // child's. An init after kill does nothing.
    parent->init();
    parent->kill();
    parent->init();
    EXPECT_EQ(probeLog(), (std::vector<std::string>{"probeEarly.onKill", "probeLate.onKill", "probeNeeds.onKill", "probeEarly.onKill"}));
}

TEST_F(GameObjectTest, ChildrenArePlacedAtTheParentsTransformTimesTheirOffset)
{
    StrongPtr<GameObject> parent = makeGo(env.get(), {"placement"});
    StrongPtr<GameObject> child = makeGo(env.get(), {"placement"}, parent.get());
    // A child with no placement is passed over.
    StrongPtr<GameObject> bare = makeGo(env.get(), {}, parent.get());
    auto* pp = static_cast<CoPlacement*>(parent->m_components["placement"].get());
    auto* cp = static_cast<CoPlacement*>(child->m_components["placement"].get());
    pp->m_transform = makeTranslation({100, 0});
    pp->m_spaceName = "ui";
    cp->m_childOffset = makeTranslation({10, 5});
    cp->m_transform = makeTranslation({999, 999});
    int moves = 0;
    StrongPtr<GameObject> watcher = makeGo(env.get());
    cp->m_transformChanged.connect(watcher.get(), [&](const Mat3&) {
        ++moves;
        return false;
    });

    parent->init();
    // The parent's transform times the child's offset gives (100+10, 0+5) = (110, 5). This
    // replaces the child's own (999, 999), and the child takes the parent's space name.
    EXPECT_EQ(cp->m_transform, makeTranslation({110, 5}));
    EXPECT_EQ(cp->m_spaceName, "ui");
    // The overwrite fires m_transformChanged once.
    EXPECT_EQ(moves, 1);

    // Without a parent placement children keep their transforms.
    StrongPtr<GameObject> loose = makeGo(env.get());
    StrongPtr<GameObject> kept = makeGo(env.get(), {"placement"}, loose.get());
    auto* kp = static_cast<CoPlacement*>(kept->m_components["placement"].get());
    kp->m_transform = makeTranslation({7, 7});
    loose->init();
    EXPECT_EQ(kp->m_transform, makeTranslation({7, 7}));
    // The child keeps its own transform and its default space name.
    EXPECT_EQ(kp->m_spaceName, "default");
}

TEST_F(GameObjectTest, KillRunsHooksThenTheEventThenTheChildren)
{
    StrongPtr<GameObject> parent = makeGo(env.get(), {"probeLate", "probeEarly"});
    StrongPtr<GameObject> child = makeGo(env.get(), {"probeNeeds"}, parent.get());
    StrongPtr<GameObject> keeper = makeGo(env.get(), {"probeValues"}, parent.get());
    // Keeps this child alive through the parent's kill.
    keeper->m_killWithParent = false;
    StrongPtr<GameObject> watcher = makeGo(env.get());
    parent->init();
    probeLog().clear();
    parent->m_killed.connect(watcher.get(), [&] {
        // The object already counts as destroyed when m_killed fires.
        EXPECT_TRUE(parent->isDestroyed());
        probeLog().push_back("killed event");
        return false;
    });

    parent->kill();
    // Component hooks run first, then the event, then the children that die with the parent.
    EXPECT_EQ(probeLog(), (std::vector<std::string>{"probeEarly.onKill", "probeLate.onKill", "killed event", "probeNeeds.onKill"}));
    EXPECT_TRUE(child->isDestroyed());
    EXPECT_EQ(keeper->m_state, GameObject::Initialised);
    // Kill removes nothing.
    EXPECT_EQ(parent->m_children.size(), 2u);
    EXPECT_EQ(parent->m_components.size(), 2u);

    probeLog().clear();
    // A second kill runs nothing.
    parent->kill();
    EXPECT_TRUE(probeLog().empty());
}

TEST_F(GameObjectTest, ObjectKilledBeforeInitNeverStartsButRunsItsKillHooks)
{
    StrongPtr<GameObject> go = makeGo(env.get(), {"probeLate"});
    go->kill();
    // The later init does nothing, so no start is logged and the object is never added to the
    // environment.
    go->init();
    EXPECT_EQ(probeLog(), std::vector<std::string>{"probeLate.onKill"});
    EXPECT_TRUE(env->m_gos.empty());
}

TEST_F(GameObjectTest, ObjectKilledByItsOwnStartStaysKilledAndStartsNoChildren)
{
    StrongPtr<GameObject> go = makeGo(env.get(), {"probeLate"});
    StrongPtr<GameObject> child = makeGo(env.get(), {"probeEarly"}, go.get());
    GameObject* raw = go.get();
    // The start hook kills its own object partway through init. init then stops: no other start
    // and no postStart runs, and the child is killed without starting.
    static_cast<LoggingProbe*>(go->m_components["probeLate"].get())->m_onStart = [raw] { raw->kill(); };
    go->init();
    EXPECT_EQ(go->m_state, GameObject::Killed);
    EXPECT_TRUE(child->isDestroyed());
    EXPECT_EQ(probeLog(), (std::vector<std::string>{"probeLate.start(2)", "probeLate.onKill", "probeEarly.onKill"}));
}

TEST_F(GameObjectTest, KilledObjectIsFreedWhenItsLastStrongPointerGoes)
{
    StrongPtr<GameObject> go = makeGo(env.get(), {"probeLate"});
    StrongPtr<Component> component = go->m_components["probeLate"];
    go->init();
    go->kill();
    // pruneDead drops the environment's reference, leaving the test's pointer as the only one,
    // while the component still names its owner.
    env->pruneDead();
    EXPECT_EQ(go->refCount(), 1);
    EXPECT_EQ(component->m_owner, go.get());

    // A component replaced under its name leaves the object too.
    StrongPtr<Component> replaced = go->m_components["probeLate"];
    // Adding a component under an existing name clears the old component's m_owner.
    go->addComponent("probeLate", findComponentDef("probeLate")->createComponent());
    EXPECT_EQ(replaced->m_owner, nullptr);
    EXPECT_EQ(go->m_components["probeLate"]->m_owner, go.get());
    component = go->m_components["probeLate"];

    go = nullptr;
    // The component outlived its object and no longer points at it.
    EXPECT_EQ(component->m_owner, nullptr);
    EXPECT_EQ(component->refCount(), 1);
}

TEST_F(GameObjectTest, SetActiveFiresBeforeStoringAChange)
{
    StrongPtr<GameObject> go = makeGo(env.get());
    std::vector<std::pair<bool, bool>> seen;
    go->m_activeChanged.connect(go.get(), [&](bool value) {
        // Records the new value next to the stored flag as it is at fire time.
        seen.emplace_back(value, go->m_active);
        return false;
    });
    go->setActive(false);
    go->setActive(false);
    go->setActive(true);
    // The first false fires while m_active is still true. The repeated false fires nothing, and
    // true fires while the flag is still false.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
    go->m_activeChanged.m_handlers.clear();
}

TEST_F(GameObjectTest, ActiveInTreeNeedsEveryAncestorActive)
{
    StrongPtr<GameObject> root = makeGo(env.get());
    StrongPtr<GameObject> mid = makeGo(env.get(), {}, root.get());
    StrongPtr<GameObject> leaf = makeGo(env.get(), {}, mid.get());
    EXPECT_TRUE(leaf->isActiveInTree());
    // Turning off only the root makes every descendant inactive in the tree.
    root->setActive(false);
    EXPECT_FALSE(leaf->isActiveInTree());
    EXPECT_FALSE(mid->isActiveInTree());
    root->setActive(true);
    EXPECT_TRUE(leaf->isActiveInTree());
}

TEST_F(GameObjectTest, AddChildFiresTheChildAddedEvent)
{
    StrongPtr<GameObject> parent = makeGo(env.get());
    GameObject* added = nullptr;
    StrongPtr<GameObject> watcher = makeGo(env.get());
    parent->m_childAdded.connect(watcher.get(), [&](GameObject* child) {
        added = child;
        return false;
    });
    StrongPtr<GameObject> child = makeGo(env.get(), {}, parent.get());
    EXPECT_EQ(added, child.get());
    EXPECT_EQ(child->m_parent, parent.get());
    // makeGo adds the child without a name, so it cannot be found by name.
    EXPECT_EQ(parent->findChild("child"), nullptr);
}

TEST_F(GameObjectTest, LookupsOverTheTree)
{
    StrongPtr<GameObject> root = makeGo(env.get(), {"probeLate"});
    StrongPtr<GameObject> a = makeGo(env.get(), {}, root.get());
    StrongPtr<GameObject> a1 = makeGo(env.get(), {"probeEarly"}, a.get());
    StrongPtr<GameObject> b = makeGo(env.get(), {"probeEarly"}, root.get());
    StrongPtr<GameObject> b1 = makeGo(env.get(), {"probeEarly"}, b.get());
    // Names are set straight into m_childrenByName, so only a and deep can be found by name.
    root->m_childrenByName["a"] = a;
    a->m_childrenByName["deep"] = a1;

    // The search is depth-first in child order: a's subtree comes before b, so a1 is found first
    // and the collection order is a1, b, b1.
    EXPECT_EQ(root->findDescendantWithComponent("probeEarly"), a1.get());
    std::vector<GameObject*> found;
    root->collectWithComponent("probeEarly", found);
    EXPECT_EQ(found, (std::vector<GameObject*>{a1.get(), b.get(), b1.get()}));
    // The ancestor search starts at the object itself.
    EXPECT_EQ(a1->findAncestorWithComponent("probeEarly"), a1.get());
    EXPECT_EQ(a1->findAncestorWithComponent("probeLate"), root.get());
    EXPECT_EQ(a1->findAncestorWithComponent("placement"), nullptr);
    EXPECT_EQ(root->findDescendant("deep"), a1.get());

    // Killed children are skipped, and findDescendant drops them from m_children on its way.
    a->kill();
    found.clear();
    root->collectWithComponent("probeEarly", found);
    EXPECT_EQ(found, (std::vector<GameObject*>{b.get(), b1.get()}));
    EXPECT_EQ(root->findDescendantWithComponent("probeEarly"), b.get());
    // findChild still finds a by name after it is killed.
    EXPECT_EQ(root->findChild("a"), a.get());
    EXPECT_EQ(root->findDescendant("nothing"), nullptr);
    EXPECT_EQ(root->m_children.size(), 1u);
    // The removal from m_children leaves the name map untouched.
    EXPECT_EQ(root->findChild("a"), a.get());
}

TEST_F(GameObjectTest, NamedChildWithoutTemplateGetsTheParentTemplatesChildOfItsName)
{
    TiXmlElement element("go");
    element.SetAttribute("name", "gameHud");
    StrongPtr<GameObject> parent = makeGo(env.get());
    // The parent's template comes from a go element named gameHud with no children.
    parent->m_templ = new GoTempl(nullptr, &element);
    StrongPtr<GameObject> child = makeGo(env.get(), {}, parent.get());
    parent->m_childrenByName["hud"] = child;
    StrongPtr<GameObject> unnamed = makeGo(env.get(), {}, parent.get());

    // Asking the named child for its template makes a hud template under the parent's template and
    // adds a matching go element to the XML.
    GoTempl* t = child->templ();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, parent->m_templ->findChild("hud"));
    EXPECT_EQ(child->templName(), "hud");
    EXPECT_EQ(t->fullName(), "gameHud.hud");
    ASSERT_NE(element.FirstChildElement("go"), nullptr);
    EXPECT_STREQ(element.FirstChildElement("go")->Attribute("name"), "hud");
    EXPECT_EQ(unnamed->templ(), nullptr);
    // A child with no name gets no template and an empty name.
    EXPECT_EQ(unnamed->templName(), "");
}
