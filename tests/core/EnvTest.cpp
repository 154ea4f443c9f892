/*
 * Checks the Env object itself: its starting state, the graphical worlds it makes by name, and the
 * global table that maps names to bits. It also covers the per-component object lists and teardown
 * through killAll, pruneDead and release. Each test gets a fresh environment from makeTestEnv and
 * builds objects with makeGo. An object is listed in m_gos only once its init runs, and killed
 * objects stay there until pruneDead.
 */
#include "Probes.h"

#include "core/NameBit.h"
#include "core/WoThinker.h"
#include "physical/WoPhysical.h"
#include "render/WoGraphical.h"

#include <gtest/gtest.h>

class EnvTest : public ::testing::Test {
protected:
    StrongPtr<Env> env = makeTestEnv();
};

TEST_F(EnvTest, NewEnvironment)
{
    // A new environment has only the default layer bit set, zero time, no objects and no graphical
    // worlds. Its thinker, physics world and root directory all point back at it.
    EXPECT_EQ(env->m_layerMask, 1u);
    EXPECT_EQ(env->m_time, 0.0f);
    EXPECT_TRUE(env->m_gos.empty());
    EXPECT_TRUE(env->m_woGraphicals.empty());
    EXPECT_EQ(env->m_woThinker->m_env, env.get());
    EXPECT_EQ(env->woPhysical()->m_env, env.get());
    EXPECT_EQ(env->m_rootDir->m_env, env.get());

    // getWoGraphical makes the named world on its first request and returns that same world
    // afterwards.
    WoGraphical* ui = env->getWoGraphical("ui");
    EXPECT_EQ(env->getWoGraphical("ui"), ui);
    EXPECT_EQ(ui->m_env, env.get());
    EXPECT_EQ(ui->m_center, Vec2(960, 540));
    EXPECT_EQ(env->m_woGraphicals.size(), 1u);

    env->m_time = 3;
    env->resetTime();
    EXPECT_EQ(env->m_time, 0.0f);
}

TEST_F(EnvTest, NameBitsAreHandedOutInOrderOfFirstUse)
{
    // The table is shared across tests, so apart from default the test only checks relative
    // values: each new name gets the next bit up.
    EXPECT_EQ(nameBit("default"), 1u);
    uint32_t first = nameBit("envTestLayerA");
    uint32_t second = nameBit("envTestLayerB");
    EXPECT_EQ(second, first << 1);
    EXPECT_EQ(nameBit("envTestLayerA"), first);
    // Past 32 names every new one gets 0.
    for (int i = 0; i < 40; ++i)
        nameBit("envTestLayerMany" + std::to_string(i));
    // The loop uses more names than there are bits, so the table is full whatever earlier tests
    // claimed. Known names keep their bits.
    EXPECT_EQ(nameBit("envTestLayerLast"), 0u);
    EXPECT_EQ(nameBit("default"), 1u);
}

TEST_F(EnvTest, TypeListsHoldOnlyListedTypesAndDropKilledObjects)
{
    StrongPtr<GameObject> first = makeGo(env.get(), {"probeEarly", "probeLate"});
    StrongPtr<GameObject> second = makeGo(env.get(), {"probeEarly"});
    first->init();
    second->init();

    const auto& early = env->gosWithComponent("probeEarly");
    // Objects appear in the order their init ran.
    ASSERT_EQ(early.size(), 2u);
    EXPECT_EQ(early[0], first);
    EXPECT_EQ(env->findGoWithComponent("probeEarly"), first.get());
    // "probeLate" does not ask for a list.
    EXPECT_TRUE(env->gosWithComponent("probeLate").empty());
    EXPECT_EQ(env->findGoWithComponent("probeLate"), nullptr);

    // Asking about an unknown type gives empty results and registers nothing new.
    size_t registered = componentRegistry().size();
    EXPECT_TRUE(env->gosWithComponent("noSuchType").empty());
    EXPECT_EQ(env->findGoWithComponent("noSuchType"), nullptr);
    EXPECT_EQ(componentRegistry().size(), registered);

    first->kill();
    // A killed object leaves the list at once, so the next live object is found.
    EXPECT_EQ(env->findGoWithComponent("probeEarly"), second.get());
    second->kill();
    EXPECT_EQ(env->findGoWithComponent("probeEarly"), nullptr);
    EXPECT_TRUE(env->gosWithComponent("probeEarly").empty());
}

TEST_F(EnvTest, KillAllKillsEveryLiveObjectThenTearsDownThePhysicsWorld)
{
    probeLog().clear();
    StrongPtr<GameObject> parent = makeGo(env.get(), {"probeLate"});
    StrongPtr<GameObject> child = makeGo(env.get(), {"probeEarly"}, parent.get());
    StrongPtr<GameObject> other = makeGo(env.get(), {"probeNeeds"});
    StrongPtr<GameObject> dead = makeGo(env.get());
    parent->init();
    other->init();
    dead->init();
    dead->kill();
    // A kill hook that makes and starts a new object: the walk reaches it too.
    StrongPtr<GameObject> spawned;
    StrongPtr<GameObject> watcher = makeGo(env.get());
    // Returning false lets later handlers of the event run too.
    other->m_killed.connect(watcher.get(), [&] {
        spawned = makeGo(env.get(), {"probeValues"});
        spawned->init();
        return false;
    });
    probeLog().clear();

    // The walk kills parent before child, and an object created and started by a kill hook during
    // the walk is killed as well.
    env->killAll();
    EXPECT_TRUE(parent->isDestroyed());
    EXPECT_TRUE(child->isDestroyed());
    EXPECT_TRUE(other->isDestroyed());
    ASSERT_TRUE(spawned);
    EXPECT_TRUE(spawned->isDestroyed());
    EXPECT_FALSE(env->woPhysical()->hasWorld());
    // The object already dead is gone from the list; those the walk killed stay until pruned.
    EXPECT_EQ(env->m_gos.size(), 3u);
    // The spawned object's start and postStart run inside the walk, right after other's onKill and
    // before its own kill.
    EXPECT_EQ(probeLog(), (std::vector<std::string>{"probeLate.onKill", "probeEarly.onKill", "probeNeeds.onKill", "probeValues.start(2)",
                                                    "probeValues.postStart(2)", "probeValues.onKill"}));
    env->pruneDead();
    EXPECT_TRUE(env->m_gos.empty());
}

// killAll still tears down physics when no live object remains, and it drops the object that was
// already dead from m_gos.
TEST_F(EnvTest, KillAllOfDeadObjectsEmptiesTheListAndStillTearsDown)
{
    StrongPtr<GameObject> go = makeGo(env.get());
    go->init();
    go->kill();
    env->killAll();
    EXPECT_TRUE(env->m_gos.empty());
    EXPECT_FALSE(env->woPhysical()->hasWorld());
}

TEST_F(EnvTest, ReleasingTheEnvironmentFreesWhatOnlyItHeld)
{
    StrongPtr<GameObject> go = makeGo(env.get(), {"probeLate"});
    go->init();
    StrongPtr<Component> c = go->m_components["probeLate"];
    // Registers the component with the thinker, which gives it a holder besides its object.
    c->registerThinker(2);
    GameObject* raw = go.get();
    go = nullptr;
    // With the test's pointer gone, the object has one reference left.
    EXPECT_EQ(raw->refCount(), 1);
    env = nullptr;
    // Releasing the environment freed the object, which cleared its component's owner. The test's
    // pointer c is then the component's only reference, so the thinker registration no longer
    // holds it.
    EXPECT_EQ(c->m_owner, nullptr);
    EXPECT_EQ(c->refCount(), 1);
}
