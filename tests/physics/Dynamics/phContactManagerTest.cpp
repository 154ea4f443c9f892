#include "phWorldTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
const float32 dt = 1.0f / 60.0f;

// Threads of this process, from /proc.
int ThreadCount()
{
	int count = 0;
	DIR* dir = opendir("/proc/self/task");
	if (dir == nullptr)
	{
		return -1;
	}
	while (dirent* entry = readdir(dir))
	{
		if (entry->d_name[0] != '.')
		{
			++count;
		}
	}
	closedir(dir);
	return count;
}

// Threads of this process once those joined have left: a joined thread's entry leaves
// /proc/self/task a moment after the join returns, when the kernel reaps it, which a busy machine
// can put off. Looks until the count is the one expected, for 10 s at most.
int ThreadCountAfterJoins(int expected)
{
	int count = ThreadCount();
	for (int look = 0; look < 1000 && count != expected; ++look)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		count = ThreadCount();
	}
	return count;
}

// The per-step state hashes of a rain of mixed bodies into a container.
std::vector<uint64_t> RainHashes(bool threaded, int bodies, int steps)
{
	phWorld world(phVec2(0.0f, -10.0f), true, threaded);
	// Every pass on the workers, however small.
	world.SetMinWorkerContacts(0);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddRain(world, bodies, 1234u);
	std::vector<uint64_t> hashes;
	hashes.reserve(static_cast<size_t>(steps));
	for (int i = 0; i < steps; ++i)
	{
		world.Step(dt, 6, 6);
		hashes.push_back(phWorldStateHash(world));
	}
	return hashes;
}

TEST(phContactManager, RainIsIdenticalFromRunToRunAndWithoutWorkers)
{
	const int bodies = 500;
	const int steps = 40;
	const std::vector<uint64_t> serial = RainHashes(false, bodies, steps);
	for (int run = 0; run < 10; ++run)
	{
		std::vector<uint64_t> threaded = RainHashes(true, bodies, steps);
		ASSERT_EQ(threaded.size(), serial.size());
		for (int i = 0; i < steps; ++i)
		{
			ASSERT_EQ(threaded[i], serial[i]) << "run " << run << " step " << i;
		}
	}
}

TEST(phContactManager, WorkersLiveAndDieWithTheWorld)
{
	const int before = ThreadCount();
	ASSERT_GT(before, 0);
	{
		phWorld world(phVec2(0.0f, -10.0f), true);
		EXPECT_EQ(world.GetWorkerCount(), 2);
		EXPECT_EQ(ThreadCount(), before + 2);
		// A pass without contacts still completes on the workers.
		world.SetMinWorkerContacts(0);
		world.Step(dt, 8, 8);
		world.Step(dt, 8, 8);
	}
	EXPECT_EQ(ThreadCountAfterJoins(before), before);

	for (int i = 0; i < 200; ++i)
	{
		auto world = std::make_unique<phWorld>(phVec2(0.0f, -10.0f), true);
		if (i % 20 == 0)
		{
			world->SetMinWorkerContacts(0);
			world->m_physicalBits = ph_testPhysicalBits;
			phAddGround(*world);
			phAddBox(*world, ph_dynamicBody, phVec2(0.0f, 0.5f), 0.5f, 0.5f);
			world->Step(dt, 8, 8);
			world->Step(dt, 8, 8);
		}
	}
	EXPECT_EQ(ThreadCountAfterJoins(before), before);

	phWorld serial(phVec2(0.0f, -10.0f), true, false);
	EXPECT_EQ(serial.GetWorkerCount(), 0);
	EXPECT_EQ(ThreadCount(), before);
}

