/*
 * Bump allocation through growing blocks, plus the one shared arena; reset keeps the blocks for
 * reuse, and only destruction frees them.
 */
#include "swf/BlockArena.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace swftes {

namespace {
constexpr size_t align = alignof(std::max_align_t);
size_t blockSize(size_t k) { return size_t(2048) << k; }
} // namespace

BlockArena::~BlockArena()
{
    for (char* b : m_blocks)
        std::free(b);
}

void* BlockArena::allocate(size_t bytes)
{
    // With an alignment of 16, a request for 100 bytes rounds to 112 and a request for zero takes
    // 16, so each pointer handed out stays aligned.
    bytes = (bytes + align - 1) & ~(align - 1);
    if (bytes == 0)
        bytes = align;
    // A request that does not fit gives up the rest of the current block and moves on, mallocing
    // each block on first use; past 40 blocks it throws.
    while (m_freeBytes < bytes) {
        if (m_nextBlock >= 40)
            throw std::bad_alloc();
        if (m_nextBlock == m_blocks.size()) {
            char* b = static_cast<char*>(std::malloc(blockSize(m_nextBlock)));
            if (!b)
                throw std::bad_alloc();
            m_blocks.push_back(b);
        }
        m_free = m_blocks[m_nextBlock];
        m_freeBytes = blockSize(m_nextBlock);
        ++m_nextBlock;
    }
    void* p = m_free;
    m_free += bytes;
    m_freeBytes -= bytes;
    std::memset(p, 0, bytes);
    return p;
}

void BlockArena::reset()
{
    m_nextBlock = 0;
    m_free = nullptr;
    m_freeBytes = 0;
}

BlockArena& blockArena()
{
    static BlockArena arena;
    return arena;
}

} // namespace swftes
