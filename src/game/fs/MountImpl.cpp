#include "fs/MountImpl.h"

#include "fs/Node.h"
#include "fs/OpenOpts.h"

namespace fs {

bool MountImpl::writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode)
{
    OpenOpts opts(virtualPath(node, rest));
    opts.m_read = false;
    opts.m_textMode = textMode;
    StrongPtr<File> f = open(node, rest, opts);
    if (!f)
        return false;
    int written = size > 0 ? f->write(data, size) : 0;
    f->close();
    return written == size;
}

std::string MountImpl::relativePath(const Node* node, const std::string& rest) const
{
    return node->pathFrom(m_node.get()) + "/" + rest;
}

} // namespace fs
