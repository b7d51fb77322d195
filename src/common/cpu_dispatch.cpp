/*
 * Picks the kernel build for this process from the processor's AVX2 support and the LKS_SIMD
 * environment variable.
 */
#include "common/cpu_dispatch.hpp"

#include <cstdlib>
#include <string_view>

namespace lks::simd {

Level chooseLevel(bool processorHasAvx2, const char* lksSimd) {
    if (lksSimd && std::string_view(lksSimd) == "sse2") return Level::baseline;
    return processorHasAvx2 ? Level::avx2 : Level::baseline;
}

namespace {

bool processorHasAvx2() {
#if LKS_SIMD_HAS_AVX2_BUILD
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

Level supportedLevel() {
    // Initialised once, even if several threads arrive together, so later changes to LKS_SIMD have
    // no effect.
    static const Level level = chooseLevel(processorHasAvx2(), std::getenv("LKS_SIMD"));
    return level;
}

}  // namespace lks::simd
