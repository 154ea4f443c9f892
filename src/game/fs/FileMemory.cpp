/*
 * Serves reads from its own copy of the bytes; a position outside them reads nothing, and writes
 * are refused with 0.
 */
#include "fs/FileMemory.h"

#include <algorithm>
#include <cstring>

namespace fs {

int FileMemory::read(void* buffer, int length)
{
    const int size = int(m_bytes.size());
    if (length <= 0 || m_pos < 0 || m_pos >= size)
        return 0;
    const int n = std::min(length, size - m_pos);
    std::memcpy(buffer, m_bytes.data() + m_pos, size_t(n));
    m_pos += n;
    return n;
}

int FileMemory::write(const void*, int)
{
    return 0;
}

} // namespace fs
