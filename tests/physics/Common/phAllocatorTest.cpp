/*
 * Tests two allocators. The first is the block allocator: each request maps to the smallest size
 * class that holds it, blocks from a fresh chunk come out in address order, freed blocks are
 * reused last in, first out, and sizes outside the classes abort. The second is the stack
 * allocator. It serves requests from one fixed buffer, falls back to the heap when the buffer runs
 * out, and keeps every block at heap alignment. It tracks the most ever held and aborts when
 * blocks are freed out of order, freed twice, or exceed its entry limit.
 */
#include "Common/phBlockAllocator.h"
#include "Common/phStackAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
// Returns the signed byte offset from a to b, so that a positive result means b lies above a.
std::intptr_t Distance(void* a, void* b)
{
	return reinterpret_cast<std::intptr_t>(b) - reinterpret_cast<std::intptr_t>(a);
}

TEST(phBlockAllocator, RequestsMapToTheSmallestClassThatHoldsThem)
{
	phBlockAllocator allocator;
	ASSERT_TRUE(phBlockAllocator::s_blockSizeLookupInitialized);

	struct Case
	{
		int32 size;
		int32 blockSize;
	};
	const Case cases[] = {
		{1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 96}, {96, 96},
		{97, 128}, {129, 160}, {161, 192}, {193, 224}, {225, 256}, {257, 320}, {321, 384},
		{385, 448}, {449, 512}, {513, 640}, {600, 640}, {640, 640},
	};
	for (const Case& c : cases)
	{
		// The lookup table turns a request size into a class index, and the sizes table turns that
		// index back into the class size. For example, 17 maps to the class of size 32.
		EXPECT_EQ(phBlockAllocator::s_blockSizes[phBlockAllocator::s_blockSizeLookup[c.size]], c.blockSize)
			<< "size " << c.size;

		// A fresh chunk is cut into blocks in address order: consecutive allocations sit one
		// block apart.
		phBlockAllocator fresh;
		void* first = fresh.Allocate(c.size);
		void* second = fresh.Allocate(c.size);
		EXPECT_EQ(Distance(first, second), c.blockSize) << "size " << c.size;
		// The first block of a chunk must also meet the strictest fundamental alignment.
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % alignof(std::max_align_t), 0u);
		// Each block is filled to its full requested size, so a class smaller than the request
		// would spill into the neighbouring block.
		std::memset(first, 0xab, static_cast<size_t>(c.size));
		std::memset(second, 0xcd, static_cast<size_t>(c.size));
	}
}

TEST(phBlockAllocator, FreedBlocksAreReusedLastInFirstOut)
{
	phBlockAllocator allocator;
	void* a = allocator.Allocate(40);
	void* b = allocator.Allocate(64);
	void* c = allocator.Allocate(17);
	allocator.Free(a, 40);
	// The 64-byte class now has b on top of its free list, with a beneath it.
	allocator.Free(b, 64);
	// 40 and 64 share the 64-byte class: the last freed comes back first.
	EXPECT_EQ(allocator.Allocate(64), b);
	// A request of 33 also rounds up to 64, so it receives a, the next block on that free list.
	EXPECT_EQ(allocator.Allocate(33), a);
	allocator.Free(c, 17);
	// Requests of 17 and 32 share the 32-byte class, so c comes straight back.
	EXPECT_EQ(allocator.Allocate(32), c);

	// A size of zero yields a null pointer, and freeing null with size zero is accepted without
	// effect.
	EXPECT_EQ(allocator.Allocate(0), nullptr);
	allocator.Free(nullptr, 0);
}

TEST(phBlockAllocator, ManyChunksStayDistinctAndAreReused)
{
	// 640-byte blocks come six to a chunk, so this outgrows the first 128 chunk records.
	phBlockAllocator allocator;
	std::vector<void*> blocks;
	// At six blocks per chunk, 1000 blocks need 167 chunks.
	for (int i = 0; i < 1000; ++i)
	{
		void* p = allocator.Allocate(640);
		ASSERT_NE(p, nullptr);
		// Each block is tagged with the low byte of its index. If two blocks overlapped, a later
		// write would overwrite an earlier tag.
		std::memset(p, i & 0xff, 640);
		blocks.push_back(p);
	}
	std::set<void*> distinct(blocks.begin(), blocks.end());
	EXPECT_EQ(distinct.size(), blocks.size());
	for (int i = 0; i < 1000; ++i)
	{
		EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[639], i & 0xff);
	}

	for (void* p : blocks)
	{
		allocator.Free(p, 640);
	}
	std::set<void*> again;
	for (int i = 0; i < 1000; ++i)
	{
		// A request of 600 rounds up to the same 640-byte class, so every block should come from
		// the free list and no new chunk should be cut.
		again.insert(allocator.Allocate(600));
	}
	EXPECT_EQ(again, distinct);
}

