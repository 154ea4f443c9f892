/*
 * Fuzz entry that reads each input as a shape and exercises it.
 */
#include "fs/FuzzSetup.h"
#include "physical/ShapeExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::setUp();
    fuzz::exerciseShape(data, size);
    return 0;
}
