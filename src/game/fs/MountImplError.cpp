/*
 * The root mount's failures: an open reports unless it is a silent read, and a whole-file
 * replacement is reported by opening for write.
 */
#include "fs/MountImplError.h"

#include "fs/Node.h"
#include "fs/OpenOpts.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

namespace fs {

StrongPtr<File> MountImplError::open(Node* node, const std::string& rest, const OpenOpts& opts)
{
    if (!opts.m_read || opts.m_reportErrors) {
        reportError(formatString("Bad File at %s, %d %d %d: no mount for path", virtualPath(node, rest),
                                 int(opts.m_read), int(opts.m_textMode), int(opts.m_newFile)));
    }
    return StrongPtr<File>();
}

bool MountImplError::writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode)
{
    // A write-open with the same path and text mode, so the report reads like any failed write:
    // read 0 and the caller's text mode.
    OpenOpts opts(virtualPath(node, rest));
    opts.m_read = false;
    opts.m_textMode = textMode;
    open(node, rest, opts);
    return false;
}

} // namespace fs
