// Greatest values over the intermediate points of a profile without a
// division per point and value.
//
// Every such value is a sum of quotients (x / di, y / (d - di), z / ae). A
// block of points first gets estimates: the same sums with the quotients
// replaced by products with reciprocals, two or four points a vector
// operation, one division per point for 1 / (di (d - di)). With a bound on how far an
// estimate can be from the value, only the points whose estimates come near
// the greatest one are evaluated with the quotients, one after another. The
// greatest value and the first point that has it are therefore exactly those
// of the plain loop over all points.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/cpu_dispatch.hpp"

#if LKS_SIMD_HAS_AVX2_BUILD
#include <immintrin.h>
#endif

// The helpers take and return vectors by value. GCC warns that a vector of
// four doubles is returned differently with and without AVX (-Wpsabi); every
// helper is inlined into the loops of one build, so none crosses a call. The
// warning is off for the helpers here, and a file with such loops turns it off
// for itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace lks::detail {

// Two doubles (SSE2) or four (AVX2); the helpers take either.
typedef double Vec2 __attribute__((vector_size(16)));
typedef double Vec4 __attribute__((vector_size(32)));
// The vector of a build (simd::Baseline or simd::Avx2)
template <class Isa>
using VecOf = std::conditional_t<Isa::kAvx2, Vec4, Vec2>;

template <class V>
constexpr int lanesOf = sizeof(V) / sizeof(double);
constexpr int kProfileBlock = 512;  // points of a block (most profiles are one)
constexpr int kPartPoints = 64;     // points of a part, searched when near the greatest
constexpr int kBlockParts = kProfileBlock / kPartPoints;

template <class V>
inline V splat(double x) {
    return V{} + x;
}
template <class V>
inline V maxOf(V a, V b) {
    return a > b ? a : b;
}
template <class V>
inline V absOf(V a) {
    using Mask = decltype(a > a);
    return (V)((Mask)a & 0x7fffffffffffffffLL);
}
template <class V>
inline double maxLane(V a) {
    double m = a[0];
    for (int k = 1; k < lanesOf<V>; ++k) m = std::max(m, a[k]);
    return m;
}
template <class V>
inline bool allAbove(V a, double x) {
    bool all = true;
    for (int k = 0; k < lanesOf<V>; ++k) all = all && a[k] > x;
    return all;
}
// Bit k set where lane k is at least x
#if LKS_SIMD_HAS_AVX2_BUILD
inline unsigned lanesAtLeast(Vec2 a, double x) { return _mm_movemask_pd(_mm_cmpge_pd(a, _mm_set1_pd(x))); }
__attribute__((target("avx2"))) inline unsigned lanesAtLeast(Vec4 a, double x) {
    return _mm256_movemask_pd(_mm256_cmp_pd(a, _mm256_set1_pd(x), _CMP_GE_OQ));
}
#else
template <class V>
inline unsigned lanesAtLeast(V a, double x) {
    unsigned bits = 0;
    for (int k = 0; k < lanesOf<V>; ++k) bits |= a[k] >= x ? 1u << k : 0u;
    return bits;
}
#endif
template <class V>
inline bool allZero(V a) {
    bool all = true;
    for (int k = 0; k < lanesOf<V>; ++k) all = all && a[k] == 0;
    return all;
}
template <class V>
inline V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// An estimate built from products with reciprocals and sums differs from the
// value of the same terms with quotients by a few units of the last place of
// the largest term. The bounds below are hundreds of times wider, taken from
// bounds on the terms over a part of the profile. Every input and term bound
// is below kLargestTerm (no product overflows), so whatever underflows costs
// far less than the absolute part.
constexpr double kRelativeSlack = 1e-13;
constexpr double kAbsoluteSlack = 1e-200;
constexpr double kLargestTerm = 1e30;
inline bool moderate(double x) { return std::fabs(x) < kLargestTerm; }
inline double slackOf(double mag) { return mag * kRelativeSlack + kAbsoluteSlack; }

// Bound on ν|ν| estimated as h |h| x, for |h| ≤ hMag known within slackOf(hMag)
// and the Fresnel factor x ≤ xMax known within a few units of the last place.
inline double signedSquareBound(double hMag, double xMax) {
    const double eh = slackOf(hMag);
    return xMax * ((2.001 * hMag + 1.001 * eh) * eh + hMag * hMag * kRelativeSlack) + kAbsoluteSlack;
}

// Over a part: the greatest |h|, 1 / di, 1 / (d - di), 1 / (di (d - di)) and
// whether every point lies inside the path with a finite height.
template <class Vec>
struct PartTerms {
    Vec height = splat<Vec>(0), perTx = splat<Vec>(0), perRx = splat<Vec>(0), perBoth = splat<Vec>(0);
    Vec least = splat<Vec>(HUGE_VAL);  // least 1 / (di (d - di))
    Vec finite = splat<Vec>(0);        // stays 0 while h and 1 / (di (d - di)) are finite
    void put(Vec h, Vec r, Vec rdi, Vec rdd) {
        finite += (h + r) * 0;
        least = least < r ? least : r;
        height = maxOf(height, absOf(h));
        perTx = maxOf(perTx, rdi);
        perRx = maxOf(perRx, rdd);
        perBoth = maxOf(perBoth, r);
    }
    // Scalars of the part; false when a point is outside or a bound is not finite
    // (or so large that a product could overflow).
    struct Bounds {
        double height, perTx, perRx, perBoth;
    };
    bool close(Bounds& b) const {
        b = {maxLane(height), maxLane(perTx), maxLane(perRx), maxLane(perBoth)};
        return allZero(finite) && allAbove(least, 0) && moderate(b.height) && moderate(b.perTx) &&
               moderate(b.perRx) && moderate(b.perBoth);
    }
};

