// The fade-depth search of P.2001 Attachment I and the exceedance of B.4 and
// C.3 written out literally: every halving, every term recomputed per call.
// The reference against which the library's fast fadeDepth is checked.
#pragma once
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/numbers.hpp"
#include "propagation/clear_air.hpp"

namespace lks::literal {

// B.4 clear-air exceedance, as written
inline double clearAir(double q0ca, double A) {
    if (q0ca <= 0) q0ca = 1e-9;
    if (A >= 0) {
        const double qt = 3.576 - 1.955 * std::log10(q0ca);
        const double qa = 2 + (1 + 0.3 * std::pow(10.0, -0.05 * A)) * std::pow(10.0, -0.016 * A) *
                                  (qt + 4.3 * (std::pow(10.0, -0.05 * A) + A / 800));
        return 100 * (1 - std::exp(-std::pow(10.0, -0.05 * qa * A) * std::log(2.0)));
    }
    const double qs = -4.05 - 2.35 * std::log10(q0ca);
    const double qe = 8 + (1 + 0.3 * std::pow(10.0, 0.05 * A)) * std::pow(10.0, 0.035 * A) *
                              (qs + 12 * (std::pow(10.0, 0.05 * A) - A / 800));
    return 100 * std::exp(-std::pow(10.0, 0.05 * qe * A) * std::log(2.0));
}

// C.3 rain exceedance, as written (one pow per class)
inline double rain(const RainState& rs, double A) {
    if (A < 0) return 100;
    if (!rs.rainPossible) return 0;
    const double dr = std::max(rs.rainPathKm, 0.001);
    double s = 0;
    for (int m = 0; m < rs.classCount; ++m) {
        const double R = std::pow(A / (rs.classG[m] * dr * rs.effK), 1 / rs.effAlpha);
        s += rs.classP[m] * std::exp(-1.09 * R * (1 + rs.rateB1 * R) / (1 + rs.rateC1 * R));
    }
    return 100 * s;
}

inline double total(const FadeModel& fm, double A) {
    const double p0 = fm.rainState.rainProbPct;
    return (1 - p0 / 100) * clearAir(fm.q0ca, A) + (p0 / 100) * rain(fm.rainState, A);
}

// Attachment I, all N + 1 halvings.
template <class Qtot>
double fadeDepthWith(Qtot Q, double q) {
    double step = 10, aHigh = 5, aLow = -5;
    double qHigh = Q(aHigh), qLow = Q(aLow);
    for (int k = 0; k < 10; ++k) {
        if (qHigh > q) {
            aLow = aHigh;
            qLow = qHigh;
            step = 2 * step;
            aHigh = aHigh + step;
            qHigh = Q(aHigh);
        } else if (qLow < q) {
            aHigh = aLow;
            qHigh = qLow;
            step = 2 * step;
            aLow = aLow - step;
            qLow = Q(aLow);
        }
    }
    const long n = roundToInt(step / 0.01);
    double aTry = 0;
    for (long k = 0; k < n + 1; ++k) {
        aTry = (aLow + aHigh) / 2;
        if (Q(aTry) < q) aHigh = aTry;
        else aLow = aTry;
    }
    return aTry;
}

// Literal search over the library's Qtot: must give the very same double.
inline double fadeDepthSearch(const FadeModel& fm, double q) {
    return fadeDepthWith([&](double A) { return fadeExceedance(fm, A); }, q);
}

// Literal search over the literal Qtot: the unoptimised model.
inline double fadeDepthModel(const FadeModel& fm, double q) {
    return fadeDepthWith([&](double A) { return total(fm, A); }, q);
}

}  // namespace lks::literal
