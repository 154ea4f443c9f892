/*
 * Checks GoEventT and GoEvent: each handler is tied to an owning GameObject and handlers run in
 * the order they were connected. A fire erases any handler it reaches whose owner is killed or
 * cleared. The CombinerBool form returns true as soon as a handler does, and the later handlers do
 * not run. Other tests connect, cancel, kill and destroy things from inside a running handler to
 * fix what the fire loop does then. The fixture provides two owners, a and b, and a calls log.
 */
#include "Probes.h"

#include <gtest/gtest.h>

class GoEventTest : public ::testing::Test {
protected:
    StrongPtr<Env> env = makeTestEnv();
    StrongPtr<GameObject> a = makeGo(env.get());
    StrongPtr<GameObject> b = makeGo(env.get());
    std::vector<std::string> calls;
};

TEST_F(GoEventTest, EmptyEventsDoNothing)
{
    GoEventT<void()> plain;
    plain.fire();
    GoEvent<CombinerBool, bool()> combined;
    // An empty bool event returns false.
    EXPECT_FALSE(combined.fire());
}

TEST_F(GoEventTest, HandlersRunInConnectionOrderAndKilledOwnersAreErased)
{
    GoEventT<void(int)> event;
    StrongPtr<GoEventT<void(int)>::Handler> kept = event.connect(a.get(), [&](int v) { calls.push_back("a" + std::to_string(v)); });
    event.connect(b.get(), [&](int v) { calls.push_back("b" + std::to_string(v)); });
    // connect returns the handler, whose m_owner is a.
    EXPECT_EQ(kept->m_owner, a);
    event.fire(1);
    a->kill();
    event.fire(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
    // The fire after a's kill erased a's handler and left b's.
    ASSERT_EQ(event.m_handlers.size(), 1u);

    // Clearing the owner ends a subscription; the handler goes at the next fire.
    event.m_handlers[0]->m_owner = nullptr;
    event.fire(3);
    EXPECT_TRUE(event.m_handlers.empty());
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(GoEventTest, BoolEventStopsAtTheFirstTrue)
{
    GoEvent<CombinerBool, bool(int)> event;
    StrongPtr<GameObject> c = makeGo(env.get());
    event.connect(a.get(), [&](int v) {
        calls.push_back("a");
        // Returns true only for positive values.
        return v > 0;
    });
    event.connect(b.get(), [&](int) {
        calls.push_back("b");
        return false;
    });
    event.connect(c.get(), [&](int) {
        calls.push_back("c");
        return false;
    });
    c->kill();
    EXPECT_TRUE(event.fire(1));
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    // The dead handler after the stop stays until a fire reaches it.
    EXPECT_EQ(event.m_handlers.size(), 3u);
    // With 0, a returns false and b runs. The fire then reaches c's dead handler and erases it.
    EXPECT_FALSE(event.fire(0));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(event.m_handlers.size(), 2u);
}

TEST_F(GoEventTest, HandlerConnectedDuringAFireIsCalledInThatFire)
{
    GoEventT<void()> plain;
    plain.connect(a.get(), [&] {
        calls.push_back("first");
        if (plain.m_handlers.size() < 8)
            plain.connect(b.get(), [&] { calls.push_back("late"); });
    });
    plain.fire();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));

    GoEvent<CombinerBool, bool()> combined;
    calls.clear();
    combined.connect(a.get(), [&] {
        calls.push_back("first");
        for (int i = 0; i < 20; ++i) // Enough to move the handler storage.
            combined.connect(b.get(), [&] {
                calls.push_back("late");
                return false;
            });
        return false;
    });
    EXPECT_FALSE(combined.fire());
    // One first call and twenty late calls: handlers added while the handler storage grows are
    // still reached in the same fire.
    EXPECT_EQ(calls.size(), 21u);
    // Drops the twenty added handlers, keeping only the first.
    combined.m_handlers.resize(1);
}

TEST_F(GoEventTest, HandlerThatEndsALaterSubscriptionOrKillsItsOwner)
{
    GoEventT<void()> event;
    StrongPtr<GoEventT<void()>::Handler> second;
    event.connect(a.get(), [&] {
        calls.push_back("first");
        // Clearing the second's owner and killing b means the second handler is skipped and erased
        // in this same fire.
        second->m_owner = nullptr;
        b->kill();
    });
    second = event.connect(b.get(), [&] { calls.push_back("second"); });
    event.fire();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_EQ(event.m_handlers.size(), 1u);
}

TEST_F(GoEventTest, KillingTheEventsOwnerWhileItFiresIsSound)
{
    // The killed event of an object whose handler kills it again and drops the last pointer to it.
    StrongPtr<GameObject> victim = makeGo(env.get());
    GameObject* raw = victim.get();
    StrongPtr<GameObject>* holder = &victim;
    // This handler kills the object again during its own m_killed and drops the last strong
    // pointer to it. The second handler still runs.
    raw->m_killed.connect(a.get(), [&] {
        calls.push_back("first");
        raw->kill();
        *holder = nullptr;
        return false;
    });
    raw->m_killed.connect(b.get(), [&] {
        calls.push_back("second");
        return false;
    });
    raw->kill();
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(GoEventTest, DestroyingTheEventInsideAHandlerStopsTheFire)
{
    auto* event = new GoEventT<void()>;
    // The event is held by a strong pointer, so clearing that pointer in a handler destroys the
    // event. The fire then stops before the second handler.
    StrongPtr<GoEventT<void()>> held(event);
    event->connect(a.get(), [&] {
        calls.push_back("first");
        held = nullptr;
    });
    event->connect(b.get(), [&] { calls.push_back("second"); });
    event->fire();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});

    auto* combined = new GoEvent<CombinerBool, bool()>;
    combined->connect(a.get(), [&] {
        // Deleting the bool event inside a handler also ends the fire, which returns false.
        delete combined;
        return false;
    });
    combined->connect(b.get(), [&] {
        calls.push_back("never");
        return true;
    });
    EXPECT_FALSE(combined->fire());
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(GoEventTest, HandlerKeepsItsSubscriberAliveUntilErased)
{
    GoEventT<void()> event;
    StrongPtr<GameObject> subscriber = makeGo(env.get());
    GameObject* raw = subscriber.get();
    event.connect(raw, [] {});
    subscriber = nullptr;
    // The handler holds its owner strongly, so the object outlives the test's pointer until a fire
    // after its kill erases the handler.
    EXPECT_EQ(raw->refCount(), 1);
    raw->kill();
    event.fire();
    EXPECT_TRUE(event.m_handlers.empty());
}
