#include "fs/FilePackWrite.h"

#include "fs/MountImplPack.h"
#include "base/ErrorReport.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace fs {

FilePackWrite::FilePackWrite(MountImplPack* pack, std::string memberPath, bool textMode)
    : m_pack(pack), m_memberPath(std::move(memberPath))
{
    // The bytes wait in memory, not in a file beside the pack: a save killed while the pack takes
    // them then leaves only the pack's own working copy behind. Text and binary are one on POSIX.
}

FilePackWrite::~FilePackWrite()
{
    close();
}

int FilePackWrite::read(void* buffer, int length)
{
    ZIB_ASSERT(0);
    return 0;
}

int FilePackWrite::write(const void* data, int length)
{
    if (m_handedOver || length <= 0)
        return 0;
    // A member never passes 2 GiB (the pack's offsets are 32-bit).
    if (int64_t(m_pos) + int64_t(length) > INT_MAX) {
        m_failed = true;
        return 0;
    }
    const size_t end = m_pos + size_t(length);
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_pos, data, size_t(length));
    m_pos = end;
    return 1;
}

int FilePackWrite::tell()
{
    return int(m_pos);
}

void FilePackWrite::seek(int position)
{
    // Past the end, like a file, the gap reads as zeros once something is written after it.
    m_pos = size_t(std::max(position, 0));
}

void FilePackWrite::seekEnd(int offset)
{
    m_pos = m_bytes.size();
}

void FilePackWrite::close()
{
    commit();
}

bool FilePackWrite::commit()
{
    if (m_handedOver)
        return false;
    MountImplPack* pack = m_pack.get();
    m_handedOver = true;
    if (!pack || m_failed) {
        m_bytes.clear();
        if (pack)
            reportError("Bad File at " + pack->m_path + ", 0 0 1: member " + m_memberPath + " could not be written");
        return false;
    }
    const bool added = pack->addFile(m_memberPath, m_bytes);
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    return added;
}

void FilePackWrite::discard()
{
    m_handedOver = true;
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

} // namespace fs
