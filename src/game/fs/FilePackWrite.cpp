#include "fs/FilePackWrite.h"

#include "fs/MountImplPack.h"
#include "os/Files.h"
#include "base/ErrorReport.h"

namespace fs {

FilePackWrite::FilePackWrite(MountImplPack* pack, std::string memberPath, bool textMode)
    : m_pack(pack), m_memberPath(std::move(memberPath))
{
    // Beside the pack: the bytes are appended to it later. Text and binary are one on POSIX.
    m_stream = os::makeTempStream(pack->m_path, m_tempPath);
    if (!m_stream)
        m_handedOver = true;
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
    if (!m_stream || length <= 0)
        return 0;
    if (std::fwrite(data, size_t(length), 1, m_stream) != 1) {
        m_failed = true;
        return 0;
    }
    return 1;
}

int FilePackWrite::tell()
{
    return m_stream ? int(std::ftell(m_stream)) : 0;
}

void FilePackWrite::seek(int position)
{
    if (m_stream)
        std::fseek(m_stream, position, SEEK_SET);
}

void FilePackWrite::seekEnd(int offset)
{
    if (m_stream)
        std::fseek(m_stream, 0, SEEK_END);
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
    bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream) && !m_failed;
    m_handedOver = true;
    if (!pack || !ok) {
        os::removeFile(m_tempPath);
        std::fclose(m_stream);
        m_stream = nullptr;
        if (pack)
            reportError("Bad File at " + pack->m_path + ", 0 0 1: member " + m_memberPath + " could not be written");
        return false;
    }
    // Still open, and so still locked against sweeps, while the pack takes the bytes.
    bool added = pack->addFile(m_memberPath, m_tempPath);
    std::fclose(m_stream);
    m_stream = nullptr;
    return added;
}

void FilePackWrite::discard()
{
    if (m_handedOver)
        return;
    std::fclose(m_stream);
    m_stream = nullptr;
    m_handedOver = true;
    os::removeFile(m_tempPath);
}

} // namespace fs
