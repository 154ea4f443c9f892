/*
 * Fuzz entry that runs each input through the configuration exercise.
 */
#include "fs/ConfigExercise.h"
#include "fs/FuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::setUp();
    fuzz::exerciseConfig(data, size);
    return 0;
}
