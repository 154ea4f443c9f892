#pragma once
// A folder mount that refuses to open some of its files, as the system does when the user has no
// right to read or write them: the files are still there, listed and dated, with their bytes.
// Mounted in place of a test tree's folder mount, it brings that failure to any test, also to
// one run as root, where taking the rights away would not stop a read.
#include "fs/MountImplFopen.h"
#include "fs/Node.h"
#include "fs/OpenOpts.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <set>
#include <string>

class RefusingMount : public fs::MountImplFopen {
public:
    explicit RefusingMount(std::string root) : MountImplFopen(std::move(root)) {}

    StrongPtr<fs::File> open(fs::Node* node, const std::string& rest, const fs::OpenOpts& opts) override
    {
        if (opts.m_read ? m_unreadable.count(relative(node, rest)) != 0 : refusesWrite(node, rest)) {
            if (!opts.m_read || opts.m_reportErrors)
                reportError(refusal(node, rest, opts.m_read, opts.m_textMode, opts.m_newFile));
            return StrongPtr<fs::File>();
        }
        return MountImplFopen::open(node, rest, opts);
    }

    bool writeAtomic(fs::Node* node, const std::string& rest, const void* data, int size, bool textMode) override
    {
        if (refusesWrite(node, rest)) {
            fs::tellWriteFailure(node, rest, textMode, "permission denied");
            return false;
        }
        return MountImplFopen::writeAtomic(node, rest, data, size, textMode);
    }

    // Renaming onto an unwritable name is refused too.
    bool rename(fs::Node* node, const std::string& rest, const std::string& newRest) override
    {
        if (refusesWrite(node, newRest))
            return false;
        return MountImplFopen::rename(node, rest, newRest);
    }

    // Paths below the mounted folder, without a leading "/": "config/config.xml".
    std::set<std::string> m_unreadable;
    std::set<std::string> m_unwritable;
    // Every write refused, as in a folder the user may only read.
    bool m_readOnly = false;

private:
    bool refusesWrite(const fs::Node* node, const std::string& rest) const
    {
        return m_readOnly || m_unwritable.count(relative(node, rest)) != 0;
    }
    std::string relative(const fs::Node* node, const std::string& rest) const
    {
        std::string path = relativePath(node, rest);
        return path.empty() || path[0] != '/' ? path : path.substr(1);
    }
    static std::string refusal(const fs::Node* node, const std::string& rest, bool read, bool textMode, bool newFile)
    {
        return formatString("Bad File at %s, %d %d %d: ", fs::virtualPath(node, rest), int(read), int(textMode),
                            int(newFile)) +
               "permission denied";
    }
};
