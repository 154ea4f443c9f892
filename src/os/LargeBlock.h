#pragma once
#include <cstddef>
#include <cstdint>

namespace os {

// A large block of zeroed memory mapped straight from the system, asking for large pages: the
// first touch of fresh memory then costs one fault per 2 MiB instead of one per 4 KiB, which
// dominates filling tens of megabytes (in virtual machines each fault is dear). Move-only.
class LargeBlock {
public:
    LargeBlock() = default;
    // An empty block when bytes is 0 or the system refuses the mapping.
    explicit LargeBlock(size_t bytes);
    ~LargeBlock();
    LargeBlock(LargeBlock&& o) noexcept;
    LargeBlock& operator=(LargeBlock&& o) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    void release();
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace os
