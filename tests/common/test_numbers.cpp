#include <gtest/gtest.h>

#include "common/numbers.hpp"

using namespace lks;

TEST(Numbers, DatFormatIsTwentyFourCharacters) {
    EXPECT_EQ(formatDatNumber(30), " 3.0000000000000000E+001");
    EXPECT_EQ(formatDatNumber(-97), "-9.7000000000000000E+001");
    EXPECT_EQ(formatDatNumber(0.152), " 1.5200000000000000E-001");
    EXPECT_EQ(formatDatNumber(0), " 0.0000000000000000E+000");
}
