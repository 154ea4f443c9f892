#pragma once
#include "base/RefCounted.h"

#include <cstdint>
#include <string>
#include <vector>

// A byte array with a size and a read position, for binary files read whole and parsed in
// place (sprite files) and for building such files. Numbers are little-endian: int32, float32
// and u8; a string is an int32 byte count followed by the bytes, without terminator.
//
// Every read is all or nothing: a read that would pass the last byte reads nothing, leaves the
// position where it is and returns false.
class ByteBuffer : public RefCounted {
public:
    // Strings are shorter than this.
    static constexpr int kMaxStringLength = 1000;

    // Reads the whole virtual file (a failed open is silent); false when it cannot be opened.
    bool loadFile(const std::string& path);
    // Replaces the contents by a copy of the bytes; the position goes to 0.
    void assign(const void* data, int size);

    int size() const { return m_size; }
    int position() const { return m_position; }
    int remaining() const { return m_size - m_position; }
    const uint8_t* data() const { return m_bytes.data(); }

    bool read(void* out, int n);
    // The next n bytes in place (valid until the buffer changes), or null.
    const uint8_t* take(int n);
    bool skip(int n);
    bool readInt32(int32_t& out);
    bool readFloat(float& out);
    bool readU8(uint8_t& out);
    // False for a byte count below 0 or of kMaxStringLength or more ("size < 1000"), reported as
    // a failed assertion unless quiet, and for a string past the end.
    bool readString(std::string& out, bool quiet = false);

    // Appending grows the array to exactly the new size when it is too small.
    void clear() { m_size = 0; m_position = 0; }
    void append(const void* data, int n);
    void appendInt32(int32_t v);
    void appendFloat(float v);
    void appendU8(uint8_t v);
    void appendString(const std::string& s);

    // The array; its size is the capacity, the first m_size bytes are the contents.
    std::vector<uint8_t> m_bytes;
    int m_size = 0;
    int m_position = 0;
};
