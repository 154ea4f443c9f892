#pragma once
#include "base/RefCounted.h"
#include "os/LargeBlock.h"

#include <cstddef>

// One block for the meshes a load takes from a cache, sized from the records when the cache is
// checked: the shapes' arrays are carved from it back to back instead of each from the heap, so
// filling tens of megabytes touches fresh memory in large pages. Nothing is given back before
// the last array holding the pool is gone.
class SwfMeshPool : public RefCounted {
public:
    // bytes: the sum of roomFor over the arrays it is meant to hold.
    explicit SwfMeshPool(size_t bytes);

    // What an array of that many bytes takes of the pool.
    static size_t roomFor(size_t bytes);
    // Room for bytes more, aligned to 8, or null when the block is used up.
    void* take(size_t bytes);
    bool owns(const void* p) const;

private:
    os::LargeBlock m_block;
    size_t m_used = 0;
};
