/*
 * Evaluates exponentials and powers over arrays with the four-lane kernels exp4 and log4, which
 * the single-value functions also call so that their results match the batches.
 */
#include "propagation/vector_exp.hpp"

#include "common/cpu_dispatch.hpp"
#include "propagation/simd_math.hpp"

namespace lks {

namespace {

template <class Isa>
[[gnu::always_inline]] inline void expRun(const double* x, double* y, int n) {
    simd::apply4(x, y, n, 0.0, [](simd::V4d& v) __attribute__((always_inline)) { simd::exp4(v); });
}

template <class Isa>
[[gnu::always_inline]] inline void powRun(const double* x, double p, double* y, int n) {
    simd::apply4(x, y, n, 1.0, [p](simd::V4d& v) __attribute__((always_inline)) {
        // Each step overwrites v, so the order matters: for x = 8, p = 2 a lane holds about 2.079,
        // then 4.159, then 64.
        simd::log4(v);
        v = v * p;
        simd::exp4(v);
    });
}

LKS_SIMD_DISPATCH(expBatchOn, void(const double*, double*, int), expRun);
LKS_SIMD_DISPATCH(powBatchOn, void(const double*, double, double*, int), powRun);

}  // namespace

void expBatch(const double* x, double* y, int n) { expBatchOn(x, y, n); }

double expOne(double x) {
    simd::V4d v = {x, x, x, x};
    simd::exp4(v);
    return v[0];
}

void powBatch(const double* x, double p, double* y, int n) { powBatchOn(x, p, y, n); }

double logOne(double x) {
    // Passing p * logOne(x) to expOne retraces powBatch's steps for one value.
    simd::V4d v = {x, x, x, x};
    simd::log4(v);
    return v[0];
}

}  // namespace lks
