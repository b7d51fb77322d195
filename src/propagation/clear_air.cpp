#include "propagation/clear_air.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/numbers.hpp"

namespace lks {

namespace {

// P.2001 B.2: notional zero-fade percentage of one path segment
double segmentQ(double K, double f, double phiDeg, double dca, double eca, double hca) {
    const double qw = K * std::pow(dca, 3.1) * std::pow(1 + eca, -1.29) * std::pow(f, 0.8) * std::pow(10.0, -0.00089 * hca);
    const double c2phi = std::pow(std::abs(std::cos(2 * phiDeg * std::numbers::pi / 180)), 0.7);
    const double lat = std::abs(phiDeg) <= 45 ? 1.1 + c2phi : 1.1 - c2phi;
    double cg = 10.5 - 5.6 * std::log10(lat) - 2.7 * std::log10(dca) + 1.7 * std::log10(1 + eca);
    if (cg > 10.8) cg = 10.8;
    return qw * std::pow(10.0, -0.1 * cg);
}

}  // namespace

double clearAirPrelim(const PathGeometry& g, const GeoClimate& gc) {
    const double K = std::pow(10.0, -4.6 - 0.0027 * gc.dNdz01);
    const double f = g.freqGHz, phi = gc.midLat;
    // B.3: line of sight uses the whole path, trans-horizon the two horizon segments
    if (g.losPath) return segmentQ(K, f, phi, g.pathKm, g.inclination, g.loAltM);
    const double hlt = g.heights[g.txHorizonIdx], hlr = g.heights[g.rxHorizonIdx];
    const double qt = segmentQ(K, f, phi, g.txHorizonKm, std::abs(g.txElevMrad), std::min(g.txAltM, hlt));
    const double qr = segmentQ(K, f, phi, g.rxHorizonKm, std::abs(g.rxElevMrad), std::min(g.rxAltM, hlr));
    return std::max(qt, qr);
}

FadeModel fadeModel(double q0ca, const RainState& rs) {
    FadeModel fm;
    fm.q0ca = q0ca <= 0 ? 1e-9 : q0ca;
    fm.qt = 3.576 - 1.955 * std::log10(fm.q0ca);
    fm.qs = -4.05 - 2.35 * std::log10(fm.q0ca);
    fm.clearWeight = 1 - rs.rainProbPct / 100;
    fm.rainWeight = rs.rainProbPct / 100;
    fm.rain = rainCurve(rs);
    fm.rainState = rs;
    return fm;
}

// P.2001 B.4: fading (A ≥ 0) and enhancement (A < 0)
double clearAirExceedance(const FadeModel& fm, double A) {
    if (A >= 0) {
        const double t = std::pow(10.0, -0.05 * A);
        const double qa = 2 + (1 + 0.3 * t) * std::pow(10.0, -0.016 * A) * (fm.qt + 4.3 * (t + A / 800));
        return 100 * (1 - std::exp(-std::pow(10.0, -0.05 * qa * A) * std::numbers::ln2));
    }
    const double t = std::pow(10.0, 0.05 * A);
    const double qe = 8 + (1 + 0.3 * t) * std::pow(10.0, 0.035 * A) * (fm.qs + 12 * (t - A / 800));
    return 100 * std::exp(-std::pow(10.0, 0.05 * qe * A) * std::numbers::ln2);
}

double fadeExceedance(const FadeModel& fm, double A) {
    return fm.clearWeight * clearAirExceedance(fm, A) + fm.rainWeight * rainExceedance(fm.rain, A);
}

// P.2001 Attachment I: bracketing, then bisection
double fadeDepth(const FadeModel& fm, double q, FadeSearch* info) {
    long evals = 0;
    auto Q = [&](double A) {
        ++evals;
        return fadeExceedance(fm, A);
    };
    double step = 10, aHigh = 5, aLow = -5;
    double qHigh = Q(aHigh), qLow = Q(aLow);
    int passes = 0;
    for (int k = 0; k < 10; ++k) {
        if (qHigh > q) {
            aLow = aHigh;
            qLow = qHigh;
            step *= 2;
            aHigh += step;
            qHigh = Q(aHigh);
        } else if (qLow < q) {
            aHigh = aLow;
            qHigh = qLow;
            step *= 2;
            aLow -= step;
            qLow = Q(aLow);
        } else {
            break;
        }
        ++passes;
    }
    const long halvings = roundToInt(step / 0.01) + 1;
    double aTry = (aLow + aHigh) / 2;
    for (long k = 0; k < halvings; ++k) {
        aTry = (aLow + aHigh) / 2;
        // From here on every halving gives this same midpoint.
        if (aTry == aLow || aTry == aHigh) break;
        if (Q(aTry) < q) aHigh = aTry;
        else aLow = aTry;
    }
    if (info) {
        info->bracketPasses = passes;
        info->bracketed = qHigh <= q && q <= qLow;
        info->halvings = halvings;
        info->evaluations = evals;
    }
    return aTry;
}

}  // namespace lks
