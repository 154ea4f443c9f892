#pragma once
#include "fs/File.h"

namespace fs {

class MountImplPack;

// Reads one member of a pack; all members share the pack's stream, which is moved only when
// another reader used it in between. Reads never go outside the member.
class FilePack : public File {
public:
    FilePack(MountImplPack* pack, int start, int size);
    ~FilePack() override;

    int read(void* buffer, int length) override;
    int write(const void* data, int length) override;
    int tell() override { return m_pos; }
    void seek(int position) override { m_pos = position; }
    // To the member's end (the offset is not used).
    void seekEnd(int offset) override { m_pos = m_size; }
    void flush() override {}
    void close() override {}

private:
    WeakPtr<MountImplPack> m_pack;
    int m_start;
    int m_size;
    int m_pos = 0;
};

} // namespace fs
