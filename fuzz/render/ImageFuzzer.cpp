/*
 * Sets up the tree and starts the image library once, then checks each input as a PNG file in the
 * assets folder.
 */
#include "fs/FuzzSetup.h"
#include "render/ImageExercise.h"

#include <IL/il.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string sources = [] {
        const std::string root = fuzz::setUp();
        ilInit();
        return root + "/assets";
    }();
    fuzz::exercisePngFile(data, size, sources);
    return 0;
}
