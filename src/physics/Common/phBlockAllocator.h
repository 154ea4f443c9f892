#pragma once

#include "Common/phSettings.h"

constexpr int32 ph_chunkSize = 4096;
// The largest request the size classes serve; every engine object the world pools must fit it
// (checked by static_assert where each is allocated).
constexpr int32 ph_maxBlockSize = 640;
constexpr int32 ph_blockSizes = 14;
constexpr int32 ph_chunkArrayIncrement = 128;

struct phBlock;
struct phChunk;

// A pool of small blocks in fourteen size classes, carved out of 4096-byte chunks. Freed blocks go
// back on their class's free list; chunks return to the heap only when the allocator is destroyed,
// which lets the world free all its objects at once.
class phBlockAllocator
{
public:
	phBlockAllocator();
	~phBlockAllocator();

	phBlockAllocator(const phBlockAllocator&) = delete;
	phBlockAllocator& operator=(const phBlockAllocator&) = delete;

	// A block of at least size bytes (1 to ph_maxBlockSize); null for 0.
	void* Allocate(int32 size);

	// Returns a block; size must be the size it was allocated with. A size of 0 does nothing.
	void Free(void* p, int32 size);

	// The size classes and the class of every request size (index 0 unused).
	static constexpr int32 s_blockSizes[ph_blockSizes] =
	{
		16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640,
	};
	static uint8 s_blockSizeLookup[ph_maxBlockSize + 1];
	static bool s_blockSizeLookupInitialized;

private:
	phChunk* m_chunks;
	int32 m_chunkCount;
	int32 m_chunkSpace;

	phBlock* m_freeLists[ph_blockSizes];
};