// Estimates of one value over a block of points, and per part (kPartPoints)
// the greatest estimate and the bound.
struct BlockEstimates {
    double estimate[kProfileBlock];
    double greatest[kBlockParts], bound[kBlockParts];

    template <class Vec>
    void put(int at, Vec e, Vec& partGreatest) {
        std::memcpy(estimate + at, &e, sizeof e);
        partGreatest = maxOf(partGreatest, e);
    }
    template <class Vec>
    void close(int p, Vec partGreatest, double partBound) {
        greatest[p] = maxLane(partGreatest);
        bound[p] = partBound;
    }
};

// The greatest exact value over points visited in increasing order and the
// first point that has it, as `if (v > best) { best = v; at = i; }` finds
// them from the start values. The estimates may be of a strictly increasing
// function of the value (ν|ν| for ν).
struct FilteredMax {
    double best;
    int at;
    double reached = -HUGE_VAL;  // an estimate minus its bound: the value reaches at least this

    FilteredMax(double start, int startAt) : best(start), at(startAt) {}

    // Points first .. first + count - 1 with their estimates
    template <class Vec, class Exact>
    void take(int first, int count, int span, const BlockEstimates& b, Exact exact) {
        constexpr int kLanes = lanesOf<Vec>;
        const int parts = (count + kPartPoints - 1) / kPartPoints;
        for (int p = 0; p < parts; ++p) reached = std::max(reached, b.greatest[p] - b.bound[p]);
        for (int p = 0; p < parts; ++p) {
            const double least = reached - b.bound[p];  // of an estimate that may be the greatest
            if (b.greatest[p] < least) continue;
            const int end = std::min(count, (p + 1) * kPartPoints);
            // Points from..to - 1 of the vector at `at` whose estimates come near
            auto near = [&](int at, int from, int to) {
                for (unsigned bits = lanesAtLeast(load<Vec>(b.estimate + at), least); bits; bits &= bits - 1) {
                    const int j = at + __builtin_ctz(bits);
                    if (j >= from && j < to) plain(first + j, exact);
                }
            };
            // Four vectors of estimates at a time, then one
            int k = p * kPartPoints;
            for (; k + 4 * kLanes <= end; k += 4 * kLanes) {
                const double* e = b.estimate + k;
                const Vec g = maxOf(maxOf(load<Vec>(e), load<Vec>(e + kLanes)),
                                    maxOf(load<Vec>(e + 2 * kLanes), load<Vec>(e + 3 * kLanes)));
                if (!lanesAtLeast(g, least)) continue;
                for (int v = 0; v < 4; ++v) near(k + v * kLanes, k, end);
            }
            for (; k < end; k += kLanes) near(std::min(k, span - kLanes), k, end);
        }
    }

    template <class Exact>
    void plain(int i, Exact exact) {
        const double v = exact(i);
        if (v > best) {
            best = v;
            at = i;
        }
    }
};

// The points first ≥ 1 .. last in blocks: fill(b, m, span, x, h) gets the
// distances x and heights h of points b .. b + m - 1 (span ≥ m of them
// readable, and the point before them at x[-1], h[-1]), a vector at
// vectorAt(v, span) for v below vectorsOf(span): the last vector overlaps the
// one before it.
template <int kLanes, class Fill>
inline void forEachBlock(const double* di, const double* hi, int first, int last, Fill fill) {
    for (int b = first; b <= last; b += kProfileBlock) {
        const int m = std::min(kProfileBlock, last - b + 1);
        if (m >= kLanes) {
            fill(b, m, m, di + b, hi + b);
        } else {
            // Fewer points than lanes: the last one repeated, after the point before them
            double x[kLanes + 1], h[kLanes + 1];
            for (int k = 0; k <= kLanes; ++k) x[k] = di[b - 1 + std::min(k, m)], h[k] = hi[b - 1 + std::min(k, m)];
            fill(b, m, kLanes, x + 1, h + 1);
        }
    }
}
template <int kLanes>
inline int vectorsOf(int span) {
    return (span + kLanes - 1) / kLanes;
}
template <int kLanes>
inline int vectorAt(int v, int span) {
    return std::min(v * kLanes, span - kLanes);
}

// The vectors 0 .. count - 1 of a block part by part: each(p, first, end).
template <int kLanes, class Each>
inline void forEachPart(int count, Each each) {
    constexpr int kPartVectors = kPartPoints / kLanes;
    for (int p = 0; p * kPartVectors < count; ++p)
        each(p, p * kPartVectors, std::min(count, (p + 1) * kPartVectors));
}

}  // namespace lks::detail

#pragma GCC diagnostic pop