TEST(phBlockAllocatorDeathTest, RequestsOutsideTheClassesAreCaught)
{
	// The threadsafe death-test style runs the dying statement in a freshly started child process.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	phBlockAllocator allocator;
	// The expected text is the failing assertion's expression.
	EXPECT_DEATH(allocator.Allocate(ph_maxBlockSize + 1), "size <= ph_maxBlockSize");
	EXPECT_DEATH(allocator.Allocate(-1), "0 < size");
	void* p = allocator.Allocate(32);
	// Free checks the size against the class limit just as Allocate does.
	EXPECT_DEATH(allocator.Free(p, 100000), "size <= ph_maxBlockSize");
	allocator.Free(p, 32);
}

struct StackAllocatorTest : testing::Test
{
	// This is only meaningful once base holds the first allocation, because that allocation starts
	// the buffer.
	bool InBuffer(void* p) const
	{
		std::intptr_t offset = Distance(base, p);
		return offset >= 0 && offset < ph_stackSize;
	}

	std::unique_ptr<phStackAllocator> allocator = std::make_unique<phStackAllocator>();
	void* base = nullptr;
};

TEST_F(StackAllocatorTest, AllocationsPastTheBufferComeFromTheHeap)
{
	// The first allocation begins at the start of the buffer, so it serves as the base for the
	// InBuffer checks.
	base = allocator->Allocate(100000);
	std::memset(base, 1, 100000);

	// Another 5000 bytes do not fit after 100000, while 1000 bytes do. The test therefore needs a
	// buffer of at least 101000 bytes and less than 105000.
	void* heap = allocator->Allocate(5000);
	EXPECT_FALSE(InBuffer(heap));
	std::memset(heap, 2, 5000);

	void* small = allocator->Allocate(1000);
	EXPECT_TRUE(InBuffer(small));
	// The heap allocation did not advance the buffer offset, so small sits directly after the
	// first block.
	EXPECT_EQ(Distance(base, small), 100000);
	std::memset(small, 3, 1000);

	// The peak counts heap blocks too: 100000 + 5000 + 1000 = 106000.
	EXPECT_EQ(allocator->GetMaxAllocation(), 106000);

	// Frees must run in reverse order of allocation, as MisuseIsCaught shows.
	allocator->Free(small);
	allocator->Free(heap);
	allocator->Free(base);

	// Everything was released: the whole buffer is free again.
	void* whole = allocator->Allocate(ph_stackSize);
	EXPECT_EQ(whole, base);
	allocator->Free(whole);
	// The peak is a high-water mark: freeing never lowers it, and a single block of the full
	// buffer size does not exceed it.
	EXPECT_EQ(allocator->GetMaxAllocation(), 106000);
}

TEST_F(StackAllocatorTest, BlocksKeepTheHeapAlignment)
{
	base = allocator->Allocate(3);
	void* next = allocator->Allocate(8 * 7);
	void* third = allocator->Allocate(1);
	EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % alignof(std::max_align_t), 0u);
	EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) % alignof(std::max_align_t), 0u);
	EXPECT_EQ(reinterpret_cast<std::uintptr_t>(third) % alignof(std::max_align_t), 0u);
	allocator->Free(third);
	allocator->Free(next);
	allocator->Free(base);
	// The peak sums the requested sizes (3 + 56 + 1 = 60) rather than the padded ones, even though
	// next and third start on aligned boundaries.
	EXPECT_EQ(allocator->GetMaxAllocation(), 3 + 56 + 1);
}

TEST_F(StackAllocatorTest, MisuseIsCaught)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	void* a = allocator->Allocate(16);
	void* b = allocator->Allocate(16);
	// Only the block on top of the stack, b, may be freed.
	EXPECT_DEATH(allocator->Free(a), "p == entry->data");
	allocator->Free(b);
	allocator->Free(a);
	// Once both blocks are gone, the entry count is zero, so a second free of a aborts.
	EXPECT_DEATH(allocator->Free(a), "m_entryCount > 0");

	std::vector<void*> live;
	for (int i = 0; i < ph_maxStackEntries; ++i)
	{
		live.push_back(allocator->Allocate(4));
	}
	// Every entry slot is in use, so one more allocation aborts even though 4 bytes would fit in
	// the buffer.
	EXPECT_DEATH(allocator->Allocate(4), "m_entryCount < ph_maxStackEntries");
	while (!live.empty())
	{
		// The blocks are released from the back, keeping to the stack order.
		allocator->Free(live.back());
		live.pop_back();
	}
}
}
