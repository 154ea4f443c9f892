/*
 * Sets up the mounted tree once, then exercises each input as a font file.
 */
#include "fs/FuzzSetup.h"
#include "render/FontExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string install = fuzz::setUp() + "/bin";
    fuzz::exerciseFontFile(data, size, install);
    return 0;
}
