#include "propagation/vector_exp.hpp"

#include "propagation/profile_loops.hpp"
#include "propagation/simd_math.hpp"

namespace lks {

namespace {

[[gnu::always_inline]] inline void expRun(const double* x, double* y, int n) {
    simd::apply4(x, y, n, 0.0, [](simd::V4d& v) __attribute__((always_inline)) { simd::exp4(v); });
}

[[gnu::always_inline]] inline void powRun(const double* x, double p, double* y, int n) {
    simd::apply4(x, y, n, 1.0, [p](simd::V4d& v) __attribute__((always_inline)) {
        simd::log4(v);
        v = v * p;
        simd::exp4(v);
    });
}

#if defined(LKS_AVX2_VARIANTS)
LKS_AVX2_VARIANT void expBatchAvx2(const double* x, double* y, int n) { expRun(x, y, n); }
LKS_AVX2_VARIANT void powBatchAvx2(const double* x, double p, double* y, int n) { powRun(x, p, y, n); }
#endif

}  // namespace

void expBatch(const double* x, double* y, int n) {
#if defined(LKS_AVX2_VARIANTS)
    if (detail::hasAvx2()) return expBatchAvx2(x, y, n);
#endif
    detail::expBatchBaseline(x, y, n);
}

double expOne(double x) {
    simd::V4d v = {x, x, x, x};
    simd::exp4(v);
    return v[0];
}

void powBatch(const double* x, double p, double* y, int n) {
#if defined(LKS_AVX2_VARIANTS)
    if (detail::hasAvx2()) return powBatchAvx2(x, p, y, n);
#endif
    detail::powBatchBaseline(x, p, y, n);
}

double logOne(double x) {
    simd::V4d v = {x, x, x, x};
    simd::log4(v);
    return v[0];
}

LKS_BASE_VARIANT void detail::expBatchBaseline(const double* x, double* y, int n) { expRun(x, y, n); }

LKS_BASE_VARIANT void detail::powBatchBaseline(const double* x, double p, double* y, int n) {
    powRun(x, p, y, n);
}

}  // namespace lks
