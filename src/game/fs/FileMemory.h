#pragma once
#include "fs/File.h"

#include <string>

namespace fs {

// A file read from bytes held in memory (a save the game could not write yet). It takes no
// writes: the bytes are a copy, and the file they stand for is written another way.
class FileMemory : public File {
public:
    explicit FileMemory(std::string bytes) : m_bytes(std::move(bytes)) {}

    int read(void* buffer, int length) override;
    int write(const void* data, int length) override;
    int tell() override { return m_pos; }
    void seek(int position) override { m_pos = position; }
    void seekEnd(int offset) override { m_pos = int(m_bytes.size()) + offset; }
    void flush() override {}
    void close() override {}

private:
    std::string m_bytes;
    int m_pos = 0;
};

} // namespace fs
