// e^x and ln x on four doubles at once, for the loops over rain classes and
// melting layer slices. Only +, -, *, / and integer bit operations, no fused
// multiply-add: every lane gives the same double whether the compiler maps
// the four lanes onto SSE2 pairs or one AVX2 register, and one value alone
// (a splat) gives the same double as in a batch.
#pragma once
#include <cstring>

namespace lks::simd {

using V4d = double __attribute__((vector_size(32)));
using V4u = unsigned long long __attribute__((vector_size(32)));

#define LKS_SPLAT(v) (::lks::simd::V4d{(v), (v), (v), (v)})

// e^x within one unit in the last place, computed in place. x = k ln 2 + r
// with |r| ≤ ln 2 / 2 (Cody and Waite: ln 2 in two parts, the first with 32
// significant bits so that k · kLn2Hi is exact), e^r by its Taylor series to
// r^13 (remainder below 5e-18), and 2^k applied in two halves so that results
// down to the subnormals round once.
[[gnu::always_inline]] inline void exp4(V4d& x) {
    constexpr double kShift = 0x1.8p52;  // adding it rounds to an integer held in the low bits
    constexpr double kInvLn2 = 0x1.71547652b82fep0;
    constexpr double kLn2Hi = 0x1.62e42fee00000p-1;
    constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
    // Below -746 the result is 0, above 710 infinite; NaN passes through.
    x = x < LKS_SPLAT(-746.0) ? LKS_SPLAT(-746.0) : x;
    x = x > LKS_SPLAT(710.0) ? LKS_SPLAT(710.0) : x;
    const V4d t = x * kInvLn2 + kShift;
    const V4d k = t - kShift;
    const V4d r = (x - k * kLn2Hi) - k * kLn2Lo;
    // e^r - 1 = r + r^2 h(r), h(r) = 1/2! + r/3! + ... + r^11/13! evaluated
    // by Estrin's scheme: a short chain of dependent operations.
    const V4d r2 = r * r;
    const V4d r4 = r2 * r2;
    const V4d p0 = r * 0x1.5555555555555p-3 + 0.5;                    // 1/2!, 1/3!
    const V4d p1 = r * 0x1.1111111111111p-7 + 0x1.5555555555555p-5;  // 1/4!, 1/5!
    const V4d p2 = r * 0x1.a01a01a01a01ap-13 + 0x1.6c16c16c16c17p-10; // 1/6!, 1/7!
    const V4d p3 = r * 0x1.71de3a556c734p-19 + 0x1.a01a01a01a01ap-16; // 1/8!, 1/9!
    const V4d p4 = r * 0x1.ae64567f544e4p-26 + 0x1.27e4fb7789f5cp-22; // 1/10!, 1/11!
    const V4d p5 = r * 0x1.6124613a86d09p-33 + 0x1.1eed8eff8d898p-29; // 1/12!, 1/13!
    const V4d q0 = p1 * r2 + p0;
    const V4d q1 = p3 * r2 + p2;
    const V4d q2 = p5 * r2 + p4;
    const V4d h = (q2 * r4 + q1) * r4 + q0;
    const V4d y = 1.0 + (r + r2 * h);
    // 2^k = 2^k1 · 2^k2 with k1 near k/2: both halves are normal numbers.
    const V4d t1 = k * 0.5 + kShift;
    const V4u shiftBits = (V4u)LKS_SPLAT(kShift);
    const V4u k1 = (V4u)t1 - shiftBits;
    const V4u k2 = ((V4u)t - shiftBits) - k1;
    const V4d s1 = (V4d)((k1 + 1023) << 52);
    const V4d s2 = (V4d)((k2 + 1023) << 52);
    x = y * s1 * s2;
}

// ln x, computed in place: x = 2^k m with √½ ≤ m < √2, f = m - 1,
// s = f / (2 + f), ln(1 + f) = f - (f²/2 - s (f²/2 + R(s²))) with
// R(z) = 2z/3 + 2z²/5 + ... + 2z^10/21 (remainder below 1e-18 for |s| ≤ 0.172).
// 0 gives -inf, +inf gives +inf, negative numbers and NaN give NaN.
[[gnu::always_inline]] inline void log4(V4d& x) {
    constexpr double kLn2Hi = 0x1.62e42fee00000p-1;
    constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
    const V4d in = x;
    // Subnormals: scaled into the normal range first.
    const auto tiny = in < LKS_SPLAT(0x1p-1022);
    const V4d xs = tiny ? in * 0x1p54 : in;
    const V4u b = (V4u)xs;
    const V4u biased = b >> 52;  // exponent + 1023 (x > 0)
    V4d m = (V4d)((b & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);  // [1, 2)
    V4d k = (V4d)(biased | 0x4330000000000000ULL) - (0x1p52 + 1023);
    k = tiny ? k - 54 : k;
    const auto big = m > LKS_SPLAT(0x1.6a09e667f3bcdp0);  // √2
    m = big ? m * 0.5 : m;
    k = big ? k + 1 : k;
    const V4d f = m - 1;
    const V4d s = f / (2 + f);
    const V4d z = s * s;
    const V4d z2 = z * z;
    // R(z) = z (c1 + c2 z + ... + c10 z^9), c_i = 2 / (2i + 1), by Estrin's scheme
    const V4d a0 = z * 0x1.999999999999ap-2 + 0x1.5555555555555p-1;   // 2/3, 2/5
    const V4d a1 = z * 0x1.c71c71c71c71cp-3 + 0x1.2492492492492p-2;   // 2/7, 2/9
    const V4d a2 = z * 0x1.3b13b13b13b14p-3 + 0x1.745d1745d1746p-3;   // 2/11, 2/13
    const V4d a3 = z * 0x1.e1e1e1e1e1e1ep-4 + 0x1.1111111111111p-3;   // 2/15, 2/17
    const V4d a4 = z * 0x1.8618618618618p-4 + 0x1.af286bca1af28p-4;   // 2/19, 2/21
    const V4d z4 = z2 * z2;
    const V4d R = z * (((a4 * z2 + a3) * z4 + (a2 * z2 + a1)) * z2 + a0);
    const V4d hfsq = 0.5 * f * f;
    V4d r = k * kLn2Hi - ((hfsq - (s * (hfsq + R) + k * kLn2Lo)) - f);
    r = in == LKS_SPLAT(0.0) ? LKS_SPLAT(-__builtin_inf()) : r;
    r = in == LKS_SPLAT(__builtin_inf()) ? in : r;
    r = in < LKS_SPLAT(0.0) ? LKS_SPLAT(__builtin_nan("")) : r;
    r = in != in ? in : r;
    x = r;
}

// y[i] = fn(x[i]) four at a time; the last one to three lanes padded with `pad`.
template <class Fn>
[[gnu::always_inline]] inline void apply4(const double* x, double* y, int n, double pad, Fn fn) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        V4d v;
        std::memcpy(&v, x + i, sizeof v);
        fn(v);
        std::memcpy(y + i, &v, sizeof v);
    }
    if (i < n) {
        const int rest = n - i;  // 1 to 3
        V4d v = {x[i], rest > 1 ? x[i + 1] : pad, rest > 2 ? x[i + 2] : pad, pad};
        fn(v);
        y[i] = v[0];
        if (rest > 1) y[i + 1] = v[1];
        if (rest > 2) y[i + 2] = v[2];
    }
}

}  // namespace lks::simd
