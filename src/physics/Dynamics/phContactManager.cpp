#include "Dynamics/phContactManager.h"

#include "Common/phBlockAllocator.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phWorldCallbacks.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace
{
typedef std::chrono::steady_clock Clock;

// How long the stepping thread polls for a worker's done signal before it blocks.
constexpr int32 ph_doneSpinMicroseconds = 200;

// A pause in a polling loop, which lets the other hardware thread of the core run.
inline void phPause()
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#endif
}
}

phContactManager::phContactManager(bool useWorkers)
	: m_workList(nullptr)
	, m_destroyCount(0)
	, m_wakeCount(0)
	, m_workPollMicroseconds(0)
	, m_stop(false)
	, m_workSemaphore(0)
	, m_doneSemaphore(0)
{
	m_contactList = nullptr;
	m_contactCount = 0;
	m_contactFilter = &ph_defaultFilter;
	m_contactListener = &ph_defaultListener;
	m_allocator = nullptr;

	m_destroyList = nullptr;
	m_wakeList = nullptr;
	m_listCapacity = 0;
	m_nextSerial = 0;

	m_shutDown = false;
	m_workerCount = 0;
	m_hasPassed = false;
	m_lastPassMicroseconds = 0;

	if (useWorkers)
	{
		for (int32 i = 0; i < ph_maxWorkers; ++i)
		{
			try
			{
				m_threads[i] = std::thread(&phContactManager::WorkerMain, this);
				++m_workerCount;
			}
			catch (const std::system_error&)
			{
				// Fewer workers still answer every work signal; with none the update runs on the
				// calling thread.
				break;
			}
		}
	}
}

phContactManager::~phContactManager()
{
	shutdown();
}

void phContactManager::shutdown()
{
	if (m_shutDown)
	{
		return;
	}
	m_shutDown = true;

	m_stop.store(true, std::memory_order_relaxed);
	for (int32 i = 0; i < m_workerCount; ++i)
	{
		m_workSemaphore.release();
	}
	for (int32 i = 0; i < m_workerCount; ++i)
	{
		m_threads[i].join();
	}
	m_workerCount = 0;

	phFree(m_destroyList);
	phFree(m_wakeList);
	m_destroyList = nullptr;
	m_wakeList = nullptr;
	m_listCapacity = 0;
}

void phContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
	phFixture* fixtureA = static_cast<phFixture*>(proxyUserDataA);
	phFixture* fixtureB = static_cast<phFixture*>(proxyUserDataB);

	phBody* bodyA = fixtureA->GetBody();
	phBody* bodyB = fixtureB->GetBody();

	if (bodyA == bodyB)
	{
		return;
	}

	// At most one contact per pair of fixtures.
	for (phContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
	{
		if (edge->other == bodyA)
		{
			phFixture* fA = edge->contact->GetFixtureA();
			phFixture* fB = edge->contact->GetFixtureB();
			if ((fA == fixtureA && fB == fixtureB) || (fA == fixtureB && fB == fixtureA))
			{
				return;
			}
		}
	}

	if (!bodyB->ShouldCollide(bodyA))
	{
		return;
	}

	if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
	{
		return;
	}

	phContact* c = phContact::Create(fixtureA, fixtureB, m_allocator);
	if (c == nullptr)
	{
		return;
	}

	// The registry may have swapped the fixtures.
	fixtureA = c->GetFixtureA();
	fixtureB = c->GetFixtureB();
	bodyA = fixtureA->GetBody();
	bodyB = fixtureB->GetBody();

	c->m_serial = m_nextSerial++;

	c->m_prev = nullptr;
	c->m_next = m_contactList;
	if (m_contactList != nullptr)
	{
		m_contactList->m_prev = c;
	}
	m_contactList = c;

	c->m_nodeA.contact = c;
	c->m_nodeA.other = bodyB;

	c->m_nodeA.prev = nullptr;
	c->m_nodeA.next = bodyA->m_contactList;
	if (bodyA->m_contactList != nullptr)
	{
		bodyA->m_contactList->prev = &c->m_nodeA;
	}
	bodyA->m_contactList = &c->m_nodeA;

	c->m_nodeB.contact = c;
	c->m_nodeB.other = bodyA;

	c->m_nodeB.prev = nullptr;
	c->m_nodeB.next = bodyB->m_contactList;
	if (bodyB->m_contactList != nullptr)
	{
		bodyB->m_contactList->prev = &c->m_nodeB;
	}
	bodyB->m_contactList = &c->m_nodeB;

	++m_contactCount;
}

