#pragma once
#include "base/RefCounted.h"
#include "fs/File.h"

#include <string>

namespace fs {

// The options of one open. Callers change the fields after construction.
class OpenOpts {
public:
    explicit OpenOpts(std::string path) : m_path(std::move(path)) {}

    // Resolves the path and opens through its mount; empty when the open fails (the mount has
    // reported it unless this was a silent read).
    StrongPtr<File> open() const;

    std::string m_path;
    // true: an existing file for reading; false: for writing.
    bool m_read = true;
    bool m_textMode = false;
    // Writing: a new, empty file that can also be read.
    bool m_newFile = true;
    // Reading: false makes a failed open silent (used to test for optional files). A failed open
    // for writing is always reported.
    bool m_reportErrors = true;
    // Writing without m_newFile: every write goes after the file's last byte.
    bool m_append = false;
};

inline OpenOpts openOptsFromPath(const std::string& path)
{
    return OpenOpts(path);
}

} // namespace fs
