#pragma once

#include "Common/phMath.h"
#include "Common/phSettings.h"

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

// A few worker threads that live as long as the pool and run one piece of work together when
// asked: Run hands every worker one work signal and returns when each has answered with a done
// signal. The semaphores order everything the caller wrote before Run ahead of the workers' reads,
// and everything the workers wrote ahead of what the caller does after Run.
//
// Passes are short and often come back to back, and waking a blocked thread costs tens of
// microseconds, so both sides poll for a while before they block: the caller about as long as the
// last pass took, a worker a little longer than the last gap between passes (not at all when the
// passes are far apart, as when a game steps its world once a frame).
class phWorkerPool
{
public:
	typedef void (*phWork)(void* context);

	static constexpr int32 ph_maxWorkers = 2;

	// Starts up to workerCount workers (fewer when a thread cannot be made; none when 0).
	phWorkerPool(int32 workerCount, phWork work, void* context);
	~phWorkerPool();

	phWorkerPool(const phWorkerPool&) = delete;
	phWorkerPool& operator=(const phWorkerPool&) = delete;

	int32 GetWorkerCount() const { return m_workerCount; }

	// Every worker runs the work once; returns when all have finished. Needs at least one worker.
	void Run();

	// Stops and joins the workers; later calls do nothing.
	void Stop();

private:
	void WorkerMain();

	// Takes one work signal, polling for it first while passes come back to back.
	void WaitWork();

	// Takes one done signal, polling for it for up to the given time before blocking.
	void WaitDone(int32 pollMicroseconds);

	phWork m_work;
	void* m_context;

	// How long a worker polls for the next work signal before it blocks; set by the caller from
	// the gap between passes.
	std::atomic<int32> m_workPollMicroseconds;
	static constexpr int32 ph_maxWorkPollMicroseconds = 5000;
	std::chrono::steady_clock::time_point m_lastPassEnd;
	int32 m_lastPassMicroseconds;
	bool m_hasPassed;

	std::atomic<bool> m_stop;
	bool m_stopped;
	int32 m_workerCount;
	std::thread m_threads[ph_maxWorkers];
	std::counting_semaphore<10> m_workSemaphore;
	std::counting_semaphore<10> m_doneSemaphore;
};