void phContactManager::FindNewContacts()
{
	m_broadPhase.UpdatePairs(this);
}

void phContactManager::Destroy(phContact* c)
{
	phFixture* fixtureA = c->GetFixtureA();
	phFixture* fixtureB = c->GetFixtureB();
	phBody* bodyA = fixtureA->GetBody();
	phBody* bodyB = fixtureB->GetBody();

	if (m_contactListener != nullptr && c->IsTouching())
	{
		m_contactListener->EndContact(c);
	}

	if (c->m_prev != nullptr)
	{
		c->m_prev->m_next = c->m_next;
	}
	if (c->m_next != nullptr)
	{
		c->m_next->m_prev = c->m_prev;
	}
	if (c == m_contactList)
	{
		m_contactList = c->m_next;
	}

	if (c->m_nodeA.prev != nullptr)
	{
		c->m_nodeA.prev->next = c->m_nodeA.next;
	}
	if (c->m_nodeA.next != nullptr)
	{
		c->m_nodeA.next->prev = c->m_nodeA.prev;
	}
	if (&c->m_nodeA == bodyA->m_contactList)
	{
		bodyA->m_contactList = c->m_nodeA.next;
	}

	if (c->m_nodeB.prev != nullptr)
	{
		c->m_nodeB.prev->next = c->m_nodeB.next;
	}
	if (c->m_nodeB.next != nullptr)
	{
		c->m_nodeB.next->prev = c->m_nodeB.prev;
	}
	if (&c->m_nodeB == bodyB->m_contactList)
	{
		bodyB->m_contactList = c->m_nodeB.next;
	}

	phContact::Destroy(c, m_allocator);
	--m_contactCount;
}

void phContactManager::ReserveLists()
{
	if (m_contactCount <= m_listCapacity)
	{
		return;
	}

	int32 capacity = phMax(m_contactCount, 2 * m_listCapacity);
	capacity = phMax(capacity, 64);

	phFree(m_destroyList);
	phFree(m_wakeList);
	m_destroyList = static_cast<phContact**>(phAlloc(capacity * static_cast<int32>(sizeof(phContact*))));
	m_wakeList = static_cast<phContact**>(phAlloc(capacity * static_cast<int32>(sizeof(phContact*))));
	phAssert(m_destroyList != nullptr && m_wakeList != nullptr);
	m_listCapacity = capacity;
}

void phContactManager::Collide()
{
	// Every contact lands in at most one list once, so lists as long as the contact list cannot
	// overflow however many contacts end in one pass.
	ReserveLists();

	m_destroyCount.store(0, std::memory_order_relaxed);
	m_wakeCount.store(0, std::memory_order_relaxed);
	m_workList.store(m_contactList, std::memory_order_relaxed);

	if (m_workerCount == 0)
	{
		DrainWorkList();
	}
	else
	{
		// How long the workers poll after this pass: a little more than the gap since the last
		// pass ended, when that was short.
		const Clock::time_point start = Clock::now();
		if (m_hasPassed)
		{
			const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(start - m_lastPassEnd).count();
			const int32 poll = gap <= ph_maxWorkPollMicroseconds ? static_cast<int32>(gap + gap / 2 + 50) : 0;
			m_workPollMicroseconds.store(phMin(poll, ph_maxWorkPollMicroseconds), std::memory_order_relaxed);
		}

		// Each work signal is answered by one done signal, released only after that worker found
		// the list empty; the semaphores order every write of the pass before what follows.
		for (int32 i = 0; i < m_workerCount; ++i)
		{
			m_workSemaphore.release();
		}
		// Poll for the done signals about as long as the last pass took, at least a little.
		const int32 donePoll = phMin(phMax(ph_doneSpinMicroseconds, 2 * m_lastPassMicroseconds), ph_maxWorkPollMicroseconds);
		for (int32 i = 0; i < m_workerCount; ++i)
		{
			WaitDone(donePoll);
		}

		m_lastPassEnd = Clock::now();
		m_lastPassMicroseconds = static_cast<int32>(
			std::chrono::duration_cast<std::chrono::microseconds>(m_lastPassEnd - start).count());
		m_hasPassed = true;
	}

	// Wakes of the pass, applied now so that no contact of the pass saw them.
	const int32 wakeCount = m_wakeCount.load(std::memory_order_relaxed);
	for (int32 i = 0; i < wakeCount; ++i)
	{
		phContact* c = m_wakeList[i];
		c->GetFixtureA()->GetBody()->Wake();
		c->GetFixtureB()->GetBody()->Wake();
	}

	// The workers listed ended contacts in no particular order; destroy them oldest first.
	const int32 destroyCount = m_destroyCount.load(std::memory_order_relaxed);
	std::sort(m_destroyList, m_destroyList + destroyCount, [](const phContact* a, const phContact* b)
	{
		return a->m_serial < b->m_serial;
	});
	for (int32 i = 0; i < destroyCount; ++i)
	{
		Destroy(m_destroyList[i]);
	}
}

