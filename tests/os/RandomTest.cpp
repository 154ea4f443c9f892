/*
 * Checks that os::rand gives a fixed sequence after os::srand, restarts it when reseeded with the
 * same seed, and covers the whole range from 0 to RAND_MAX15.
 */
#include "os/Random.h"

#include <gtest/gtest.h>

TEST(Random, FifteenBitSequenceFromSeed)
{
    os::srand(1);
    EXPECT_EQ(os::rand(), 41);
    EXPECT_EQ(os::rand(), 18467);
    EXPECT_EQ(os::rand(), 6334);

    os::srand(1);
    EXPECT_EQ(os::rand(), 41); // reseeding restarts the sequence

    // lo starts at the top of the 15-bit range and hi at its bottom, so the first draw moves both.
    int lo = 32767, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        int r = os::rand();
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, os::RAND_MAX15);
}
