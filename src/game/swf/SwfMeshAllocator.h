#pragma once
#include "base/RefCounted.h"
#include "swf/SwfMeshPool.h"

#include <memory>
#include <new>
#include <type_traits>

// The allocator of a shape's mesh arrays: from the heap, or from the pool of the cache load that
// filled them. Moving an array moves its pool along; a copy goes to the heap, so copies never
// eat pool room. Pool memory is given back with the pool, not piece by piece.
template <class T>
class SwfMeshAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    SwfMeshAllocator() = default;
    explicit SwfMeshAllocator(SwfMeshPool* pool) : m_pool(pool) {}
    template <class U>
    SwfMeshAllocator(const SwfMeshAllocator<U>& o) : m_pool(o.pool())
    {
    }

    T* allocate(size_t n)
    {
        if (m_pool && n <= size_t(-1) / sizeof(T))
            if (void* p = m_pool->take(n * sizeof(T)))
                return static_cast<T*>(p);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        if (!m_pool || !m_pool->owns(p))
            std::allocator<T>().deallocate(p, n);
    }
    SwfMeshAllocator select_on_container_copy_construction() const { return SwfMeshAllocator(); }

    SwfMeshPool* pool() const { return m_pool.get(); }
    template <class U>
    bool operator==(const SwfMeshAllocator<U>& o) const
    {
        return pool() == o.pool();
    }

private:
    StrongPtr<SwfMeshPool> m_pool;
};
