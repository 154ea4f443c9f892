/*
 * Forwards each listed file or folder to its callback when one is set.
 */
#include "fs/WalkInfo.h"

namespace fs {

void WalkInfo::file(const std::string& name) const
{
    if (m_onFile)
        m_onFile(name);
}

WalkInfo WalkInfo::dir(const std::string& name) const
{
    if (!m_onDir)
        return WalkInfo(1);
    return m_onDir(name);
}

} // namespace fs
