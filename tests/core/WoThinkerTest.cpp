/*
 * Tests the per-pass thinker scheduler of an environment. Thinkers run in ascending order value,
 * with ties kept in registration order, and the tests check how kills, inactive ancestors and
 * registrations made mid-pass change what runs. The fixture's thinker helper builds each object,
 * and pass clears the shared probe log, runs one thinker step of a sixtieth of a second and
 * returns the log. The last test applies the same log to the physics world's pre-solve listeners.
 */
#include "Probes.h"

#include "core/WoThinker.h"
#include "physical/WoPhysical.h"

#include <gtest/gtest.h>

namespace {
// A thinker that logs its think and preSolve calls under its own label.
class Labelled : public Component {
public:
    explicit Labelled(std::string label) : m_label(std::move(label)) {}
    ComponentDef* getDef() const override { return CoProbeLate::MyDef::instance(); }
    void preSolve() override { probeLog().push_back(m_label + ".preSolve"); }
    void think(float dt) override
    {
        probeLog().push_back(m_label);
        // The callback is moved out and cleared before it runs, so it fires only once, and a
        // callback that stores a new one keeps it for the next think.
        if (m_onThink) {
            auto f = std::move(m_onThink);
            m_onThink = nullptr;
            f();
        }
    }
    std::function<void()> m_onThink;
    std::string m_label;
};
} // namespace

class WoThinkerTest : public ::testing::Test {
protected:
    void SetUp() override { probeLog().clear(); }

    // An initialised object with one labelled thinker registered at the order.
    Labelled* thinker(const std::string& label, float order, GameObject* parent = nullptr)
    {
        StrongPtr<GameObject> go = makeGo(env.get(), {}, parent);
        auto* c = static_cast<Labelled*>(go->addComponent("probeLate", StrongPtr<Component>(new Labelled(label))));
        // registerThinker comes after init; each further call adds another entry, as
        // ComponentRegisteredTwiceThinksTwice shows.
        go->init();
        c->registerThinker(order);
        // Kept in gos so the object outlives this helper; erasing it from gos is how a test frees
        // the object.
        gos.push_back(go);
        return c;
    }

    std::vector<std::string> pass()
    {
        probeLog().clear();
        env->m_woThinker->think(1.0f / 60);
        return probeLog();
    }

    StrongPtr<Env> env = makeTestEnv();
    std::vector<StrongPtr<GameObject>> gos;
};

TEST_F(WoThinkerTest, AscendingOrderValuesThenRegistrationOrder)
{
    thinker("two", 2);
    thinker("minusOne", -1);
    thinker("twoAgain", 2);
    thinker("pointOne", 0.1f);
    thinker("hundred", 100);
    thinker("pointOneOne", 0.11f);
    const std::vector<std::string> expected = {"minusOne", "pointOne", "pointOneOne", "two", "twoAgain", "hundred"};
    // Two entries share order 2 and keep their registration order; the second pass checks that the
    // order holds from pass to pass.
    EXPECT_EQ(pass(), expected);
    EXPECT_EQ(pass(), expected);
}

TEST_F(WoThinkerTest, ComponentRegisteredTwiceThinksTwice)
{
    Labelled* c = thinker("twice", 2);
    c->registerThinker(2);
    EXPECT_EQ(pass(), (std::vector<std::string>{"twice", "twice"}));
}

TEST_F(WoThinkerTest, KilledObjectsAreDroppedEvenWhenKilledEarlierInThePass)
{
    Labelled* killer = thinker("killer", 1);
    Labelled* victim = thinker("victim", 2);
    thinker("after", 2);
    // The killer (order 1) runs before group 2, so the victim is killed before its turn, never
    // thinks in this pass and loses its group 2 entry, leaving only "after".
    killer->m_onThink = [victim] { victim->m_owner->kill(); };
    EXPECT_EQ(pass(), (std::vector<std::string>{"killer", "after"}));
    EXPECT_EQ(env->m_woThinker->getGroup(2).m_components.size(), 1u);
    // The environment's object list drops it after the pass.
    EXPECT_EQ(env->m_gos.size(), 2u);
}

