#include "propagation/vector_exp.hpp"

#include <cstring>

#include "propagation/profile_loops.hpp"
#include "propagation/simd_math.hpp"

namespace lks {

namespace {

// y[i] = fn(x[i]) four at a time; the last one to three lanes padded with `pad`.
template <class Fn>
[[gnu::always_inline]] inline void run4(const double* x, double* y, int n, double pad, Fn fn) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        simd::V4d v;
        std::memcpy(&v, x + i, sizeof v);
        fn(v);
        std::memcpy(y + i, &v, sizeof v);
    }
    if (i < n) {
        const int rest = n - i;  // 1 to 3
        simd::V4d v = {x[i], rest > 1 ? x[i + 1] : pad, rest > 2 ? x[i + 2] : pad, pad};
        fn(v);
        y[i] = v[0];
        if (rest > 1) y[i + 1] = v[1];
        if (rest > 2) y[i + 2] = v[2];
    }
}

[[gnu::always_inline]] inline void expRun(const double* x, double* y, int n) {
    run4(x, y, n, 0.0, [](simd::V4d& v) __attribute__((always_inline)) { simd::exp4(v); });
}

[[gnu::always_inline]] inline void powRun(const double* x, double p, double* y, int n) {
    run4(x, y, n, 1.0, [p](simd::V4d& v) __attribute__((always_inline)) {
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

bool detail::useAvx2() { return detail::hasAvx2(); }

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
