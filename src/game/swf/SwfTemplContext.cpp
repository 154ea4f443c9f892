#include "swf/SwfTemplContext.h"

#include "core/TemplDir.h"

namespace {
const bool s_registered = [] {
    setFirstTemplDirOpenHook(&generateSwfTemplates);
    return true;
}();
} // namespace

void generateSwfTemplates()
{
    // SWF files are not read yet: no sprite is exported, so there is nothing to write and the
    // templates already below "/objects/swf" stay as they are.
}