void phContactManager::WaitDone(int32 pollMicroseconds)
{
	// A pass is short, and waking a blocked thread costs tens of microseconds: poll first, pausing
	// and now and then yielding so that the workers keep their cores on a small machine, then block.
	const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(pollMicroseconds);
	for (;;)
	{
		for (int32 i = 0; i < 64; ++i)
		{
			if (m_doneSemaphore.try_acquire())
			{
				return;
			}
			phPause();
		}
		if (Clock::now() >= deadline)
		{
			m_doneSemaphore.acquire();
			return;
		}
		std::this_thread::yield();
	}
}

void phContactManager::WaitWork()
{
	// While the world is stepped back to back, the next pass comes within a step's solve: poll for
	// it for as long as the last gaps suggest, so that the pass does not wait for a blocked thread
	// to be woken. A world stepped once a frame sets no poll time, and the worker blocks at once.
	const int32 pollMicroseconds = m_workPollMicroseconds.load(std::memory_order_relaxed);
	if (pollMicroseconds > 0)
	{
		const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(pollMicroseconds);
		do
		{
			for (int32 i = 0; i < 64; ++i)
			{
				if (m_workSemaphore.try_acquire())
				{
					return;
				}
				phPause();
			}
			std::this_thread::yield();
		}
		while (Clock::now() < deadline);
	}
	m_workSemaphore.acquire();
}

void phContactManager::WorkerMain()
{
	for (;;)
	{
		WaitWork();

		if (m_stop.load(std::memory_order_relaxed))
		{
			return;
		}

		DrainWorkList();

		m_doneSemaphore.release();
	}
}

void phContactManager::DrainWorkList()
{
	phContact* c = m_workList.load(std::memory_order_acquire);
	while (c != nullptr)
	{
		// Claim a short run of contacts with one compare-and-swap: one swap per contact would make
		// the shared head bounce between the workers' caches more often than the contacts take to
		// update. The contact list's links do not change during a pass, so the run is stable.
		phContact* end = c->m_next;
		for (int32 i = 1; i < ph_workBatch && end != nullptr; ++i)
		{
			end = end->m_next;
		}

		if (m_workList.compare_exchange_weak(c, end, std::memory_order_acq_rel, std::memory_order_acquire))
		{
			for (phContact* it = c; it != end; it = it->m_next)
			{
				CollideContact(it);
			}
			c = m_workList.load(std::memory_order_acquire);
		}
		// On failure c holds the new head: the other worker took the old one.
	}
}

void phContactManager::CollideContact(phContact* c)
{
	phFixture* fixtureA = c->GetFixtureA();
	phFixture* fixtureB = c->GetFixtureB();
	phBody* bodyA = fixtureA->GetBody();
	phBody* bodyB = fixtureB->GetBody();

	// Resting contacts keep their state while both bodies sleep.
	if (!bodyA->IsAwake() && !bodyB->IsAwake())
	{
		return;
	}

	if (c->m_flags & phContact::e_filterFlag)
	{
		if (!bodyB->ShouldCollide(bodyA))
		{
			PushDestroy(c);
			return;
		}

		if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
		{
			PushDestroy(c);
			return;
		}

		c->m_flags &= ~phContact::e_filterFlag;
	}

	if (!m_broadPhase.TestOverlap(fixtureA->m_proxyId, fixtureB->m_proxyId))
	{
		PushDestroy(c);
		return;
	}

	if (c->Update(m_contactListener))
	{
		PushWake(c);
	}
}

void phContactManager::PushDestroy(phContact* contact)
{
	int32 i = m_destroyCount.fetch_add(1, std::memory_order_relaxed);
	phAssert(i < m_listCapacity);
	m_destroyList[i] = contact;
}

void phContactManager::PushWake(phContact* contact)
{
	int32 i = m_wakeCount.fetch_add(1, std::memory_order_relaxed);
	phAssert(i < m_listCapacity);
	m_wakeList[i] = contact;
}
