/*
 * Fuzz entry that parses, expands and decodes each input as strings.
 */
#include "fs/FuzzSetup.h"
#include "fs/StringsExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::setUp();
    fuzz::exerciseStrings(data, size);
    return 0;
}
