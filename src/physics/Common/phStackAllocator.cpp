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
}

phStackAllocator::~phStackAllocator()
{
	phAssert(m_index == 0);
	phAssert(m_entryCount == 0);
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
		entry->data = static_cast<char*>(phAlloc(size));
		phAssert(entry->data != nullptr || size == 0);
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
	if (entry->usedMalloc)
	{
		phFree(p);
	}
	else
	{
		m_index -= phAlignedSize(entry->size);
	}
	m_allocation -= entry->size;
	--m_entryCount;
}
