/*
 * Serves small requests from free lists, one per size class, and uses a lookup table shared by the
 * whole process to map each request size to its class. When a class's list is empty, a new
 * 4096-byte chunk is cut into blocks of that class: one is returned and the rest are chained onto
 * the list. Free pushes a block back onto its class's list, and chunks go back to the heap only in
 * the destructor.
 */
#include "Common/phBlockAllocator.h"

#include <cstddef>
#include <cstring>
#include <mutex>

// Indexed by request size 1 to ph_maxBlockSize; each entry holds the index of the smallest class
// that fits that size.
uint8 phBlockAllocator::s_blockSizeLookup[ph_maxBlockSize + 1];
bool phBlockAllocator::s_blockSizeLookupInitialized;

struct phChunk
{
	int32 blockSize;
	phBlock* blocks;
};

struct phBlock
{
	phBlock* next;
};

// Every block is handed out at a multiple of its class size from a heap chunk, so each class must
// keep the heap's alignment and be able to hold the free-list link.
static_assert(ph_chunkSize % alignof(std::max_align_t) == 0);
static_assert(16 % alignof(std::max_align_t) == 0);
static_assert(sizeof(phBlock) <= 16);

static constexpr bool phBlockSizesValid()
{
	const int32* sizes = phBlockAllocator::s_blockSizes;
	for (int32 i = 0; i < ph_blockSizes; ++i)
	{
		// Each class must be a multiple of 16, strictly larger than the one before, and no larger
		// than a chunk; the last class must equal ph_maxBlockSize.
		if (sizes[i] % 16 != 0 || (i > 0 && sizes[i] <= sizes[i - 1]) || sizes[i] > ph_chunkSize)
		{
			return false;
		}
	}
	return sizes[ph_blockSizes - 1] == ph_maxBlockSize;
}
static_assert(phBlockSizesValid());

namespace
{
std::once_flag s_lookupOnce;
}

phBlockAllocator::phBlockAllocator()
{
	m_chunkSpace = ph_chunkArrayIncrement;
	m_chunkCount = 0;
	m_chunks = static_cast<phChunk*>(phAlloc(m_chunkSpace * static_cast<int32>(sizeof(phChunk))));
	phAssert(m_chunks != nullptr);

	std::memset(m_chunks, 0, static_cast<std::size_t>(m_chunkSpace) * sizeof(phChunk));
	std::memset(m_freeLists, 0, sizeof(m_freeLists));

	// Filled once for the process; a once-flag keeps two worlds made on two threads from racing.
	std::call_once(s_lookupOnce, []
	{
		int32 j = 0;
		for (int32 i = 1; i <= ph_maxBlockSize; ++i)
		{
			phAssert(j < ph_blockSizes);
			// One step of j is enough, because i grows by 1 while the classes grow by at least 16.
			// Example: 16 maps to class 0, 17 to class 1 (32), and 33 to class 2 (64).
			if (i > s_blockSizes[j])
			{
				++j;
			}
			s_blockSizeLookup[i] = static_cast<uint8>(j);
		}
		s_blockSizeLookupInitialized = true;
	});
}

phBlockAllocator::~phBlockAllocator()
{
	for (int32 i = 0; i < m_chunkCount; ++i)
	{
		// Any block still handed out becomes invalid here.
		phFree(m_chunks[i].blocks);
	}
	phFree(m_chunks);
}

void* phBlockAllocator::Allocate(int32 size)
{
	if (size == 0)
	{
		return nullptr;
	}

	phAssert(0 < size && size <= ph_maxBlockSize);

	int32 index = s_blockSizeLookup[size];
	phAssert(0 <= index && index < ph_blockSizes);

	if (m_freeLists[index] != nullptr)
	{
		phBlock* block = m_freeLists[index];
		m_freeLists[index] = block->next;
		return block;
	}

	// The chunk table grows by ph_chunkArrayIncrement entries; only the chunk records are copied,
	// so the blocks themselves stay where they are.
	if (m_chunkCount == m_chunkSpace)
	{
		phChunk* oldChunks = m_chunks;
		m_chunkSpace += ph_chunkArrayIncrement;
		m_chunks = static_cast<phChunk*>(phAlloc(m_chunkSpace * static_cast<int32>(sizeof(phChunk))));
		phAssert(m_chunks != nullptr);
		std::memset(m_chunks, 0, static_cast<std::size_t>(m_chunkSpace) * sizeof(phChunk));
		std::memcpy(m_chunks, oldChunks, static_cast<std::size_t>(m_chunkCount) * sizeof(phChunk));
		phFree(oldChunks);
	}

	phChunk* chunk = m_chunks + m_chunkCount;
	chunk->blocks = static_cast<phBlock*>(phAlloc(ph_chunkSize));
	phAssert(chunk->blocks != nullptr);
	int32 blockSize = s_blockSizes[index];
	chunk->blockSize = blockSize;
	// Any remainder of the chunk is left unused. For 640-byte blocks that gives 6 blocks and 256
	// spare bytes; for 96-byte blocks, 42 blocks and 64 spare bytes.
	int32 blockCount = ph_chunkSize / blockSize;
	phAssert(blockCount * blockSize <= ph_chunkSize);
	char* base = reinterpret_cast<char*>(chunk->blocks);
	for (int32 i = 0; i < blockCount - 1; ++i)
	{
		phBlock* block = reinterpret_cast<phBlock*>(base + blockSize * i);
		block->next = reinterpret_cast<phBlock*>(base + blockSize * (i + 1));
	}
	phBlock* last = reinterpret_cast<phBlock*>(base + blockSize * (blockCount - 1));
	last->next = nullptr;

	// The first block goes to the caller; the list was empty, so the rest of the chunk becomes the
	// whole list.
	m_freeLists[index] = chunk->blocks->next;
	++m_chunkCount;

	return chunk->blocks;
}

void phBlockAllocator::Free(void* p, int32 size)
{
	if (size == 0)
	{
		return;
	}

	phAssert(0 < size && size <= ph_maxBlockSize);
	phAssert(p != nullptr);

	// The class comes only from the size passed in, so a size other than the one allocated with
	// puts the block on another class's list.
	int32 index = s_blockSizeLookup[size];
	phAssert(0 <= index && index < ph_blockSizes);

	phBlock* block = static_cast<phBlock*>(p);
	block->next = m_freeLists[index];
	m_freeLists[index] = block;
}
