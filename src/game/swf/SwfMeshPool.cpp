/*
 * Hands out consecutive 8-aligned slices of one large block by moving a single used count forward,
 * and never frees a slice on its own. Under AddressSanitizer the whole block starts poisoned. Each
 * slice is unpoisoned only for the bytes asked, so the rounding and the red zone between slices
 * stay poisoned.
 */
#include "swf/SwfMeshPool.h"

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define HV_MESH_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HV_MESH_POOL_ASAN 1
#endif
#endif
#ifdef HV_MESH_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under AddressSanitizer the arrays are kept apart by poisoned bytes, so one array's overrun is
// reported instead of reading its neighbour.
#ifdef HV_MESH_POOL_ASAN
constexpr size_t redZone = 16;
#else
constexpr size_t redZone = 0;
#endif

} // namespace

SwfMeshPool::SwfMeshPool(size_t bytes) : m_block(bytes)
{
#ifdef HV_MESH_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(m_block.data(), m_block.size());
#endif
}

// Rounds up to a multiple of 8, then adds the red zone: 13 bytes take 16, or 32 under
// AddressSanitizer. For a size near the top of size_t the sum wraps to a small value.
size_t SwfMeshPool::roomFor(size_t bytes) { return ((bytes + 7) & ~size_t(7)) + redZone; }

void* SwfMeshPool::take(size_t bytes)
{
    size_t room = roomFor(bytes);
    // room < bytes catches that wrapped sum. Comparing against size minus used, instead of forming
    // used plus room, cannot overflow.
    if (room < bytes || room > m_block.size() - m_used)
        return nullptr;
    void* p = m_block.data() + m_used;
    m_used += room;
#ifdef HV_MESH_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
    return p;
}

bool SwfMeshPool::owns(const void* p) const
{
    // std::less and std::less_equal give a total order on any pointers, so a pointer from another
    // allocation compares without undefined behaviour.
    std::less_equal<const void*> le;
    std::less<const void*> lt;
    return m_block.data() && le(m_block.data(), p) && lt(p, m_block.data() + m_block.size());
}
