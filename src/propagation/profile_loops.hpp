// Greatest values over the intermediate points of a profile without a
// division per point and value.
//
// Every such value is a sum of quotients (x / di, y / (d - di), z / ae). A
// block of points first gets estimates: the same sums with the quotients
// replaced by products with reciprocals, four points a vector operation, one
// division per point for 1 / (di (d - di)). With a bound on how far an
// estimate can be from the value, only the points whose estimates come near
// the greatest one are evaluated with the quotients, one after another. The
// greatest value and the first point that has it are therefore exactly those
// of the plain loop over all points.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The helpers below are inlined; no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lks::detail {

// Two doubles: one SSE2 register.
typedef double Vec __attribute__((vector_size(16)));
using Mask = decltype(Vec{} > Vec{});

constexpr int kLanes = 2;
constexpr int kProfileBlock = 512;  // points of a block (most profiles are one)
constexpr int kPartPoints = 64;     // points of a part, searched when near the greatest
constexpr int kBlockParts = kProfileBlock / kPartPoints;
constexpr int kPartVectors = kPartPoints / kLanes;

inline Vec splat(double x) { return Vec{x, x}; }
inline Vec maxOf(Vec a, Vec b) { return a > b ? a : b; }
inline Vec absOf(Vec a) { return (Vec)((Mask)a & 0x7fffffffffffffffLL); }
inline double maxLane(Vec a) { return std::max(a[0], a[1]); }
inline bool allZero(Vec a) { return a[0] == 0 && a[1] == 0; }
inline Vec load(const double* p) {
    Vec v;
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
struct PartTerms {
    Vec height = splat(0), perTx = splat(0), perRx = splat(0), perBoth = splat(0);
    Vec least = splat(HUGE_VAL);  // least 1 / (di (d - di))
    Vec finite = splat(0);        // stays 0 while h and 1 / (di (d - di)) are finite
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
        return allZero(finite) && least[0] > 0 && least[1] > 0 && moderate(b.height) && moderate(b.perTx) &&
               moderate(b.perRx) && moderate(b.perBoth);
    }
};

// Estimates of one value over a block of points, and per part of 64 points
// the greatest estimate and the bound.
struct BlockEstimates {
    double estimate[kProfileBlock];
    double greatest[kBlockParts], bound[kBlockParts];

    void put(int at, Vec e, Vec& partGreatest) {
        std::memcpy(estimate + at, &e, sizeof e);
        partGreatest = maxOf(partGreatest, e);
    }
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
    template <class Exact>
    void take(int first, int count, const BlockEstimates& b, Exact exact) {
        const int parts = (count + kPartPoints - 1) / kPartPoints;
        for (int p = 0; p < parts; ++p) reached = std::max(reached, b.greatest[p] - b.bound[p]);
        for (int p = 0; p < parts; ++p) {
            const double bound = b.bound[p];
            if (b.greatest[p] + bound < reached) continue;
            const int end = std::min(count, (p + 1) * kPartPoints);
            for (int k = p * kPartPoints; k < end; ++k) {
                if (b.estimate[k] + bound >= reached) plain(first + k, exact);
            }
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

// The points first .. last in blocks: fill(b, m, span, x, h) gets the
// distances x and heights h of points b .. b + m - 1 (span ≥ m of them
// readable), a vector at vectorAt(v, span) for v below vectorsOf(span): the
// last vector overlaps the one before it.
template <class Fill>
inline void forEachBlock(const double* di, const double* hi, int first, int last, Fill fill) {
    for (int b = first; b <= last; b += kProfileBlock) {
        const int m = std::min(kProfileBlock, last - b + 1);
        if (m >= kLanes) {
            fill(b, m, m, di + b, hi + b);
        } else {
            double x[kLanes], h[kLanes];  // fewer points than lanes: the last one repeated
            for (int k = 0; k < kLanes; ++k) x[k] = di[b + std::min(k, m - 1)], h[k] = hi[b + std::min(k, m - 1)];
            fill(b, m, kLanes, x, h);
        }
    }
}
inline int vectorsOf(int span) { return (span + kLanes - 1) / kLanes; }
inline int vectorAt(int v, int span) { return std::min(v * kLanes, span - kLanes); }

// The vectors 0 .. count - 1 of a block part by part: each(p, first, end).
template <class Each>
inline void forEachPart(int count, Each each) {
    for (int p = 0; p * kPartVectors < count; ++p)
        each(p, p * kPartVectors, std::min(count, (p + 1) * kPartVectors));
}

}  // namespace lks::detail
