// e^x on four doubles at once, for the loops over rain classes and melting
// layer slices. Only +, -, *, / and integer bit operations, no fused
// multiply-add: every lane gives the same double whether the compiler maps
// the four lanes onto SSE2 pairs or one AVX2 register, and one value alone
// gives the same double as in a batch. Accurate to within one unit in the
// last place.
#pragma once

namespace lks::simd {

using V4d = double __attribute__((vector_size(32)));
using V4i = long long __attribute__((vector_size(32)));

#define LKS_SPLAT(v) (::lks::simd::V4d{(v), (v), (v), (v)})

// x = k ln 2 + r with |r| ≤ ln 2 / 2 (Cody and Waite: ln 2 in two parts, the
// first with 32 significant bits so that k · kLn2Hi is exact for |k| < 2^21),
// e^r by its Taylor series to r^13 (remainder below 5e-18), and 2^k applied
// in two halves so that results down to the subnormals round once.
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
    const V4i shiftBits = (V4i)LKS_SPLAT(kShift);
    const V4i k1 = (V4i)t1 - shiftBits;
    const V4i k2 = ((V4i)t - shiftBits) - k1;
    const V4d s1 = (V4d)((k1 + 1023) << 52);
    const V4d s2 = (V4d)((k2 + 1023) << 52);
    x = y * s1 * s2;
}

}  // namespace lks::simd
