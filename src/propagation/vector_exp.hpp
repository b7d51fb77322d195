// e^x and x^p over arrays: the exponentials of the rain classes and of the
// melting layer, the powers of the class rates, four at a time (AVX2 where the
// processor has it, SSE2 pairs otherwise, the same doubles either way).
#pragma once

namespace lks {

// y[i] = e^x[i] for i < n, within one unit in the last place; x and y may be
// the same array. Below -746 the result is 0, above 710 infinite.
void expBatch(const double* x, double* y, int n);

// The double expBatch gives for x.
double expOne(double x);

// y[i] = x[i]^p for i < n, x[i] > 0, as e^(p ln x[i]) with the logarithm and
// the exponential of expBatch: within 2 |p ln x[i]| + 1 units in the last place.
void powBatch(const double* x, double p, double* y, int n);

// ln x within one unit in the last place: the logarithm powBatch uses.
double logOne(double x);

}  // namespace lks
