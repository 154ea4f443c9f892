/*
 * Loads each fuzz input as a pack file inside the save folder.
 */
#include "fs/FuzzSetup.h"
#include "fs/PackExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = fuzz::setUp();
    fuzz::exercisePack(root + "/save", data, size);
    return 0;
}
