#pragma once
#include <cstddef>
#include <vector>

namespace swftes {

// Memory for one shape's tessellation, taken by bumping a pointer through blocks of growing size
// (block k holds 2048 << k bytes) and given back all at once by reset, so the next shape reuses
// the same blocks. Allocations are zero-filled and aligned for any type.
class BlockArena {
public:
    BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena();

    void* allocate(size_t bytes);
    template <class T>
    T* make(size_t count)
    {
        return static_cast<T*>(allocate(count * sizeof(T)));
    }
    void reset();

private:
    std::vector<char*> m_blocks;
    size_t m_nextBlock = 0;
    char* m_free = nullptr;
    size_t m_freeBytes = 0;
};

// The process's arena, shared by every tessellation (all on the main thread).
BlockArena& blockArena();

} // namespace swftes
