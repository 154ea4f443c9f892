#pragma once

#include "Common/phSettings.h"

#include <cstddef>

constexpr int32 ph_stackSize = 100 * 1024;
constexpr int32 ph_maxStackEntries = 32;

struct phStackEntry
{
	char* data;
	int32 size;
	bool usedMalloc;
};

// Scratch memory of one step, handed out and released last in, first out. Requests that do not fit
// the fixed buffer come from the heap. A large world overflows the buffer in every step with the
// same requests in the same order, so a heap block is kept for the next request made in its place
// of the stack rather than given back: fresh heap memory costs its page faults again every step.
class phStackAllocator
{
public:
	phStackAllocator();
	~phStackAllocator();

	phStackAllocator(const phStackAllocator&) = delete;
	phStackAllocator& operator=(const phStackAllocator&) = delete;

	void* Allocate(int32 size);

	// Releases the most recent allocation, which p must be.
	void Free(void* p);

	int32 GetMaxAllocation() const { return m_maxAllocation; }

private:
	// Every block of the buffer starts on the heap's alignment, so arrays of pointers may follow
	// arrays of floats on a 64-bit build.
	alignas(std::max_align_t) char m_data[ph_stackSize];
	int32 m_index;

	int32 m_allocation;
	int32 m_maxAllocation;

	phStackEntry m_entries[ph_maxStackEntries];
	int32 m_entryCount;

	// The heap block kept for each place of the stack, and its size; freed with the allocator.
	char* m_heapBlocks[ph_maxStackEntries];
	int32 m_heapCapacities[ph_maxStackEntries];
};
