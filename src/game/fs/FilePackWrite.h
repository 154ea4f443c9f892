#pragma once
#include "fs/File.h"

#include <cstddef>
#include <string>

namespace fs {

class MountImplPack;

// Writes one member of a pack into memory; closing hands the finished bytes to the pack, which
// appends them to its working copy.
class FilePackWrite : public File {
public:
    FilePackWrite(MountImplPack* pack, std::string memberPath, bool textMode);
    ~FilePackWrite() override;

    bool isOpen() const { return !m_handedOver; }

    int read(void* buffer, int length) override;
    // One block: 1 when it was written whole, else 0 (and the member is not added on close).
    int write(const void* data, int length) override;
    int tell() override;
    void seek(int position) override;
    void seekEnd(int offset) override;
    void flush() override {}
    void close() override;

    // Closes and hands the member over; true when the pack took it. A second call does nothing.
    bool commit();
    // Closes and drops the bytes written.
    void discard();

private:
    WeakPtr<MountImplPack> m_pack;
    bool m_handedOver = false;
    std::string m_memberPath;
    std::string m_bytes;
    size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace fs
