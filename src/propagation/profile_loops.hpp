// Loops over the intermediate points of a profile that the compiler can
// vectorise: the per-point values are computed a block at a time into a
// small array (same arithmetic per point; vector division and addition
// round exactly as scalar ones), then used in order, one point after another.
#pragma once
#include <algorithm>

namespace lks::detail {

constexpr int kProfileBlock = 64;

// For i = first .. last in order: use(i, value(i)).
template <class Value, class Use>
inline void forEachPoint(int first, int last, Value value, Use use) {
    double v[kProfileBlock];
    for (int b = first; b <= last; b += kProfileBlock) {
        const int m = std::min(kProfileBlock, last - b + 1);
        for (int k = 0; k < m; ++k) v[k] = value(b + k);
        for (int k = 0; k < m; ++k) use(b + k, v[k]);
    }
}

// As forEachPoint with two values per point.
template <class Value1, class Value2, class Use>
inline void forEachPoint2(int first, int last, Value1 value1, Value2 value2, Use use) {
    double v1[kProfileBlock], v2[kProfileBlock];
    for (int b = first; b <= last; b += kProfileBlock) {
        const int m = std::min(kProfileBlock, last - b + 1);
        for (int k = 0; k < m; ++k) v1[k] = value1(b + k);
        for (int k = 0; k < m; ++k) v2[k] = value2(b + k);
        for (int k = 0; k < m; ++k) use(b + k, v1[k], v2[k]);
    }
}

}  // namespace lks::detail
