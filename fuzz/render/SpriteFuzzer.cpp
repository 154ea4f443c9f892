/*
 * Writes the shared sprite pack once into the install folder, then exercises each input as a
 * sprite file.
 */
#include "fs/FuzzSetup.h"
#include "render/SpriteExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz::putSpritePack(fuzz::setUp() + "/bin");
        return true;
    }();
    (void)ready;
    fuzz::exerciseSpriteFile(data, size);
    return 0;
}
