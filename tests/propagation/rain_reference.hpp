// The rain classes of P.2001 C.2 written out height by height, with one
// meltingLayer call per slice, and path ends below, across and above the
// melting layer, short and long, with the terminals in one slice or many.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "propagation/rain.hpp"

namespace lks::rain_reference {

inline constexpr double kProb[25] = {0.000555, 0.000802, 0.001139, 0.001594, 0.002196, 0.002978, 0.003976,
                              0.005227, 0.006764, 0.008617, 0.010808, 0.013346, 0.016225, 0.019419,
                              0.022881, 0.026542, 0.030312, 0.034081, 0.037724, 0.04111,  0.044104,
                              0.046583, 0.048439, 0.049589, 0.049978};

// C.2 path-averaged multiplier, every slice by itself
inline double pathFactor(double hrain, double hlo, double hhi) {
    const int slo = 1 + static_cast<int>(std::floor((hrain - hlo) / 100));
    const int shi = 1 + static_cast<int>(std::floor((hrain - hhi) / 100));
    if (slo == shi) return meltingLayer(0.5 * (hlo + hhi) - hrain);
    double G = 0;
    for (int s = std::max(shi, 1); s <= std::min(slo, 12); ++s) {
        if (s == slo)
            G += (hrain - 100 * (s - 1) - hlo) / (hhi - hlo) * meltingLayer(0.5 * (hlo - hrain - 100 * (s - 1)));
        else if (s == shi)
            G += (hhi - (hrain - 100 * s)) / (hhi - hlo) * meltingLayer(0.5 * (hhi - hrain - 100 * s));
        else
            G += 100 / (hhi - hlo) * meltingLayer(100 * (0.5 - s));
    }
    if (slo > 12) G += (hrain - 1200 - hlo) / (hhi - hlo);
    return G;
}

struct Ends {
    double lo, hi;
};

// Terminal heights against the median rain height hR
inline std::vector<Ends> pathEnds(double hR) {
    return {
        {hR - 3000, hR - 2900},               // below every rain height's melting layer
        {hR - 1510.3, hR - 1490.2},           // short climb, one or two slices
        {hR - 1234.5, hR - 1234.5 + 0.25},    // within one slice
        {hR - 2000, hR + 700},                // across the whole layer
        {hR - 700.7, hR + 1900.1},            // from inside the layer to above it
        {hR + 100 * 7, hR + 100 * 7 + 1e-9},  // on a slice boundary
        {hR + 2300, hR + 2350},               // near the top of the range
        {hR + 2400, hR + 2500},               // at the top: no rain at all
        // Upside down, as a troposcatter segment from a terminal on a summit
        // down to a lower common volume: slices of the upper end past the lower's.
        {hR - 400.5, hR - 1100.2},
        {hR + 150, hR - 1700},
    };
}

// The classes (multiplier G, probability P) of a path from lo to hi: the
// last one open is count - 1.
struct Classes {
    double G[kRainHeights], P[kRainHeights];
    int count;
};
inline Classes writtenOut(double hR, const Ends& e) {
    Classes c;
    int open = 0;
    c.G[0] = 1, c.P[0] = 0;
    for (int m = 0; m < kRainHeights; ++m) {
        const double hrain = hR + 100.0 * (m - 24);
        const double p = kProb[m <= 24 ? m : 48 - m];
        if (e.lo >= hrain) continue;
        if (hrain - 1200 >= e.hi) {
            c.P[open] += p;
            c.G[open] = 1;
        } else {
            c.G[open] = pathFactor(hrain, e.lo, e.hi);
            c.P[open] = p;
            if (m < kRainHeights - 1) c.G[++open] = 1, c.P[open] = 0;
        }
    }
    c.count = open + 1;
    return c;
}

}  // namespace lks::rain_reference
