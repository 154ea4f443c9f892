#include "Common/phStackAllocator.h"

#include "Common/phMath.h"

#include <limits>

static_assert(ph_stackSize % alignof(std::max_align_t) == 0);

namespace
{
// The bytes of the buffer a request takes: its size rounded up to the heap's alignment.
int32 phAlignedSize(int32 size)
{
	const int32 alignment = static_cast<int32>(alignof(std::max_align_t));
	return (size + alignment - 1) / alignment * alignment;
}
}

phStackAllocator::phStackAllocator()
{
	m_index = 0;
	m_allocation = 0;
	m_maxAllocation = 0;
	m_entryCount = 0;
	for (int32 i = 0; i < ph_maxStackEntries; ++i)
	{
		m_heapBlocks[i] = nullptr;
		m_heapCapacities[i] = 0;
	}
}

phStackAllocator::~phStackAllocator()
{
	phAssert(m_index == 0);
	phAssert(m_entryCount == 0);
	for (int32 i = 0; i < ph_maxStackEntries; ++i)
	{
		phFree(m_heapBlocks[i]);
	}
}

void* phStackAllocator::Allocate(int32 size)
{
	phAssert(m_entryCount < ph_maxStackEntries);
	phAssert(0 <= size && size <= std::numeric_limits<int32>::max() - static_cast<int32>(alignof(std::max_align_t)));

	phStackEntry* entry = m_entries + m_entryCount;
	entry->size = size;
	int32 taken = phAlignedSize(size);
	if (m_index + taken > ph_stackSize)
	{
		// The kept block when it is large enough; otherwise a larger one, with room for the slow
		// growth of a world's contacts from step to step.
		char*& block = m_heapBlocks[m_entryCount];
		int32& capacity = m_heapCapacities[m_entryCount];
		if (capacity < size)
		{
			phFree(block);
			capacity = size <= std::numeric_limits<int32>::max() - size / 4 ? size + size / 4 : size;
			block = static_cast<char*>(phAlloc(capacity));
			phAssert(block != nullptr || capacity == 0);
		}
		entry->data = block;
		entry->usedMalloc = true;
	}
	else
	{
		entry->data = m_data + m_index;
		entry->usedMalloc = false;
		m_index += taken;
	}

	m_allocation += size;
	m_maxAllocation = phMax(m_maxAllocation, m_allocation);
	++m_entryCount;

	return entry->data;
}

void phStackAllocator::Free(void* p)
{
	phAssert(m_entryCount > 0);
	phStackEntry* entry = m_entries + m_entryCount - 1;
	phAssert(p == entry->data);
	// A heap block stays with its place of the stack.
	if (!entry->usedMalloc)
	{
		m_index -= phAlignedSize(entry->size);
	}
	m_allocation -= entry->size;
	--m_entryCount;
}
