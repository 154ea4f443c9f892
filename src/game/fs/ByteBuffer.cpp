/*
 * Reads and writes ByteBuffer's little-endian layout over one byte vector whose size is its
 * capacity: m_size marks the contents and m_position the next read. Every read goes through take,
 * which checks the range before advancing, so read, skip and the typed reads fail without moving
 * when too few bytes remain. Appends grow the vector and extend m_size.
 */
#include "fs/ByteBuffer.h"

#include "fs/OpenOpts.h"
#include "base/ErrorReport.h"

#include <cstring>

bool ByteBuffer::loadFile(const std::string& path)
{
    fs::OpenOpts opts(path);
    opts.m_reportErrors = false;
    StrongPtr<fs::File> file = opts.open();
    if (!file)
        return false;
    // A negative size counts as empty; the vector never shrinks, so bytes past m_size can remain
    // from earlier contents.
    int size = file->size();
    if (size < 0)
        size = 0;
    if (int(m_bytes.size()) < size)
        m_bytes.resize(size_t(size));
    int got = size > 0 ? file->read(m_bytes.data(), size) : 0;
    file->close();
    // A file that shrank while it was read holds only what arrived.
    m_size = got > 0 ? got : 0;
    m_position = 0;
    return true;
}

void ByteBuffer::assign(const void* data, int size)
{
    m_size = 0;
    m_position = 0;
    append(data, size);
}

const uint8_t* ByteBuffer::take(int n)
{
    // Negative n, or more than remains, fails; n of 0 succeeds and returns the current read
    // pointer.
    if (n < 0 || n > remaining())
        return nullptr;
    const uint8_t* p = m_bytes.data() + m_position;
    m_position += n;
    return p;
}

bool ByteBuffer::read(void* out, int n)
{
    const uint8_t* p = take(n);
    if (!p)
        return false;
    if (n > 0)
        std::memcpy(out, p, size_t(n));
    return true;
}

bool ByteBuffer::skip(int n)
{
    return take(n) != nullptr;
}

bool ByteBuffer::readInt32(int32_t& out)
{
    uint8_t b[4];
    if (!read(b, 4))
        return false;
    // Byte 0 is lowest: bytes 01 00 00 00 give 1, and FF FF FF FF give -1.
    out = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

bool ByteBuffer::readFloat(float& out)
{
    int32_t bits;
    if (!readInt32(bits))
        return false;
    // The float takes the integer's bit pattern unchanged, matching appendFloat.
    std::memcpy(&out, &bits, 4);
    return true;
}

bool ByteBuffer::readU8(uint8_t& out)
{
    return read(&out, 1);
}

bool ByteBuffer::readString(std::string& out, bool quiet)
{
    int start = m_position;
    int32_t n;
    if (!readInt32(n))
        return false;
    // On a bad count the position returns to start, before the length prefix, so the whole string
    // read is undone.
    if (n < 0 || n >= kMaxStringLength) {
        if (!quiet)
            reportAssertion("size < 1000", __FILE__, __LINE__);
        m_position = start;
        return false;
    }
    const uint8_t* p = take(n);
    if (!p) {
        m_position = start;
        return false;
    }
    out.assign(reinterpret_cast<const char*>(p), size_t(n));
    return true;
}

void ByteBuffer::append(const void* data, int n)
{
    if (n <= 0)
        return;
    // The sum is formed in size_t, so adding the two ints cannot overflow int.
    size_t need = size_t(m_size) + size_t(n);
    if (m_bytes.size() < need)
        m_bytes.resize(need);
    std::memcpy(m_bytes.data() + m_size, data, size_t(n));
    m_size += n;
}

void ByteBuffer::appendInt32(int32_t v)
{
    uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    append(b, 4);
}

void ByteBuffer::appendFloat(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    appendInt32(bits);
}

void ByteBuffer::appendU8(uint8_t v)
{
    append(&v, 1);
}

void ByteBuffer::appendString(const std::string& s)
{
    appendInt32(int32_t(s.size()));
    append(s.data(), int(s.size()));
}
