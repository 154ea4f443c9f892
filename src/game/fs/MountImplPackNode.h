#pragma once
#include "base/RefCounted.h"

#include <cstdint>
#include <map>
#include <string>

namespace fs {

// Where one member's bytes lie in its pack and when it was added; 16 bytes on disk.
struct PackEntry {
    int32_t m_offset = 0;
    int32_t m_size = 0;
    int64_t m_modTime = 0;
};

// One folder of a pack's table of contents.
class MountImplPackNode : public RefCounted {
public:
    // Names are 0 to 999 bytes; folders nest at most this deep below the root.
    static constexpr int kMaxNameLength = 999;
    static constexpr int kMaxDepth = 64;

    // Appends the folder record: the members in name order, then the subfolders' records.
    void write(std::string& out) const;

    // Reads a root folder record from the bytes of a table. Every count, name length, nesting
    // depth and member range is checked before it is used: members must lie within the member
    // data, from byte 4 up to dataEnd. Null, with the reason, when the table is damaged.
    static StrongPtr<MountImplPackNode> read(const unsigned char* table, size_t size, int64_t dataEnd,
                                             int64_t tableOffset, std::string& error);

    std::map<std::string, StrongPtr<MountImplPackNode>> m_dirs;
    std::map<std::string, PackEntry> m_files;
};

} // namespace fs
