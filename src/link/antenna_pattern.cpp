#include "link/antenna_pattern.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace lks {

namespace {

// Off-axis angle folded into 0..180°.
double foldedDeg(double deg) {
    double a = std::fmod(std::fabs(deg), 360.0);
    return a > 180 ? 360 - a : a;
}

// Angle in (−180, 180].
double wrappedDeg(double deg) {
    double a = std::fmod(deg, 360.0);
    if (a <= -180) a += 360;
    if (a > 180) a -= 360;
    return a;
}

// The first side lobe and the end of the main lobe, common to both
// Recommendations: G1 = 2 + 15 log(D/λ), φm = 20 λ/D √(Gmax − G1).
void mainLobe(ReferencePatternParams& p) {
    p.g1Dbi = 2 + 15 * std::log10(p.dOverLambda);
    p.phiMDeg = 20 / p.dOverLambda * std::sqrt(std::max(0.0, p.gainDbi - p.g1Dbi));
}

// Main lobe: Gmax − 2.5·10⁻³ (D/λ · φ)².
double mainLobeGain(const ReferencePatternParams& p, double phiDeg) {
    const double x = p.dOverLambda * phiDeg;
    return p.gainDbi - 2.5e-3 * x * x;
}

}  // namespace

// F.699-8 recommends 3: 20 log(D/λ) ≈ Gmax − 7.7.
double dOverLambdaFromGain(double gainDbi) { return std::pow(10.0, (gainDbi - 7.7) / 20); }

// F.699-8 recommends 2: the frequency range of each set of equations.
ReferencePatternParams f699Params(double gainDbi, double freqGHz) {
    ReferencePatternParams p;
    p.gainDbi = gainDbi;
    p.freqGHz = freqGHz;
    p.band = freqGHz < 1 ? PatternBand::vhfUhf : freqGHz <= 70 ? PatternBand::low : PatternBand::eBand;
    p.frequencyOutsideRange = freqGHz < 0.1 || freqGHz > 86;
    p.dOverLambda = dOverLambdaFromGain(gainDbi);
    mainLobe(p);
    if (p.band == PatternBand::vhfUhf) {
        // Recommends 2.3: D/λ > 0.63; φs = 144.5 (D/λ)^−0.2.
        p.dOverLambdaTooSmall = p.dOverLambda <= 0.63;
        p.phiRDeg = 100 / p.dOverLambda;
        p.phiSDeg = 144.5 * std::pow(p.dOverLambda, -0.2);
    } else if (p.dOverLambda > 100) {
        // Recommends 2.1: φr = 15.85 (D/λ)^−0.6.
        p.phiRDeg = 15.85 * std::pow(p.dOverLambda, -0.6);
    } else {
        // Recommends 2.2: the envelope from 100 λ/D.
        p.phiRDeg = 100 / p.dOverLambda;
    }
    return p;
}

// F.699-8 recommends 2.1 (D/λ > 100), 2.2 (D/λ ≤ 100), 2.3 (below 1 GHz).
ReferenceGain f699Gain(const ReferencePatternParams& p, double offAxisDeg) {
    const double phi = foldedDeg(offAxisDeg);
    const double logD = std::log10(p.dOverLambda);
    if (phi < p.phiMDeg) return {mainLobeGain(p, phi), 1};
    if (phi < p.phiRDeg) return {p.g1Dbi, 2};
    const bool large = p.dOverLambda > 100 && p.band != PatternBand::vhfUhf;
    const double envelope = large ? 32 - 25 * std::log10(std::max(phi, 1e-9))
                                  : 52 - 10 * logD - 25 * std::log10(std::max(phi, 1e-9));
    switch (p.band) {
        case PatternBand::vhfUhf:
            if (phi < p.phiSDeg) return {envelope, 3};
            return {-2 - 5 * logD, 4};
        case PatternBand::low:
            if (phi < 48) return {envelope, 3};
            return {large ? -10 : 10 - 10 * logD, 4};
        case PatternBand::eBand:
            if (phi < 120) return {envelope, 3};
            return {large ? -20 : -10 * logD, 4};
    }
    return {envelope, 3};
}

// F.1245-3 recommends 2: 1 GHz to 86 GHz.
ReferencePatternParams f1245Params(double gainDbi, double freqGHz) {
    ReferencePatternParams p;
    p.gainDbi = gainDbi;
    p.freqGHz = freqGHz;
    p.band = freqGHz <= 70 ? PatternBand::low : PatternBand::eBand;
    p.frequencyOutsideRange = freqGHz < 1 || freqGHz > 86;
    p.dOverLambda = dOverLambdaFromGain(gainDbi);
    mainLobe(p);
    // D/λ > 100: G1 up to max(φm, φr), φr = 12.02 (D/λ)^−0.6; D/λ ≤ 100:
    // the envelope straight after the main lobe.
    p.phiRDeg = p.dOverLambda > 100 ? std::max(p.phiMDeg, 12.02 * std::pow(p.dOverLambda, -0.6)) : p.phiMDeg;
    return p;
}

// F.1245-3 recommends 2.
ReferenceGain f1245Gain(const ReferencePatternParams& p, double offAxisDeg) {
    const double phi = foldedDeg(offAxisDeg);
    const double logD = std::log10(p.dOverLambda);
    if (phi < p.phiMDeg) return {mainLobeGain(p, phi), 1};
    if (phi < p.phiRDeg) return {p.g1Dbi, 2};
    const bool large = p.dOverLambda > 100;
    const double logPhi = std::log10(std::max(phi, 1e-9));
    const double envelope = large ? 29 - 25 * logPhi : 39 - 5 * logD - 25 * logPhi;
    const double endDeg = p.band == PatternBand::eBand ? 120 : 48;
    if (phi < endDeg) return {envelope, 3};
    if (p.band == PatternBand::eBand) return {large ? -23 : -13 - 5 * logD, 4};
    return {large ? -13 : -3 - 5 * logD, 4};
}

