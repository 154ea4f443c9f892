#include "Dynamics/phWorkerPool.h"

#include <system_error>

namespace
{
typedef std::chrono::steady_clock Clock;

// How long the caller polls for a worker's done signal at least before it blocks.
constexpr int32 ph_doneSpinMicroseconds = 200;

// A pause in a polling loop, which lets the other hardware thread of the core run.
inline void phPause()
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#endif
}
}

phWorkerPool::phWorkerPool(int32 workerCount, phWork work, void* context)
	: m_work(work)
	, m_context(context)
	, m_workPollMicroseconds(0)
	, m_lastPassMicroseconds(0)
	, m_hasPassed(false)
	, m_stop(false)
	, m_stopped(false)
	, m_workerCount(0)
	, m_workSemaphore(0)
	, m_doneSemaphore(0)
{
	workerCount = phMin(workerCount, ph_maxWorkers);
	for (int32 i = 0; i < workerCount; ++i)
	{
		try
		{
			m_threads[i] = std::thread(&phWorkerPool::WorkerMain, this);
			++m_workerCount;
		}
		catch (const std::system_error&)
		{
			// Fewer workers still answer every work signal.
			break;
		}
	}
}

phWorkerPool::~phWorkerPool()
{
	Stop();
}

void phWorkerPool::Stop()
{
	if (m_stopped)
	{
		return;
	}
	m_stopped = true;

	// Each worker takes one of these signals, sees the stop and ends.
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
}

void phWorkerPool::Run()
{
	phAssert(m_workerCount > 0);

	// How long the workers poll after this pass: a little more than the gap since the last pass
	// ended, when that was short.
	const Clock::time_point start = Clock::now();
	if (m_hasPassed)
	{
		const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(start - m_lastPassEnd).count();
		const int32 poll = gap <= ph_maxWorkPollMicroseconds ? static_cast<int32>(gap + gap / 2 + 50) : 0;
		m_workPollMicroseconds.store(phMin(poll, ph_maxWorkPollMicroseconds), std::memory_order_relaxed);
	}

	// Each work signal is answered by one done signal, released only after that worker finished.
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

void phWorkerPool::WaitDone(int32 pollMicroseconds)
{
	// Poll, pausing and now and then yielding so that the workers keep their cores on a small
	// machine, then block.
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

void phWorkerPool::WaitWork()
{
	// While the world is stepped back to back, the next pass comes within a step's solve: poll for
	// it for as long as the last gaps suggest. A pool run once a frame sets no poll time, and the
	// worker blocks at once.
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

void phWorkerPool::WorkerMain()
{
	for (;;)
	{
		WaitWork();

		if (m_stop.load(std::memory_order_relaxed))
		{
			return;
		}

		m_work(m_context);

		m_doneSemaphore.release();
	}
}
