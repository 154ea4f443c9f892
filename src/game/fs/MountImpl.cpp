/*
 * Defaults shared by mount kinds: whole-file replacement is refused with a report, files are named
 * by their virtual path, and mount-relative paths are built from the node's path.
 */
#include "fs/MountImpl.h"

#include "fs/Node.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

namespace fs {

bool MountImpl::writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode)
{
    // The report takes the file system's usual shape for a write that creates a file: read 0, the
    // text mode, new file 1.
    reportError(formatString("Bad File at %s, %d %d %d: this mount cannot replace a file whole", virtualPath(node, rest), 0,
                             int(textMode), 1));
    return false;
}

std::string MountImpl::osPath(Node* node, const std::string& rest)
{
    return virtualPath(node, rest);
}

std::string MountImpl::relativePath(const Node* node, const std::string& rest) const
{
    return node->pathFrom(m_node.get()) + "/" + rest;
}

} // namespace fs
