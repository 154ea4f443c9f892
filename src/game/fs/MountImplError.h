#pragma once
#include "fs/MountImpl.h"

namespace fs {

// The root's mount: every path under no other mount reaches it. Opens fail (and report unless
// silent), modification times are 0, removes and walks do nothing.
class MountImplError : public MountImpl {
public:
    StrongPtr<File> open(Node* node, const std::string& rest, const OpenOpts& opts) override;
    // Reported like a write-open.
    bool writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode) override;
};

} // namespace fs
