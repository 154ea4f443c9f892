/*
 * Counts itself in the pack's m_openReaders while it lives, and reads through readAt at the
 * member's start plus its position, clipped to the member's size.
 */
#include "fs/FilePack.h"

#include "fs/MountImplPack.h"
#include "base/ErrorReport.h"

#include <algorithm>

namespace fs {

FilePack::FilePack(MountImplPack* pack, int start, int size) : m_pack(pack), m_start(start), m_size(size)
{
    ++pack->m_openReaders;
}

FilePack::~FilePack()
{
    // A pack that is already gone is not touched.
    if (MountImplPack* pack = m_pack.get())
        --pack->m_openReaders;
}

int FilePack::read(void* buffer, int length)
{
    MountImplPack* pack = m_pack.get();
    if (!pack || length <= 0 || m_pos < 0 || m_pos >= m_size)
        return 0;
    int n = std::min(length, m_size - m_pos);
    // The offset is formed in 64 bits, so a start near the int limit cannot overflow.
    int got = pack->readAt(int64_t(m_start) + m_pos, buffer, n);
    m_pos += got;
    return got;
}

int FilePack::write(const void* data, int length)
{
    ZIB_ASSERT(false);
    return 0;
}

} // namespace fs