// ---- Measured patterns ---------------------------------------------------

const PatternCut* MeasuredPattern::cut(CutPlane plane, bool crossPolar, double freqMHz) const {
    const PatternCut* best = nullptr;
    for (const PatternCut& c : cuts) {
        if (c.plane != plane || c.crossPolar != crossPolar) continue;
        if (!best || (freqMHz > 0 && std::fabs(c.freqMHz - freqMHz) < std::fabs(best->freqMHz - freqMHz))) best = &c;
    }
    return best;
}

CutGain cutGain(const PatternCut& cut, double angleDeg) {
    const std::vector<double>& a = cut.angleDeg;
    const std::vector<double>& g = cut.gainDbi;
    if (a.empty()) return {0, true};
    double x = wrappedDeg(angleDeg);
    if (a.front() >= 0) x = std::fabs(x);  // one side given: symmetric
    if (a.size() == 1) return {g.front(), x != a.front()};
    if (x >= a.front() && x <= a.back()) {
        const auto hi = std::upper_bound(a.begin(), a.end(), x);
        if (hi == a.end()) return {g.back(), false};
        const std::size_t k = static_cast<std::size_t>(hi - a.begin());
        const double t = (x - a[k - 1]) / (a[k] - a[k - 1]);
        return {g[k - 1] + t * (g[k] - g[k - 1]), false};
    }
    // Beyond the end points: across the back when the cut goes round.
    double widest = 0;
    for (std::size_t k = 1; k < a.size(); ++k) widest = std::max(widest, a[k] - a[k - 1]);
    const double gap = a.front() + 360 - a.back();
    if (a.front() < 0 && gap <= widest + 1e-9) {
        const double from = a.back();
        const double xr = x < a.front() ? x + 360 : x;
        const double t = (xr - from) / gap;
        return {g.back() + t * (g.front() - g.back()), false};
    }
    return {x < a.front() ? g.front() : g.back(), true};
}

std::optional<double> measuredXpdDb(const MeasuredPattern& m, double freqMHz) {
    for (CutPlane plane : {CutPlane::horizontal, CutPlane::vertical}) {
        const PatternCut* co = m.cut(plane, false, freqMHz);
        const PatternCut* cross = m.cut(plane, true, freqMHz);
        if (co && cross) return cutGain(*co, 0).gainDbi - cutGain(*cross, 0).gainDbi;
    }
    return std::nullopt;
}

// Typical boresight XPD of point-to-point antennas by gain (the ETSI
// EN 302 217-4 classes: small flat and low-gain antennas, standard and
// high-performance dishes).
double defaultXpdDb(double gainDbi) {
    if (gainDbi < 30) return 25;
    if (gainDbi < 38) return 28;
    return 30;
}

PatternGain measuredGain(const MeasuredPattern& m, double azimuthDeg, double elevationDeg, bool crossPolar,
                         double freqMHz) {
    PatternGain out;
    const double az = wrappedDeg(azimuthDeg);
    const double el = elevationDeg;
    // The whole off-axis angle, signed as the larger component, for a plane
    // whose cut stands alone.
    const double deg = std::numbers::pi / 180;
    const double wholeDeg = std::acos(std::clamp(std::cos(az * deg) * std::cos(el * deg), -1.0, 1.0)) / deg;
    // Loss of a plane below the boresight gain; NaN when the plane has no cut.
    auto planeLoss = [&](CutPlane plane, double angle) {
        const PatternCut* c = crossPolar ? m.cut(plane, true, freqMHz) : nullptr;
        double extra = 0;
        if (!c) {
            c = m.cut(plane, false, freqMHz);
            if (c && crossPolar) {
                const std::optional<double> xpd = measuredXpdDb(m, freqMHz);
                extra = xpd ? *xpd : defaultXpdDb(m.gainDbi);
                out.defaultXpd = out.defaultXpd || !xpd;
            }
        }
        if (!c) return std::numeric_limits<double>::quiet_NaN();
        const CutGain cg = cutGain(*c, angle);
        out.clamped = out.clamped || cg.clamped;
        return m.gainDbi - cg.gainDbi + extra;
    };
    // A plane answers with its co-polar cut, or for a cross-polar gain with its cross-polar one.
    auto answers = [&](CutPlane plane) {
        return m.cut(plane, false, freqMHz) || (crossPolar && m.cut(plane, true, freqMHz));
    };
    const bool hasH = answers(CutPlane::horizontal);
    const bool hasV = answers(CutPlane::vertical);
    double loss = 0;
    if (hasH && hasV) {
        out.horizontalLossDb = planeLoss(CutPlane::horizontal, az);
        out.verticalLossDb = planeLoss(CutPlane::vertical, el);
        const double wh = std::fabs(az), wv = std::fabs(el);
        loss = wh + wv > 0 ? (wh * out.horizontalLossDb + wv * out.verticalLossDb) / (wh + wv)
                           : 0.5 * (out.horizontalLossDb + out.verticalLossDb);
    } else if (hasH) {
        out.horizontalLossDb = planeLoss(CutPlane::horizontal, az < 0 ? -wholeDeg : wholeDeg);
        loss = out.horizontalLossDb;
    } else if (hasV) {
        out.verticalLossDb = planeLoss(CutPlane::vertical, el < 0 ? -wholeDeg : wholeDeg);
        loss = out.verticalLossDb;
    }
    out.gainDbi = m.gainDbi - loss;
    return out;
}

}  // namespace lks
