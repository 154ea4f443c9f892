/*
 * Runs the setup once through a static initialiser, then loads and walks each input as an SWF
 * image.
 */
#include "fs/FuzzSetup.h"
#include "swf/SwfExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz::setUp();
        return true;
    }();
    (void)ready;
    fuzz::exerciseSwf(data, size);
    return 0;
}
