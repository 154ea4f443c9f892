#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Nobody answers boxes in a test run.
    setenv("HALVOREEN_AUTO_RETRY", "1", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
