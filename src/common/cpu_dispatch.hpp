// Run-time choice between an AVX2 build and a baseline (SSE2) build of the
// same loop, made once per process from what the processor has.
//
// A kernel is a function template over the instruction set, `template <class
// Isa> R kernel(Args...)`, written once; one line makes it callable:
//
//     LKS_SIMD_DISPATCH(meltingLayerBatch, void(double*, int), meltingLayerRun);
//
// compiles `meltingLayerRun<simd::Avx2>` for AVX2 and
// `meltingLayerRun<simd::Baseline>` for the baseline, everything they call
// inlined into each (GCC's flatten), and defines `meltingLayerBatch(dh, n)`,
// which calls the one of the active level. Extra template arguments of the
// kernel follow its name; put `template <...>` before the line to make the
// dispatcher a template too. The kernel reads `Isa::kAvx2` where the two
// builds must differ (vector width, an intrinsic).
//
// Rules that keep the two builds giving the same doubles, bit for bit:
// - No fused multiply-add: no std::fma, no FMA intrinsics, no "fma" in a
//   target attribute. A fused a * b + c rounds once where the baseline rounds
//   twice.
// - -ffp-contract=off is load-bearing. It is set in src/CMakeLists.txt on
//   lks_propagation and lks_link, the two libraries that hold kernels.
//   Without it the compiler may fuse a multiply and an add on its own
//   wherever the target has FMA (-march=native, a later target attribute),
//   and the AVX2 and baseline results part in the last bit. A kernel in
//   another library needs the same option there.
// - The vector width may change how a loop is cut into vectors, never the
//   order in which a value's own operations are done: sums that run over
//   points are added in point order, whatever the lanes.
// - Keep the plain reference beside each fast path (the loop over every point,
//   the direct formula) and a test comparing them, and add the kernel to the
//   parity test (tests/link/test_simd_variants.cpp), which runs every kernel
//   at every level the processor has in one process.
//
// LKS_SIMD=sse2 in the environment keeps the baseline build on a processor
// with AVX2, to compare the two from outside.
#pragma once

#include <atomic>

#if defined(__x86_64__)
#define LKS_SIMD_HAS_AVX2_BUILD 1
#else
#define LKS_SIMD_HAS_AVX2_BUILD 0
#endif

namespace lks::simd {

enum class Level { baseline, avx2 };

// The instruction sets a kernel is instantiated for
struct Baseline {
    static constexpr bool kAvx2 = false;
};
struct Avx2 {
    static constexpr bool kAvx2 = true;
};

// The level for a processor with or without AVX2 and the value of LKS_SIMD
// (null when unset): "sse2" keeps the baseline; any other value changes nothing.
Level chooseLevel(bool processorHasAvx2, const char* lksSimd);

// What this processor and LKS_SIMD allow, worked out once.
Level supportedLevel();

namespace detail {
// The level in force: the one process-wide setting of the core, fixed at
// first use and lowered only for a while by a ScopedLevel.
inline std::atomic<Level>& activeLevelSlot() {
    static std::atomic<Level> level{supportedLevel()};
    return level;
}
}  // namespace detail

// The level the dispatchers run now: supportedLevel() unless a ScopedLevel
// lowered it.
inline Level activeLevel() { return detail::activeLevelSlot().load(std::memory_order_relaxed); }

// Runs the dispatchers at `level` (at most supportedLevel()) until it goes out
// of scope: tests compare the builds in one process with it. Every build
// gives the same doubles, so a calculation running meanwhile in another thread
// gives the same results at either level.
class ScopedLevel {
public:
    explicit ScopedLevel(Level level)
        : previous_(detail::activeLevelSlot().exchange(level < supportedLevel() ? level : supportedLevel())) {}
    ~ScopedLevel() { detail::activeLevelSlot().store(previous_); }
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    Level previous_;
};

template <class Signature, auto kAvx2Kernel, auto kBaselineKernel>
struct Dispatch;

// Both builds of one kernel and the call that picks one.
template <class R, class... Args, R (*kAvx2Kernel)(Args...), R (*kBaselineKernel)(Args...)>
struct Dispatch<R(Args...), kAvx2Kernel, kBaselineKernel> {
#if LKS_SIMD_HAS_AVX2_BUILD
    [[gnu::target("avx2"), gnu::flatten]] static R avx2(Args... args) { return kAvx2Kernel(args...); }
#endif
    [[gnu::flatten]] static R baseline(Args... args) { return kBaselineKernel(args...); }

    R operator()(Args... args) const {
#if LKS_SIMD_HAS_AVX2_BUILD
        if (activeLevel() == Level::avx2) return avx2(args...);
#endif
        return baseline(args...);
    }
};

}  // namespace lks::simd

#if LKS_SIMD_HAS_AVX2_BUILD
#define LKS_SIMD_DISPATCH(name, signature, kernel, ...)                                        \
    constexpr ::lks::simd::Dispatch<signature, &kernel<::lks::simd::Avx2 __VA_OPT__(, ) __VA_ARGS__>, \
                                    &kernel<::lks::simd::Baseline __VA_OPT__(, ) __VA_ARGS__>>          \
        name {}
#else
#define LKS_SIMD_DISPATCH(name, signature, kernel, ...)                                            \
    constexpr ::lks::simd::Dispatch<signature, &kernel<::lks::simd::Baseline __VA_OPT__(, ) __VA_ARGS__>, \
                                    &kernel<::lks::simd::Baseline __VA_OPT__(, ) __VA_ARGS__>>          \
        name {}
#endif
