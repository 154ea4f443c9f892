/*
 * Wraps one C stream; once close has cleared it, every operation does nothing and returns 0, and
 * the destructor closes it.
 */
#include "fs/FileFopen.h"

namespace fs {

FileFopen::~FileFopen()
{
    close();
}

int FileFopen::read(void* buffer, int length)
{
    if (!m_stream || length <= 0)
        return 0;
    // fread's count of bytes is returned, which is short at the end of the file or on an error.
    return int(std::fread(buffer, 1, size_t(length), m_stream));
}

int FileFopen::write(const void* data, int length)
{
    if (!m_stream || length <= 0)
        return 0;
    return int(std::fwrite(data, 1, size_t(length), m_stream));
}

int FileFopen::tell()
{
    return m_stream ? int(std::ftell(m_stream)) : 0;
}

void FileFopen::seek(int position)
{
    if (m_stream)
        std::fseek(m_stream, position, SEEK_SET);
}

void FileFopen::seekEnd(int offset)
{
    if (m_stream)
        std::fseek(m_stream, offset, SEEK_END);
}

void FileFopen::flush()
{
    if (m_stream)
        std::fflush(m_stream);
}

void FileFopen::close()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}

} // namespace fs
