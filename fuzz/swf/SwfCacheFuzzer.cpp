/*
 * Sets up the mount table once, then loads the fixed SWF file with each input as its cache.
 */
#include "fs/FuzzSetup.h"
#include "swf/SwfCacheExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string install = fuzz::setUp() + "/bin";
    fuzz::exerciseSwfCache(install, data, size);
    return 0;
}
