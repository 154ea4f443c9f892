#include "core/BitCollection.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <string>

// A binary of its own: it fills the process-wide registry.
TEST(BitCollectionLimit, NamesPastTheWordAreReportedAndNameNoBit)
{
    ErrorCapture errors;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(CollisionBits::bitMask("bit" + std::to_string(i)), 1u << i);
    EXPECT_EQ(errors.count(), 0u);

    EXPECT_EQ(CollisionBits::bitMask("thirtyThird"), 0u);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("thirtyThird"));
    // Reported once, when it is registered.
    EXPECT_EQ(CollisionBits::bitMask("thirtyThird"), 0u);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(CollisionBits::bitMask("bit0"), 1u);

    unsigned word = 0;
    CollisionBits::setBit(word, "thirtyThird", true);
    EXPECT_EQ(word, 0u);
}