TEST(phContactManager, ThousandsOfContactsEndInOneStep)
{
	for (bool threaded : { true, false })
	{
		phWorld world(phVec2(0.0f, 0.0f), true, threaded);
		// Every pass on the workers, however small.
		world.SetMinWorkerContacts(0);
		// Overlap only, so nothing moves.
		world.m_physicalBits = 0;
		const int side = 40;
		for (int i = 0; i < side; ++i)
		{
			for (int j = 0; j < side; ++j)
			{
				phAddCircle(world, ph_dynamicBody, phVec2(0.8f * i, 0.8f * j), 0.5f);
			}
		}
		world.Step(dt, 4, 4);
		world.Step(dt, 4, 4);
		const int contacts = world.GetContactCount();
		ASSERT_GT(contacts, 3000);

		int touching = 0;
		for (const phContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
		{
			touching += c->IsTouching() ? 1 : 0;
		}
		EXPECT_GT(touching, 2 * side * (side - 1) - 1);

		// Every fixture refuses every other: all contacts end in the next pass.
		phFilterData none;
		none.maskBits = 0;
		for (phBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
		{
			b->GetFixtureList()->SetFilterData(none);
		}
		world.Step(dt, 4, 4);
		EXPECT_EQ(world.GetContactCount(), 0) << threaded;
		for (const phBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
		{
			ASSERT_EQ(b->GetContactList(), nullptr);
		}
	}
}

// A pass never sees the wakes it causes: a contact between two bodies asleep at the start of a pass
// is first updated in the pass after one of them woke, whichever thread woke it.
TEST(phContactManager, WakesTakeEffectAfterThePass)
{
	for (bool threaded : { false, true })
	{
		phWorld world(phVec2(0.0f, -10.0f), true, threaded);
		// Every pass on the workers, however small.
		world.SetMinWorkerContacts(0);
		world.m_physicalBits = ph_testPhysicalBits;
		phAddGround(world);
		phBody* lower = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 0.515f), 0.5f, 0.5f);
		phBody* upper = phAddBox(world, ph_dynamicBody, phVec2(0.0f, 1.53f), 0.5f, 0.5f);
		for (int i = 0; i < 200 && upper->IsAwake(); ++i)
		{
			world.Step(dt, 10, 10);
		}
		ASSERT_FALSE(upper->IsAwake());
		ASSERT_FALSE(lower->IsAwake());

		phContact* between = nullptr;
		for (phContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
		{
			const phBody* a = c->GetFixtureA()->GetBody();
			const phBody* b = c->GetFixtureB()->GetBody();
			if ((a == lower && b == upper) || (a == upper && b == lower))
			{
				between = c;
			}
		}
		ASSERT_NE(between, nullptr);

		// A ball falls on the upper box; its contact is newer, so it comes first in the list.
		phAddCircle(world, ph_dynamicBody, phVec2(0.0f, 3.5f), 0.25f);

		// The contact's friction is marked before each step: an update of the contact recomputes it.
		const float32 mark = 123.0f;
		int hookStep = 0;
		int wokeAt = -1;
		int updatedAt = -1;
		struct Hook
		{
			static void Call(void* data) { (*static_cast<std::function<void()>*>(data))(); }
		};
		std::function<void()> hook = [&]
		{
			if (wokeAt < 0 && upper->IsAwake())
			{
				wokeAt = hookStep;
			}
			if (updatedAt < 0 && between->GetFriction() != mark)
			{
				updatedAt = hookStep;
			}
		};
		world.m_preSolveCallback = &Hook::Call;
		world.m_preSolveUserData = &hook;
		for (hookStep = 0; hookStep < 120 && updatedAt < 0; ++hookStep)
		{
			between->SetFriction(mark);
			world.Step(dt, 10, 10);
		}
		ASSERT_GE(wokeAt, 0) << threaded;
		EXPECT_EQ(updatedAt, wokeAt + 1) << threaded;
	}
}

// Sleeping piles struck by falling balls: each strike wakes a pile through contacts between
// sleeping bodies, the case in which the order of the workers could otherwise show.
std::vector<uint64_t> StruckPileHashes(bool threaded)
{
	phWorld world(phVec2(0.0f, -10.0f), true, threaded);
	// Every pass on the workers, however small.
	world.SetMinWorkerContacts(0);
	world.m_physicalBits = ph_testPhysicalBits;
	phAddGround(world);
	for (int pile = 0; pile < 4; ++pile)
	{
		phAddPyramid(world, 5, 0.5f, -15.0f + 10.0f * static_cast<float32>(pile));
	}
	for (int i = 0; i < 300; ++i)
	{
		world.Step(dt, 10, 10);
	}
	std::vector<uint64_t> hashes;
	for (int pile = 0; pile < 4; ++pile)
	{
		phAddCircle(world, ph_dynamicBody, phVec2(-14.7f + 10.0f * static_cast<float32>(pile), 7.0f), 0.5f, 20.0f);
		for (int i = 0; i < 40; ++i)
		{
			world.Step(dt, 10, 10);
			hashes.push_back(phWorldStateHash(world));
		}
	}
	return hashes;
}

TEST(phContactManager, SleepingPilesWakeTheSameWayWithAndWithoutWorkers)
{
	const std::vector<uint64_t> serial = StruckPileHashes(false);
	for (int run = 0; run < 5; ++run)
	{
		EXPECT_EQ(StruckPileHashes(true), serial) << "run " << run;
	}
}
}
