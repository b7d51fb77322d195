// The instruction-set level: what the processor and LKS_SIMD choose, and a
// lowered level that holds for a scope only.
#include <gtest/gtest.h>

#include "common/cpu_dispatch.hpp"

namespace {

using lks::simd::Level;

// A null lksSimd stands for an unset variable. Only the exact text "sse2" lowers the level:
// capitals, a trailing blank or an empty value leave the processor's own level in force.
TEST(CpuDispatch, LevelFromProcessorAndEnvironment) {
    struct Case {
        bool avx2;
        const char* lksSimd;
        Level expected;
    } cases[] = {
        {true, nullptr, Level::avx2},       {false, nullptr, Level::baseline},
        {true, "sse2", Level::baseline},    {false, "sse2", Level::baseline},
        {true, "", Level::avx2},            {true, "avx2", Level::avx2},
        {false, "avx2", Level::baseline},   // never above what the processor has
        {true, "SSE2", Level::avx2},        {true, "sse2 ", Level::avx2},
    };
    // The null pointer is replaced in the message, because streaming a null char pointer is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(lks::simd::chooseLevel(c.avx2, c.lksSimd), c.expected)
            << c.avx2 << " '" << (c.lksSimd ? c.lksSimd : "(unset)") << "'";
}

TEST(CpuDispatch, ScopedLevelLowersUntilItEndsAndNeverRaises) {
    const Level supported = lks::simd::supportedLevel();
    EXPECT_EQ(lks::simd::activeLevel(), supported);
    {
        const lks::simd::ScopedLevel baseline(Level::baseline);
        EXPECT_EQ(lks::simd::activeLevel(), Level::baseline);
        {
            // The request for avx2 inside the baseline scope gives `supported`, so on a processor
            // without AVX2 the level stays at baseline. Each scope's end must bring back the level
            // before it.
            const lks::simd::ScopedLevel avx2(Level::avx2);
            EXPECT_EQ(lks::simd::activeLevel(), supported);
        }
        EXPECT_EQ(lks::simd::activeLevel(), Level::baseline);
    }
    EXPECT_EQ(lks::simd::activeLevel(), supported);
}

}  // namespace
