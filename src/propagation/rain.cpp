#include "propagation/rain.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/cpu_dispatch.hpp"
#include "propagation/simd_math.hpp"
#include "propagation/vector_exp.hpp"

namespace lks {

namespace {

// P.2001 Table C.2.1: probability of the rain height at offsets of -2400 m
// to 0 m in 100 m steps; +100 ... +2400 m mirror them.
constexpr double kRainHeightProb[25] = {
    0.000555, 0.000802, 0.001139, 0.001594, 0.002196, 0.002978, 0.003976, 0.005227, 0.006764,
    0.008617, 0.010808, 0.013346, 0.016225, 0.019419, 0.022881, 0.026542, 0.030312, 0.034081,
    0.037724, 0.04111,  0.044104, 0.046583, 0.048439, 0.049589, 0.049978};

double rainHeightProb(int m) {  // m = 0 ... 48
    return kRainHeightProb[m <= 24 ? m : 48 - m];
}

struct Gauss {
    double a, b, c;
};

// P.838-3 Tables 1 to 4
constexpr Gauss kKH[4] = {{-5.33980, -0.10008, 1.13098}, {-0.35351, 1.26970, 0.45400},
                          {-0.23789, 0.86036, 0.15354}, {-0.94158, 0.64552, 0.16817}};
constexpr double kKHm = -0.18961, kKHc = 0.71147;
constexpr Gauss kKV[4] = {{-3.80595, 0.56934, 0.81061}, {-3.44965, -0.22911, 0.51059},
                          {-0.39902, 0.73042, 0.11899}, {0.50167, 1.07319, 0.27195}};
constexpr double kKVm = -0.16398, kKVc = 0.63297;
constexpr Gauss kAH[5] = {{-0.14318, 1.82442, -0.55187}, {0.29591, 0.77564, 0.19822},
                          {0.32177, 0.63773, 0.13164},  {-5.37610, -0.96230, 1.47828},
                          {16.1721, -3.29980, 3.43990}};
constexpr double kAHm = 0.67849, kAHc = -1.95537;
constexpr Gauss kAV[5] = {{-0.07771, 2.33840, -0.76284}, {0.56727, 0.95545, 0.54039},
                          {-0.20238, 1.14520, 0.26809},  {-48.2991, 0.791669, 0.116226},
                          {48.5833, 0.791459, 0.116479}};
constexpr double kAVm = -0.053739, kAVc = 0.83433;

template <int N>
double gaussSum(const Gauss (&t)[N], double m, double c, double lf) {
    double s = 0;
    for (const Gauss& g : t) {
        const double u = (lf - g.b) / g.c;
        s += g.a * std::exp(-u * u);
    }
    return s + m * lf + c;
}

// meltingLayer on four height offsets: the same doubles lane by lane whatever
// the instruction set.
[[gnu::always_inline]] inline void meltingLayer4(simd::V4d& dh) {
    simd::V4d a = dh / 70;
    simd::exp4(a);
    const simd::V4d e = 1 - a;
    const simd::V4d u = 4 * e * e;
    const simd::V4d w = dh / 600;
    simd::V4d b = -(w * w);
    simd::exp4(b);
    const simd::V4d t = 1 - b;
    const simd::V4d v = t * t;
    dh = u / (1 + v * (u - 1));
}

// meltingLayer of n offsets, in place
template <class Isa>
[[gnu::always_inline]] inline void meltingLayerRun(double* dh, int n) {
    simd::apply4(dh, dh, n, 0.0, [](simd::V4d& v) __attribute__((always_inline)) { meltingLayer4(v); });
}

LKS_SIMD_DISPATCH(meltingLayerBatch, void(double*, int), meltingLayerRun);

// meltingLayer at the middles of the twelve 100 m slices of the melting
// layer, dh = 100 (0.5 - s) for s = 1 ... 12: the values of the slices a path
// crosses whole, worked out once.
const std::array<double, 13>& meltingLayerSlices() {
    static const std::array<double, 13> slices = [] {
        std::array<double, 13> t{};
        for (int s = 1; s <= 12; ++s) t[s] = meltingLayer(100 * (0.5 - s));
        return t;
    }();
    return slices;
}

// P.2001 C.2: path-averaged multiplier of a path crossing the melting layer
// at rain height hrain, slices slo (the lower terminal's) to shi. `partial`
// holds meltingLayer of the path middle when slo = shi, otherwise of the
// middles of the partial slices at shi (when shi ≥ 1) and at slo (when
// slo ≤ 12), in that order; `next` walks through it. wholeSlice = 100 / (hhi - hlo).
double meltingLayerPathFactor(double hrain, double hlo, double hhi, int slo, int shi, const double* partial,
                              int& next, double wholeSlice) {
    if (slo == shi) return partial[next++];
    const std::array<double, 13>& middle = meltingLayerSlices();
    double G = 0;
    for (int s = std::max(shi, 1); s <= std::min(slo, 12); ++s) {
        double m, q;
        if (s == slo) {
            m = partial[next++];  // meltingLayer(0.5 * (hlo - hrain - 100 * (s - 1)))
            q = (hrain - 100 * (s - 1) - hlo) / (hhi - hlo);
        } else if (s == shi) {
            m = partial[next++];  // meltingLayer(0.5 * (hhi - hrain - 100 * s))
            q = (hhi - (hrain - 100 * s)) / (hhi - hlo);
        } else {
            m = middle[s];  // meltingLayer(100 * (0.5 - s))
            q = wholeSlice;  // 100 / (hhi - hlo)
        }
        G += q * m;
    }
    if (slo > 12) G += (hrain - 1200 - hlo) / (hhi - hlo);
    return G;
}

}  // namespace

RainCoefficients rainCoefficients(double f, double tau, double theta) {
    RainCoefficients rc;
    const double lf = f > 1 ? std::log10(f) : 0;
    rc.kH = std::pow(10.0, gaussSum(kKH, kKHm, kKHc, lf));
    rc.kV = std::pow(10.0, gaussSum(kKV, kKVm, kKVc, lf));
    rc.alphaH = gaussSum(kAH, kAHm, kAHc, lf);
    rc.alphaV = gaussSum(kAV, kAVm, kAVc, lf);
    return rainCoefficients(rc, f, tau, theta);
}

RainCoefficients rainCoefficients(const RainCoefficients& of, double f, double tau, double theta) {
    RainCoefficients rc = of;
    // P.838-3 eq. (4), (5): polarisation tilt and path inclination
    const double ct = std::cos(theta);
    const double mix = ct * ct * std::cos(2 * tau);
    rc.k = (rc.kH + rc.kV + (rc.kH - rc.kV) * mix) / 2;
    rc.alpha = (rc.kH * rc.alphaH + rc.kV * rc.alphaV + (rc.kH * rc.alphaH - rc.kV * rc.alphaV) * mix) / (2 * rc.k);
    if (f <= 1) rc.k *= f;
    return rc;
}

double meltingLayer(double dh) {
    simd::V4d v = {dh, dh, dh, dh};
    meltingLayer4(v);
    return v[0];
}

RainConstants rainConstants(double f, const GeoClimate& gc, const RainCoefficients* ofFrequency) {
    RainConstants k;
    // C.2: median rain height
    k.rainHeightM = 1000 * gc.isotherm0Km + 360;
    k.ofFrequency = ofFrequency ? *ofFrequency : rainCoefficients(f, 0, 0);
    if (gc.rainPr6 == 0) return k;
    const double MS = (1 - gc.rainBeta) * gc.rainMt;
    const double MC = gc.rainBeta * gc.rainMt;
    const double P0 = gc.rainPr6 * (1 - std::exp(-0.0079 * MS / gc.rainPr6));
    if (!(P0 > 0)) return k;  // no stratiform rain at all: nothing to distribute
    k.possible = true;
    k.rainProbPct = P0;
    k.rateB1 = (MC + MS) / (21797 * P0);
    k.rateC1 = 26.02 * k.rateB1;
    k.transPct = P0 * std::exp(kRainA1 * (2 * k.rateB1 - k.rateC1) / (k.rateC1 * k.rateC1));
    k.vapourWeight = rainVapourShare(k, gc.pctExceeded);
    return k;
}

double rainVapourShare(const RainConstants& k, double qPct) {
    const double P0 = k.rainProbPct;
    return 0.5 * (1 + std::tanh(3 * (2 * std::log10(P0 / qPct) / std::log10(P0 / k.transPct) - 1)));
}

double rainClassWeight(const RainState& rs) {
    double gp = 0;
    for (int m = 0; m < rs.classCount; ++m) gp += rs.classG[m] * rs.classP[m];
    return gp;
}

double rainHeightProbability(int m) { return rainHeightProb(m); }

RainEffective rainEffective(double k, double alpha, double pathKm) {
    const double drmin = std::max(std::min(pathKm, 300.0), 1.0);
    simd::V4d e = {-0.009516 * drmin, -0.001182 * drmin, -0.02268 * drmin, -0.0003617 * drmin};
    simd::exp4(e);
    return {k * std::pow(1.763, alpha) * (0.6546 * e[0] + 0.3499 * e[1]),
            0.1572 * e[2] + (0.753 + 0.197 / drmin) * alpha - 0.1594 * e[3]};
}

RainState rainPrelim(const PathGeometry& g, const GeoClimate& gc, const RainConstants* given) {
    RainState rs;
    const RainConstants k = given ? *given : rainConstants(g.freqGHz, gc);
    const double hlo = g.loAltM, hhi = g.hiAltM, d = g.pathKm;
    // C.2: the top of the rain-height range
    const double hR = k.rainHeightM;
    const double hRtop = hR + 2400;
    if (!(gc.rainPr6 != 0 && hRtop > hlo)) return rs;
    if (!k.possible) return rs;
    rs.rainPossible = true;
    rs.rainProbPct = k.rainProbPct;
    rs.rateB1 = k.rateB1;
    rs.rateC1 = k.rateC1;
    rs.transPct = k.transPct;

    // P.838-3 with the path's polarisation and inclination
    const double tau = g.vertical ? std::numbers::pi / 2 : 0;
    const double theta = d > 0 ? (hhi - hlo) * 0.001 / d : 0;
    const RainCoefficients c = rainCoefficients(k.ofFrequency, g.freqGHz, tau, theta);
    rs.attenK = c.k;
    rs.attenAlpha = c.alpha;

    // C.2: effective path coefficients
    rs.rainPathKm = std::min(d, 300.0);
    rs.rainPathMinKm = std::max(rs.rainPathKm, 1.0);
    const RainEffective eff = rainEffective(c.k, c.alpha, d);
    rs.effK = eff.k;
    rs.effAlpha = eff.alpha;

    // C.2: rain classes over the 49 rain heights. The melting-layer
    // multipliers the paths through the layer need come first, all at once.
    // Heights at or below the lower terminal give no class: start above it.
    const double below = std::floor((hlo - hR) / 100) + 24;
    int first = below > 0 ? (below < kRainHeights ? static_cast<int>(below) : kRainHeights) : 0;
    while (first > 0 && hlo < hR + 100.0 * (first - 1 - 24)) --first;
    while (first < kRainHeights && hlo >= hR + 100.0 * (first - 24)) ++first;
    int sliceLo[kRainHeights], sliceHi[kRainHeights];
    double partial[2 * kRainHeights];
    int partials = 0;
    for (int m = first; m < kRainHeights; ++m) {
        const double hrain = hR + 100.0 * (m - 24);
        if (hrain - 1200 >= hhi) break;  // from here on the path is all in rain
        const int slo = 1 + static_cast<int>(std::floor((hrain - hlo) / 100));
        const int shi = 1 + static_cast<int>(std::floor((hrain - hhi) / 100));
        sliceLo[m] = slo;
        sliceHi[m] = shi;
        if (slo == shi) {
            partial[partials++] = 0.5 * (hlo + hhi) - hrain;
            continue;
        }
        if (shi >= 1) partial[partials++] = 0.5 * (hhi - hrain - 100 * shi);
        if (slo <= 12) partial[partials++] = 0.5 * (hlo - hrain - 100 * (slo - 1));
    }
    meltingLayerBatch(partial, partials);

    const double wholeSlice = 100 / (hhi - hlo);  // share of the path in a slice it crosses whole
    int open = 0, next = 0;
    rs.classG[0] = 1;
    rs.classP[0] = 0;
    int m = first;
    for (; m < kRainHeights; ++m) {
        const double hrain = hR + 100.0 * (m - 24);
        if (hrain - 1200 >= hhi) break;
        rs.classG[open] = meltingLayerPathFactor(hrain, hlo, hhi, sliceLo[m], sliceHi[m], partial, next, wholeSlice);
        rs.classP[open] = rainHeightProb(m);
        if (m < kRainHeights - 1) {
            ++open;
            rs.classG[open] = 1;
            rs.classP[open] = 0;
        }
    }
    // The heights from which the path is all in rain make one class.
    if (m < kRainHeights) {
        double p = rs.classP[open];
        for (; m < kRainHeights; ++m) p += rainHeightProb(m);
        rs.classP[open] = p;
        rs.classG[open] = 1;
    }
    rs.classCount = open + 1;

    // C.2: weight of the rain-condition water vapour
    rs.rainVapourWeight = k.vapourWeight * rainClassWeight(rs);
    return rs;
}

RainExceedance rainCurve(const RainState& rs) {
    RainExceedance rc;
    rc.possible = rs.rainPossible;
    if (!rs.rainPossible) return rc;
    rc.invAlpha = 1 / rs.effAlpha;
    rc.b1 = rs.rateB1;
    rc.c1 = rs.rateC1;
    const double dr = std::max(rs.rainPathKm, 0.001);
    double sumP = 0;
    for (int m = 0; m < rs.classCount; ++m) {
        sumP += rs.classP[m];
        if (rs.classG[m] == 0) continue;
        rc.rateScale[rc.count] = rs.classG[m] * dr * rs.effK;
        rc.prob[rc.count] = rs.classP[m];
        ++rc.count;
    }
    powBatch(rc.rateScale.data(), -rc.invAlpha, rc.rateScale.data(), rc.count);
    rc.probAtZero = 100 * sumP;
    return rc;
}

namespace {

// The terms of the C.3 sum, Pm e^(em) with em = -a1 Rm (1 + b1 Rm) / (1 + c1 Rm),
// and, when `slope` is given, Pm e^(em) Rm dem/dRm / -a1: four classes at a time.
template <class Isa>
[[gnu::always_inline]] inline void rainClassRun(const RainExceedance& rc, double aPow, double* term, double* slope) {
    for (int m = 0; m < rc.count; m += 4) {
        simd::V4d scale, prob;
        std::memcpy(&scale, rc.rateScale.data() + m, sizeof scale);
        std::memcpy(&prob, rc.prob.data() + m, sizeof prob);
        const simd::V4d R = aPow * scale;
        const simd::V4d den = 1 + rc.c1 * R;
        simd::V4d e = -kRainA1 * R * (1 + rc.b1 * R) / den;
        simd::exp4(e);
        const simd::V4d t = prob * e;
        std::memcpy(term + m, &t, sizeof t);
        if (slope) {
            const simd::V4d d = t * R * (1 + R * (2 * rc.b1 + rc.b1 * rc.c1 * R)) / (den * den);
            std::memcpy(slope + m, &d, sizeof d);
        }
    }
}

LKS_SIMD_DISPATCH(rainClassTerms, void(const RainExceedance&, double, double*, double*), rainClassRun);

}  // namespace

// P.2001 C.3: rain exceedance and, when asked, its slope dQrain/dA
double rainExceedance(const RainExceedance& rc, double A, double* slope) {
    if (slope) *slope = 0;
    if (A < 0) return 100;
    if (!rc.possible) return 0;
    if (A == 0) return rc.probAtZero;
    const double aPow = std::pow(A, rc.invAlpha);
    double term[RainExceedance::kSlots], slopeTerm[RainExceedance::kSlots];
    rainClassTerms(rc, aPow, term, slope ? slopeTerm : nullptr);
    double s = 0;
    for (int m = 0; m < rc.count; ++m) s += term[m];  // in class order
    if (slope) {
        // d/dA of the exponent: its derivative in R times dR/dA = R / (αeff A)
        double ds = 0;
        for (int m = 0; m < rc.count; ++m) ds += slopeTerm[m];
        *slope = -100 * kRainA1 * rc.invAlpha / A * ds;
    }
    return 100 * s;
}

double rainExceedance(const RainExceedance& rc, double A) { return rainExceedance(rc, A, nullptr); }

}  // namespace lks