TEST_F(WoThinkerTest, ObjectKilledAndFreedAfterItsGroupPassedIsDroppedNextPass)
{
    Labelled* early = thinker("early", 1);
    Labelled* late = thinker("late", 2);
    // Runs after group 1 is done: it kills early and drops the test's last strong reference, so
    // the object is freed while its group 1 entry is only pruned on the next pass.
    late->m_onThink = [&] {
        early->m_owner->kill();
        gos.erase(gos.begin());
    };
    EXPECT_EQ(pass(), (std::vector<std::string>{"early", "late"}));
    // The last pass dropped the object from the environment; the thinker entry outlives it.
    EXPECT_EQ(env->m_gos.size(), 1u);
    EXPECT_EQ(pass(), std::vector<std::string>{"late"});
    EXPECT_EQ(env->m_woThinker->getGroup(1).m_components.size(), 0u);
}

TEST_F(WoThinkerTest, InactiveAncestorSkipsButKeepsTheRegistration)
{
    StrongPtr<GameObject> grandparent = makeGo(env.get());
    StrongPtr<GameObject> parent = makeGo(env.get(), {}, grandparent.get());
    thinker("leaf", 2, parent.get());
    grandparent->setActive(false);
    // The inactive grandparent hides the leaf, but its group 2 entry stays, so reactivating brings
    // it back without registering again.
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(env->m_woThinker->getGroup(2).m_components.size(), 1u);
    grandparent->setActive(true);
    EXPECT_EQ(pass(), std::vector<std::string>{"leaf"});
}

TEST_F(WoThinkerTest, ThinkersRegisteredDuringAPassThinkAtTheirPlace)
{
    Labelled* first = thinker("first", 1);
    thinker("third", 3);
    // Registrations at or after the running group (1 and 2) think in this same pass, and addedSame
    // follows first within group 1; the one at order 0, before the running group, waits for the
    // next pass.
    first->m_onThink = [&] {
        thinker("addedLater", 2);
        thinker("addedEarlier", 0);
        thinker("addedSame", 1);
    };
    EXPECT_EQ(pass(), (std::vector<std::string>{"first", "addedSame", "addedLater", "third"}));
    EXPECT_EQ(pass(), (std::vector<std::string>{"addedEarlier", "first", "addedSame", "addedLater", "third"}));
}

TEST_F(WoThinkerTest, EmptyPassOnlyPrunesTheObjectList)
{
    StrongPtr<GameObject> go = makeGo(env.get());
    go->init();
    go->kill();
    // With no thinkers at all, the pass still drops the killed object from m_gos and leaves no
    // empty group behind.
    EXPECT_TRUE(pass().empty());
    EXPECT_TRUE(env->m_gos.empty());
    EXPECT_TRUE(env->m_woThinker->m_groups.empty());
}

TEST_F(WoThinkerTest, PreSolveListenersRunEachStepUntilTheirObjectIsKilled)
{
    Labelled* first = thinker("first", 1);
    Labelled* second = thinker("second", 1);
    registerPreSolve(*first);
    registerPreSolve(*second);
    WoPhysical* physics = env->woPhysical();
    probeLog().clear();
    physics->update(1.0f / 60);
    EXPECT_EQ(probeLog(), (std::vector<std::string>{"first.preSolve", "second.preSolve"}));

    // An inactive object keeps getting pre-solve calls, but a killed object's listener is removed;
    // with m_active false, update makes no calls at all.
    first->m_owner->setActive(false);
    second->m_owner->kill();
    probeLog().clear();
    physics->update(1.0f / 60);
    EXPECT_EQ(probeLog(), std::vector<std::string>{"first.preSolve"});
    EXPECT_EQ(physics->m_stepListeners.size(), 1u);

    physics->m_active = false;
    probeLog().clear();
    physics->update(1.0f / 60);
    EXPECT_TRUE(probeLog().empty());
}
