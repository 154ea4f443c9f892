#include "os/LargeBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define HV_LARGE_BLOCK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HV_LARGE_BLOCK_ASAN 1
#endif
#endif
#ifdef HV_LARGE_BLOCK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace os {

namespace {

// The mapped length: whole pages, and under AddressSanitizer one more page beyond, so that a read
// past the block lands in poisoned memory and is reported like a heap overflow.
size_t mappedLength(size_t bytes)
{
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t length = (bytes + page - 1) / page * page;
#ifdef HV_LARGE_BLOCK_ASAN
    length += page;
#endif
    return length;
}

} // namespace

LargeBlock::LargeBlock(size_t bytes)
{
    if (bytes == 0 || bytes > size_t(1) << 46)
        return;
    size_t length = mappedLength(bytes);
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the block works the same, at the ordinary fault cost.
    madvise(p, length, MADV_HUGEPAGE);
#endif
    m_data = static_cast<uint8_t*>(p);
    m_size = bytes;
#ifdef HV_LARGE_BLOCK_ASAN
    ASAN_POISON_MEMORY_REGION(m_data + bytes, length - bytes);
#endif
}

LargeBlock::~LargeBlock() { release(); }

LargeBlock::LargeBlock(LargeBlock&& o) noexcept
    : m_data(std::exchange(o.m_data, nullptr)), m_size(std::exchange(o.m_size, 0))
{
}

LargeBlock& LargeBlock::operator=(LargeBlock&& o) noexcept
{
    if (this != &o) {
        release();
        m_data = std::exchange(o.m_data, nullptr);
        m_size = std::exchange(o.m_size, 0);
    }
    return *this;
}

void LargeBlock::release()
{
    if (m_data) {
        size_t length = mappedLength(m_size);
#ifdef HV_LARGE_BLOCK_ASAN
        ASAN_UNPOISON_MEMORY_REGION(m_data, length);
#endif
        munmap(m_data, length);
    }
    m_data = nullptr;
    m_size = 0;
}

} // namespace os
