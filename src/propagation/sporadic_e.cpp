/*
 * Computes the loss of a path reflected once or twice from a layer 120 km up, and merges the two
 * modes into one figure. The work is split by what depends on the time percentage:
 * prepareSubModel4 does the geometry, diffraction and map reading once per path, and subModel4At
 * then adds the interpolated foEs and the ionospheric loss. No state is kept between calls, so one
 * prepared path can serve many percentages in any order.
 */
#include "propagation/sporadic_e.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "propagation/diffraction.hpp"

namespace lks {

namespace {

constexpr double kEsHeightKm = 120;  // hes

// Free-space loss over a slant distance, with the program's constant of
// sub-model 1's Lbfs (P.2001 §3.11 rounds it to 92.4).
double freeSpaceLoss(double freqTermDb, double distKm) { return 92.44 + freqTermDb + 20 * std::log10(distKm); }

// G.2.6, G.3.6: diffraction parameter at one terminal
double terminalNu(double freqGHz, double horizonKm, double delta, double elevMrad) {
    // Cosine is even, so the root gives only the size of ν and the sign has to be put back from
    // delta. It is negative when the ray leaves above the terminal's horizon.
    const double nu = 3.651 * std::sqrt(1000 * freqGHz * horizonKm * (1 - std::cos(delta)) / std::cos(0.001 * elevMrad));
    return delta >= 0 ? nu : -nu;
}

// P.2001 G.1.1: which two maps, and the two logarithms of the interpolation
struct FoEsWeight {
    int lo = 1;  // between 1 and 10 %
    double logP = 0, logSpan = 1;
};

// p must be positive for the logarithm. The tests are strict, so 1 and 10 % both use the middle
// pair and give those maps' own values; below 0.1 % or above 50 % the formula extrapolates. For p
// = 20, lo is 2, logP is 0.301 and logSpan 0.699, so the result lies 43 % of the way from the 10 %
// map to the 50 % map.
FoEsWeight foEsWeight(double p) {
    FoEsWeight w;
    if (p < 1) w.lo = 0;
    else if (p > 10) w.lo = 2;
    constexpr double kPct[4] = {0.1, 1, 10, 50};
    w.logP = std::log10(p / kPct[w.lo]);
    w.logSpan = std::log10(kPct[w.lo + 1] / kPct[w.lo]);
    return w;
}

double foEsAt(const std::array<double, 4>& v, const FoEsWeight& w) {
    return v[w.lo] + (v[w.lo + 1] - v[w.lo]) * w.logP / w.logSpan;
}

}  // namespace

// P.2001 G.1.1
double foEsAt(const std::array<double, 4>& v, double p) { return foEsAt(v, foEsWeight(p)); }

// P.2001 G.2.2 to G.2.7, G.3.2 to G.3.7
SporadicEHop sporadicEHop(int hops, double f, double d, double ae, double txElevMrad, double rxElevMrad,
                          double txHorizonKm, double rxHorizonKm, const double* freqTermDb) {
    SporadicEHop h;
    const double alpha = d / (2 * hops * ae);
    const double top = ae + kEsHeightKm;
    // Law of cosines for one leg from ground to layer, alpha being its angle at the Earth's
    // centre; n hops have 2n equal legs. At d = 0 each leg is still 120 km, so the logarithm in
    // the loss stays finite.
    h.slantKm = 2 * hops * std::sqrt(ae * ae + top * top - 2 * ae * top * std::cos(alpha));
    h.freeSpaceDb = freeSpaceLoss(freqTermDb ? *freqTermDb : 20 * std::log10(f), h.slantKm);
    h.takeOffRad = 0.5 * std::numbers::pi - std::atan(ae * std::sin(alpha) / (kEsHeightKm + ae * (1 - std::cos(alpha)))) -
                   alpha;
    h.txDiffAngleRad = 0.001 * txElevMrad - h.takeOffRad;
    h.rxDiffAngleRad = 0.001 * rxElevMrad - h.takeOffRad;
    h.txNu = terminalNu(f, txHorizonKm, h.txDiffAngleRad, txElevMrad);
    h.rxNu = terminalNu(f, rxHorizonKm, h.rxDiffAngleRad, rxElevMrad);
    h.txLossDb = knifeEdgeLoss(h.txNu);
    h.rxLossDb = knifeEdgeLoss(h.rxNu);
    return h;
}

// P.2001 G.2.1, G.3.1
double ionosphericLoss(int hops, double f, double d, double foEs) {
    // GHz to MHz, the unit of foEs. The ratio enters squared, so doubling foEs quarters the first
    // term.
    const double ratio = 1000 * f / foEs;
    if (hops == 1) {
        const double v = d / 250, w = d / 2600;
        return (40 / (1 + d / 130 + v * v) + 0.2 * w * w) * ratio * ratio + std::exp((d - 1660) / 280);
    }
    // The lengths are twice those of one hop, so the first term equals that of a single hop over d
    // / 2.
    const double v = d / 500, w = d / 5200;
    return (40 / (1 + d / 260 + v * v) + 0.2 * w * w) * ratio * ratio + std::exp((d - 3220) / 560);
}

// P.2001 G.4.1
double sporadicELoss(double lbes1, double lbes2) {
    if (lbes1 < lbes2 - 20) return lbes1;
    if (lbes2 < lbes1 - 20) return lbes2;
    // Taken relative to the lower: losses of 10^4 dB and more would underflow.
    const double lo = std::min(lbes1, lbes2);
    // Power sum of the two modes: 150 and 150 dB give 146.99 dB.
    return lo - 10 * std::log10(std::pow(10.0, -0.1 * (lbes1 - lo)) + std::pow(10.0, -0.1 * (lbes2 - lo)));
}

std::array<double, 4> foEsMaps(const std::array<ItuGrid, 4>& foEs, GeoPoint at) {
    std::array<double, 4> v;
    const GridCell c = foEs[0].cell(at.latDeg, at.lonDeg);  // one grid for the four
    for (std::size_t k = 0; k < 4; ++k)
        v[k] = foEs[k].sameLayout(foEs[0]) ? foEs[k].at(c) : foEs[k].at(at.latDeg, at.lonDeg);
    return v;
}

SubModel4Terms subModel4Terms(double f, GeoPoint mid, const std::array<ItuGrid, 4>& foEs) {
    return {20 * std::log10(f), foEsMaps(foEs, mid)};
}

SubModel4Prepared prepareSubModel4(const PathGeometry& g, double ae, const GreatCirclePath& gcPath, GeoPoint mid,
                                   const std::array<ItuGrid, 4>& foEs, const SubModel4Terms* terms) {
    // The terms passed in must match g.freqGHz: free-space loss uses their logarithm, while
    // diffraction and ionospheric loss use g's frequency.
    const SubModel4Terms own = terms ? SubModel4Terms{} : subModel4Terms(g.freqGHz, mid, foEs);
    const SubModel4Terms& k = terms ? *terms : own;
    SubModel4Prepared s;
    s.freqGHz = g.freqGHz;
    s.pathKm = g.pathKm;
    s.mid = mid;
    s.quarter1 = greatCirclePoint(gcPath, 0.25 * g.pathKm);  // G.3
    s.quarter3 = greatCirclePoint(gcPath, 0.75 * g.pathKm);
    s.foEsMid = k.foEsMid;
    s.foEsQuarter1 = foEsMaps(foEs, s.quarter1);
    s.foEsQuarter3 = foEsMaps(foEs, s.quarter3);
    s.one = sporadicEHop(1, g.freqGHz, g.pathKm, ae, g.txElevMrad, g.rxElevMrad, g.txHorizonKm, g.rxHorizonKm,
                         &k.freqTermDb);
    s.two = sporadicEHop(2, g.freqGHz, g.pathKm, ae, g.txElevMrad, g.rxElevMrad, g.txHorizonKm, g.rxHorizonKm,
                         &k.freqTermDb);
    return s;
}

// P.2001 §4.4, G.2, G.3
SubModel4 subModel4At(const SubModel4Prepared& s, double p) {
    SubModel4 r;
    const FoEsWeight w = foEsWeight(p);  // the same at the three points
    r.foEs1 = foEsAt(s.foEsMid, w);
    // Both reflections are needed for two hops, so the weaker point governs.
    r.foEs2 = std::min(foEsAt(s.foEsQuarter1, w), foEsAt(s.foEsQuarter3, w));
    r.gamma1 = ionosphericLoss(1, s.freqGHz, s.pathKm, r.foEs1);
    r.gamma2 = ionosphericLoss(2, s.freqGHz, s.pathKm, r.foEs2);
    r.lbes1Db = s.one.freeSpaceDb + r.gamma1 + s.one.txLossDb + s.one.rxLossDb;  // G.2.8
    r.lbes2Db = s.two.freeSpaceDb + r.gamma2 + s.two.txLossDb + s.two.rxLossDb;  // G.3.8
    r.lbm4Db = sporadicELoss(r.lbes1Db, r.lbes2Db);
    return r;
}

}  // namespace lks
