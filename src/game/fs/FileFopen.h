#pragma once
#include "fs/File.h"

#include <cstdio>

namespace fs {

// A file of an OS folder: one C runtime stream of its own.
class FileFopen : public File {
public:
    explicit FileFopen(FILE* stream) : m_stream(stream) {}
    ~FileFopen() override;

    int read(void* buffer, int length) override;
    int write(const void* data, int length) override;
    int tell() override;
    void seek(int position) override;
    void seekEnd(int offset) override;
    void flush() override;
    void close() override;

private:
    FILE* m_stream = nullptr;
};

} // namespace fs
