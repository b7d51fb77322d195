#include "propagation/vector_exp.hpp"

#include <cstring>

#include "propagation/simd_exp.hpp"

namespace lks {

namespace {

[[gnu::always_inline]] inline void expRun(const double* x, double* y, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        simd::V4d v;
        std::memcpy(&v, x + i, sizeof v);
        simd::exp4(v);
        std::memcpy(y + i, &v, sizeof v);
    }
    if (i < n) {
        const int rest = n - i;  // 1 to 3
        simd::V4d v = {x[i], rest > 1 ? x[i + 1] : 0.0, rest > 2 ? x[i + 2] : 0.0, 0.0};
        simd::exp4(v);
        y[i] = v[0];
        if (rest > 1) y[i + 1] = v[1];
        if (rest > 2) y[i + 2] = v[2];
    }
}

}  // namespace

[[gnu::target_clones("avx2", "default")]] void expBatch(const double* x, double* y, int n) { expRun(x, y, n); }

double expOne(double x) {
    simd::V4d v = {x, x, x, x};
    simd::exp4(v);
    return v[0];
}

void detail::expBatchBaseline(const double* x, double* y, int n) { expRun(x, y, n); }

}  // namespace lks
