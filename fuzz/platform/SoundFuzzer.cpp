#include "fs/FuzzSetup.h"
#include "platform/SoundExercise.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string install = [] {
        const std::string root = fuzz::setUp();
        // No sound is heard: SDL's dummy driver mixes as a real device would.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        if (!os::audioInit(16, &error)) {
            std::fprintf(stderr, "sound fuzzer: no audio: %s\n", error.c_str());
            std::abort();
        }
        return root + "/bin";
    }();
    fuzz::exerciseSoundFile(data, size, install);
    return 0;
}
