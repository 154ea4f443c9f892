/*
 * Tests the intrusive counting of RefCounted through StrongPtr and WeakPtr. Probe adds one to a
 * caller's int when it is destroyed and can hold the next Probe, so the tests can build chains and
 * see exactly when each object dies. The cases cover copies, moves, self-assignment, replacing a
 * pointer with an object its old target owns, releasing a long chain, and weak references being
 * cleared.
 */
#include "base/RefCounted.h"

#include <gtest/gtest.h>

namespace {

// m_deaths must outlive the Probe, since the destructor writes through it.
struct Probe : RefCounted {
    explicit Probe(int* deaths) : m_deaths(deaths) {}
    ~Probe() override { ++*m_deaths; }
    StrongPtr<Probe> m_next;
    int* m_deaths;
};

TEST(StrongPtr, CountsFollowCopiesAndDestroyOnLastRelease)
{
    int deaths = 0;
    Probe* raw = new Probe(&deaths);
    // A new object starts at count 0; only a StrongPtr adds to it.
    EXPECT_EQ(raw->refCount(), 0);
    {
        StrongPtr<Probe> a(raw);
        EXPECT_EQ(raw->refCount(), 1);
        {
            StrongPtr<Probe> b = a;
            EXPECT_EQ(raw->refCount(), 2);
        }
        EXPECT_EQ(raw->refCount(), 1);
        // A move hands over the count unchanged and empties the source.
        StrongPtr<Probe> moved = std::move(a);
        EXPECT_EQ(raw->refCount(), 1);
        EXPECT_FALSE(a);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(StrongPtr, SelfAssignmentKeepsTheOnlyCount)
{
    int deaths = 0;
    StrongPtr<Probe> p(new Probe(&deaths));
    StrongPtr<Probe>& alias = p;
    p = alias;
    // Assigning its own raw pointer must not let the count reach zero in between.
    p = p.get();
    EXPECT_EQ(p->refCount(), 1);
    EXPECT_EQ(deaths, 0);
    p = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST(StrongPtr, AssigningTheOldTargetsOnlyHolderOfTheNewIsSafe)
{
    // a -> b: b's only count is held by a. Assigning b over a must keep b alive.
    int deaths = 0;
    StrongPtr<Probe> p(new Probe(&deaths));
    p->m_next = new Probe(&deaths);
    Probe* b = p->m_next.get();
    p = p->m_next;
    // Only the old head dies; b survives on the count that p now holds.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(p.get(), b);
    EXPECT_EQ(b->refCount(), 1);
}

TEST(StrongPtr, ChainOfObjectsIsReleasedInOneAssignment)
{
    int deaths = 0;
    StrongPtr<Probe> head(new Probe(&deaths));
    Probe* cur = head.get();
    for (int i = 0; i < 100; ++i) {
        cur->m_next = new Probe(&deaths);
        cur = cur->m_next.get();
    }
    // Releasing the head frees all 101 probes, each through its predecessor's m_next.
    head = nullptr;
    EXPECT_EQ(deaths, 101);
}

TEST(StrongPtr, NeverHeldObjectIsNotDestroyed)
{
    int deaths = 0;
    {
        Probe local(&deaths);
        EXPECT_EQ(local.refCount(), 0);
    }
    EXPECT_EQ(deaths, 1); // only its own scope ended it
}

TEST(WeakPtr, ClearedWhenTargetIsDestroyed)
{
    int deaths = 0;
    WeakPtr<Probe> w1, w2;
    {
        StrongPtr<Probe> p(new Probe(&deaths));
        w1 = p.get();
        w2 = w1;
        EXPECT_EQ(w1.get(), p.get());
        EXPECT_EQ(w2.get(), p.get());
        EXPECT_EQ(p->refCount(), 1); // weak references do not count
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(w1);
    EXPECT_FALSE(w2);
}

TEST(WeakPtr, DestroyedReferenceUnlinksItself)
{
    int deaths = 0;
    StrongPtr<Probe> p(new Probe(&deaths));
    {
        // A weak reference destroyed before its target must leave the remaining one working, so
        // kept is still cleared below.
        WeakPtr<Probe> w(p.get());
    }
    WeakPtr<Probe> kept(p.get());
    p = nullptr;
    EXPECT_FALSE(kept);
}

} // namespace
