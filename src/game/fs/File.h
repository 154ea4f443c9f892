#pragma once
#include "base/RefCounted.h"

namespace fs {

// An open file of the virtual file system. Positions and sizes are 32-bit.
class File : public RefCounted {
public:
    // Reads up to length bytes at the position; returns the bytes read.
    virtual int read(void* buffer, int length) = 0;
    // Writes length bytes at the position; returns the bytes written, except a pack member's
    // writer, which writes one block and returns 1 when it was written whole, else 0.
    virtual int write(const void* data, int length) = 0;
    virtual int tell() = 0;
    // From the start.
    virtual void seek(int position) = 0;
    // From the file's last byte: 0 is the position just past it.
    virtual void seekEnd(int offset) = 0;
    virtual void flush() = 0;
    // No operation but destruction may follow.
    virtual void close() = 0;
    // The size in bytes; the position is kept.
    virtual int size();
};

} // namespace fs
