#pragma once

#include "Collision/phBroadPhase.h"
#include "Common/phSettings.h"
#include "Dynamics/phWorkerPool.h"

#include <atomic>

class phContact;
class phContactFilter;
class phContactListener;
class phBlockAllocator;

// Owns the broad phase and the world's contacts: makes a contact for every new pair the broad
// phase reports, destroys contacts on request, and once per step updates every contact.
//
// The update runs on the two workers of a phWorkerPool that lives as long as the manager. The main
// thread hands them the contact list and waits; each worker takes short runs of contacts from a
// lock-free work list and either updates a contact or lists it for destruction. During a pass a
// worker writes only the contacts it took and the slots it reserved in the destroy and wake lists;
// the work list head and the lists' counters are the only words both change, and only atomically.
// Wakes are applied after the pass, so its result does not depend on which worker ran first: a
// contact between two sleeping bodies is updated only from the pass after one of them woke. Ended
// contacts are destroyed in creation order: a step's result is the same with or without workers,
// and whatever the order of the updates. Without workers the calling thread updates the contacts
// from an array of them.
class phContactManager
{
public:
	// With useWorkers false the update runs on the calling thread and no thread is started.
	explicit phContactManager(bool useWorkers = true);
	~phContactManager();

	phContactManager(const phContactManager&) = delete;
	phContactManager& operator=(const phContactManager&) = delete;

	// The broad phase's pair callback: a contact for the two fixtures unless they already have one
	// or must not collide.
	void AddPair(void* proxyUserDataA, void* proxyUserDataB);

	// Pairs the proxies that moved since the last call.
	void FindNewContacts();

	// Unlinks and frees one contact (main thread).
	void Destroy(phContact* contact);

	// Updates every contact, then destroys the ones that ended (main thread).
	void Collide();

	// Stops and joins the workers and frees the broad phase's buffers; run by the destructor.
	void shutdown();

	// Number of worker threads running the update (0 in serial mode).
	int32 GetWorkerCount() const { return m_workers.GetWorkerCount(); }

	// Whether the next pass goes to the workers.
	bool WillUseWorkers() const;

	// Contacts a pass must be expected to update before it is handed to the workers. Each contact
	// the workers update has its data carried to their caches and back to the stepping thread's for
	// the solve, which costs more than the update itself until the pass is very large: measured on
	// rains of 1,000 to 6,000 bodies (4,000 to 11,000 contacts) the hand-off made every step slower.
	static constexpr int32 ph_minWorkerContacts = 16384;
	// The bound in use; the tests lower it to run small scenes on the workers.
	int32 m_minWorkerContacts;

	phBroadPhase m_broadPhase;
	phContact* m_contactList;
	int32 m_contactCount;
	phContactFilter* m_contactFilter;
	phContactListener* m_contactListener;
	phBlockAllocator* m_allocator;

private:
	// Contacts a worker takes from the work list at once.
	static constexpr int32 ph_workBatch = 8;

	// One worker's share of a pass.
	static void WorkerPass(void* manager);

	// Takes contacts from the work list until it is empty.
	void DrainWorkList();

	// The whole update on the calling thread, from the contact array.
	void CollideInPlace();

	// False when the contact was left alone because both its bodies sleep.
	bool CollideContact(phContact* contact);

	void PushDestroy(phContact* contact);
	void PushWake(phContact* contact);

	// Makes room for every contact in the destroy and wake lists before a pass.
	void ReserveLists();

	// The contact array's entries.
	void AddToArray(phContact* contact);
	void RemoveFromArray(phContact* contact);

	// Work list and list counters: written by both workers, kept off the lines the workers read.
	alignas(64) std::atomic<phContact*> m_workList;
	alignas(64) std::atomic<int32> m_destroyCount;
	std::atomic<int32> m_wakeCount;
	// Contacts of the current pass left alone because both bodies sleep.
	std::atomic<int32> m_asleepCount;

	alignas(64) phContact** m_destroyList;
	// Contacts whose bodies must be woken after the pass.
	phContact** m_wakeList;
	// Entries of each list; never less than the contact count during a pass.
	int32 m_listCapacity;

	uint32 m_nextSerial;

	// Every contact once, in no particular order, for an update on the calling thread: walking the
	// contact list would take one cache miss after another on a large world, while the contacts of
	// an array are known ahead and fetched early. A contact knows its entry (phContact::m_arrayIndex).
	phContact** m_contactArray;
	int32 m_contactArrayCapacity;

	// Contacts the last pass found asleep.
	int32 m_lastAsleepCount;

	bool m_shutDown;

	// Last, so that its workers start after everything they read is set up.
	phWorkerPool m_workers;
};
