#include "Dynamics/phContactManager.h"

#include "Common/phBlockAllocator.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phWorldCallbacks.h"

#include <algorithm>

phContactManager::phContactManager(bool useWorkers)
	: m_workList(nullptr)
	, m_destroyCount(0)
	, m_wakeCount(0)
	, m_asleepCount(0)
	, m_workers(useWorkers ? phWorkerPool::ph_maxWorkers : 0, &phContactManager::WorkerPass, this)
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
	m_contactArray = nullptr;
	m_contactArrayCapacity = 0;
	m_lastAsleepCount = 0;
	m_minWorkerContacts = ph_minWorkerContacts;

	m_shutDown = false;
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

	m_workers.Stop();

	phFree(m_destroyList);
	phFree(m_wakeList);
	m_destroyList = nullptr;
	m_wakeList = nullptr;
	m_listCapacity = 0;

	phFree(m_contactArray);
	m_contactArray = nullptr;
	m_contactArrayCapacity = 0;
}

void phContactManager::AddToArray(phContact* contact)
{
	if (m_contactCount == m_contactArrayCapacity)
	{
		const int32 capacity = phMax(64, 2 * m_contactArrayCapacity);
		phContact** array = static_cast<phContact**>(phAlloc(capacity * static_cast<int32>(sizeof(phContact*))));
		phAssert(array != nullptr);
		for (int32 i = 0; i < m_contactCount; ++i)
		{
			array[i] = m_contactArray[i];
		}
		phFree(m_contactArray);
		m_contactArray = array;
		m_contactArrayCapacity = capacity;
	}
	contact->m_arrayIndex = m_contactCount;
	m_contactArray[m_contactCount] = contact;
}

void phContactManager::RemoveFromArray(phContact* contact)
{
	// The last entry takes its place.
	const int32 index = contact->m_arrayIndex;
	phContact* last = m_contactArray[m_contactCount - 1];
	m_contactArray[index] = last;
	last->m_arrayIndex = index;
	contact->m_arrayIndex = -1;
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

	AddToArray(c);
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

	RemoveFromArray(c);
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
	m_asleepCount.store(0, std::memory_order_relaxed);
	m_workList.store(m_contactList, std::memory_order_relaxed);

	// Each worker drains the work list until it is empty; without workers, or for a short pass,
	// this thread updates the contacts from the contact array.
	if (WillUseWorkers())
	{
		m_workers.Run();
	}
	else
	{
		CollideInPlace();
	}
	m_lastAsleepCount = m_asleepCount.load(std::memory_order_relaxed);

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

bool phContactManager::WillUseWorkers() const
{
	// Contacts that slept through the last pass are most likely asleep in this one too, and
	// cost next to nothing.
	return m_workers.GetWorkerCount() > 0 && m_contactCount - m_lastAsleepCount >= m_minWorkerContacts;
}

void phContactManager::WorkerPass(void* manager)
{
	static_cast<phContactManager*>(manager)->DrainWorkList();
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
			int32 asleep = 0;
			for (phContact* it = c; it != end; it = it->m_next)
			{
				asleep += CollideContact(it) ? 0 : 1;
			}
			if (asleep > 0)
			{
				m_asleepCount.fetch_add(asleep, std::memory_order_relaxed);
			}
			c = m_workList.load(std::memory_order_acquire);
		}
		// On failure c holds the new head: the other worker took the old one.
	}
}

void phContactManager::CollideInPlace()
{
	// Walking the contact list would wait for one contact after another to arrive from memory; the
	// array names them ahead, so each contact, then its fixtures, are fetched a few places before
	// their update.
	constexpr int32 ahead = 8;
	const int32 count = m_contactCount;
	phContact* const* contacts = m_contactArray;
	int32 asleep = 0;
	for (int32 i = 0; i < count; ++i)
	{
		if (i + ahead < count)
		{
			phPrefetch(contacts[i + ahead], 3 * 64);
		}
		if (i + ahead / 2 < count)
		{
			phPrefetch(contacts[i + ahead / 2]->m_fixtureA);
			phPrefetch(contacts[i + ahead / 2]->m_fixtureB);
		}
		asleep += CollideContact(contacts[i]) ? 0 : 1;
	}
	m_asleepCount.store(asleep, std::memory_order_relaxed);
}

bool phContactManager::CollideContact(phContact* c)
{
	phFixture* fixtureA = c->GetFixtureA();
	phFixture* fixtureB = c->GetFixtureB();
	phBody* bodyA = fixtureA->GetBody();
	phBody* bodyB = fixtureB->GetBody();

	// Resting contacts keep their state while both bodies sleep.
	if (!bodyA->IsAwake() && !bodyB->IsAwake())
	{
		return false;
	}

	if (c->m_flags & phContact::e_filterFlag)
	{
		if (!bodyB->ShouldCollide(bodyA))
		{
			PushDestroy(c);
			return true;
		}

		if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
		{
			PushDestroy(c);
			return true;
		}

		c->m_flags &= ~phContact::e_filterFlag;
	}

	if (!m_broadPhase.TestOverlap(fixtureA->m_proxyId, fixtureB->m_proxyId))
	{
		PushDestroy(c);
		return true;
	}

	if (c->Update(m_contactListener))
	{
		PushWake(c);
	}
	return true;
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
