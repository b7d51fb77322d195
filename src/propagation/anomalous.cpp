/*
 * Computes the loss of signals carried by ducting and layer reflection, following Attachment D of
 * ITU-R P.2001. anomalousPrepared gathers what depends on the path alone: the zone sections feed
 * the duct incidence and the coupling, the coupling feeds the angular loss, and heights and
 * incidence feed the time terms. anomalousLoss then adds the part that depends on the time
 * percentages, so one prepared path can serve several of them. A degenerate path skips all of this
 * and gets an infinite loss.
 */
#include "propagation/anomalous.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lks {

namespace {

bool isLand(std::uint8_t zone) { return zone != kZoneSea; }
// A coastal point is land but not inland, so a coastal run ends an inland section while the land
// section goes on.
bool isInland(std::uint8_t zone) { return zone != kZoneSea && zone != kZoneCoastal; }

// The end of the run of `code` that goes on at i: eight codes at a time.
std::size_t runEnd(const std::uint8_t* z, std::size_t i, std::size_t n, std::uint8_t code) {
    // The word comparison counts bytes from the low end, which matches memory order only on
    // little-endian machines; others use the byte loop below.
    if constexpr (std::endian::native == std::endian::little) {
        // Repeats the code in all eight bytes: code 3 becomes 0x0303030303030303.
        const std::uint64_t all = 0x0101010101010101ull * code;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            // memcpy, because z + i need not be aligned for a 64-bit read.
            std::memcpy(&w, z + i, sizeof w);
            // The lowest nonzero byte is the first code that differs. If that is the third byte,
            // there are 16 to 23 trailing zero bits, and the shift by 3 gives 2.
            if (const std::uint64_t diff = w ^ all) return i + static_cast<std::size_t>(std::countr_zero(diff) >> 3);
        }
    }
    while (i < n && z[i] == code) ++i;
    return i;
}

}  // namespace

// P.2001 §3.8.5-3.8.7: smooth-surface slope, effective heights, roughness
DuctHeights ductHeights(const PathGeometry& g) {
    DuctHeights h;
    if (g.degenerate) return h;
    h.slopeMPerKm = (g.smoothObsRxM - g.smoothObsTxM) / g.pathKm;
    h.txEffM = g.txAltM - g.smoothObsTxM;
    h.rxEffM = g.rxAltM - g.smoothObsRxM;
    // Between the horizon points, whichever comes first on a contorted profile.
    double hm = -INFINITY;
    const std::int32_t from = std::min(g.txHorizonIdx, g.rxHorizonIdx), to = std::max(g.txHorizonIdx, g.rxHorizonIdx);
    // Both ends are included, so at least one point is always compared. Terrain below the smooth
    // surface gives a negative roughness, which ductTimeTerms treats like any value up to 10 m.
    for (std::int32_t i = from; i <= to; ++i)
        hm = std::max(hm, g.heights[i] - (g.smoothObsTxM + h.slopeMPerKm * g.distances[i]));
    h.roughnessM = hm;
    return h;
}

// P.2001 D.1 (dtm, dlm) and D.4.1 (dct, dcr). The profile is taken in runs
// of one zone code; a land or inland section closes where the next run is
// not of its kind.
ZoneSections zoneSections(std::span<const double> d, std::span<const std::uint8_t> zones) {
    ZoneSections zs;
    const std::size_t n = d.size();
    if (n == 0) return zs;
    if (zones.size() < n) {  // no zones (as for the fraction over sea): all inland
        zs.landKm = zs.inlandKm = zs.txCoastKm = zs.rxCoastKm = d[n - 1] - d[0];
        return zs;
    }
    // Length of the points start .. end - 1, half an interval added at each
    // end the profile goes on beyond.
    auto section = [&](std::size_t start, std::size_t end) {
        // For points 1 km apart, an inner section of points 1 and 2 is 1 + 0.5 + 0.5 = 2 km long,
        // and a single inner point still counts 1 km.
        double len = d[end - 1] - d[start];
        if (start > 0) len += 0.5 * (d[start] - d[start - 1]);
        if (end < n) len += 0.5 * (d[end] - d[end - 1]);
        return len;
    };
    // Marks a section that is not open, or a sea point not found yet; 0 would not do, being a
    // valid index.
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t landStart = kNone, inlandStart = kNone, firstSea = kNone, lastSea = kNone;
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t code = zones[i];
        const std::size_t j = runEnd(zones.data(), i + 1, n, code);
        if (isLand(code)) {
            if (landStart == kNone) landStart = i;
        } else {
            if (firstSea == kNone) firstSea = i;
            // Each later sea run overwrites this, leaving the sea point nearest the receiver.
            lastSea = j - 1;
        }
        if (isInland(code) && inlandStart == kNone) inlandStart = i;
        // Take four points 1 km apart: inland, inland, coastal, sea. The inland section closes
        // after the second point with 1.5 km; the land section runs on through the coastal point
        // and closes with 2.5 km.
        const bool landGoesOn = j < n && isLand(zones[j]), inlandGoesOn = j < n && isInland(zones[j]);
        if (landStart != kNone && !landGoesOn) {
            zs.landKm = std::max(zs.landKm, section(landStart, j));
            landStart = kNone;
        }
        if (inlandStart != kNone && !inlandGoesOn) {
            zs.inlandKm = std::max(zs.inlandKm, section(inlandStart, j));
            inlandStart = kNone;
        }
        i = j;
    }
    const double pathKm = d[n - 1] - d[0];
    if (firstSea == kNone) {  // no sea on the path
        zs.txCoastKm = zs.rxCoastKm = pathKm;
        return zs;
    }
    // The coast is put midway between the neighbouring land and sea points. A terminal at sea has
    // distance 0, and testing for it first keeps the index inside the profile.
    zs.txCoastKm = firstSea == 0 ? 0 : 0.5 * (d[firstSea] + d[firstSea - 1]) - d[0];
    zs.rxCoastKm = lastSea == n - 1 ? 0 : d[n - 1] - 0.5 * (d[lastSea] + d[lastSea + 1]);
    return zs;
}

// P.2001 D.2.1-D.2.4
DuctIncidence ductIncidence(const ZoneSections& zs, double midLatDeg) {
    DuctIncidence r;
    // No inland section gives 0, 10 km gives about 0.10, and 100 km practically 1.
    r.tau = 1 - std::exp(-0.000412 * std::pow(zs.inlandKm, 2.41));
    // With no land the sum is slightly above 1, hence the cap. The second power keeps mu1 above 0,
    // so the logarithms below stay finite.
    r.mu1 = std::min(1.0, std::pow(std::pow(10.0, -zs.landKm / (16 - 6.6 * r.tau)) + std::pow(10.0, -(2.48 + 1.77 * r.tau)),
                                   0.2));
    const double lat = std::abs(midLatDeg);
    // The two branches nearly meet at 70 degrees: the exponent is 0.297 against 0.3, and the
    // factor 10^0.62 is about 4.17.
    if (lat <= 70) {
        r.mu4 = std::pow(10.0, (-0.935 + 0.0176 * lat) * std::log10(r.mu1));
        r.beta0Pct = r.mu1 * r.mu4 * std::pow(10.0, -0.015 * lat + 1.67);
    } else {
        r.mu4 = std::pow(10.0, 0.3 * std::log10(r.mu1));
        r.beta0Pct = 4.17 * r.mu1 * r.mu4;
    }
    return r;
}

// P.2001 D.3.3-D.3.4: site shielding of one terminal
static double siteShieldingDb(double thetaSMrad, double freqGHz, double horizonKm, const double* cbrtFreq) {
    // A terminal is shielded only when its horizon rises above the limit set in ductCoupling.
    if (!(thetaSMrad > 0)) return 0;
    // cbrtFreq, when given, must be the cube root of this same frequency; it only saves computing
    // it again.
    return 20 * std::log10(1 + 0.361 * thetaSMrad * std::sqrt(freqGHz * horizonKm)) +
           0.264 * thetaSMrad * (cbrtFreq ? *cbrtFreq : std::cbrt(freqGHz));
}

// P.2001 D.4.2-D.4.3: over-sea surface duct coupling of one terminal
static double seaDuctCouplingDb(double coastKm, double horizonKm, double antAltM) {
    if (!(coastKm <= horizonKm && coastKm <= 5)) return 0;
    // Negative, so it lowers the loss: a terminal at the coast with its antenna at 50 m gets -3
    // dB, a lower antenna up to nearly -6 dB, and a high one almost nothing.
    return -3 * std::exp(-0.25 * coastKm * coastKm) * (1 + std::tanh(0.07 * (50 - antAltM)));
}

// P.2001 D.3-D.5
DuctCoupling ductCoupling(const PathGeometry& g, const ZoneSections& zs, const double* cbrtFreq) {
    DuctCoupling c;
    const double f = g.freqGHz;
    c.gtrMrad = 0.1 * g.txHorizonKm;
    c.grrMrad = 0.1 * g.rxHorizonKm;
    // Only the elevation above the limit counts as shielding: a horizon 20 km away sets 2 mrad, so
    // an elevation of 5 mrad leaves 3 mrad.
    c.thetaStMrad = g.txElevMrad - c.gtrMrad;
    c.thetaSrMrad = g.rxElevMrad - c.grrMrad;
    c.astDb = siteShieldingDb(c.thetaStMrad, f, g.txHorizonKm, cbrtFreq);
    c.asrDb = siteShieldingDb(c.thetaSrMrad, f, g.rxHorizonKm, cbrtFreq);
    if (g.seaFraction >= 0.75) {
        c.actDb = seaDuctCouplingDb(zs.txCoastKm, g.txHorizonKm, g.txAltM);
        c.acrDb = seaDuctCouplingDb(zs.rxCoastKm, g.rxHorizonKm, g.rxAltM);
    }
    // The polynomial is 0 at 0.5 GHz (45.375 - 68.5 + 23.125), so the correction fades out without
    // a jump.
    if (f < 0.5) c.alfDb = (45.375 - 137.0 * f + 92.5 * f * f) * g.seaFraction;
    c.aacDb = 102.45 + 20 * std::log10(f * (g.txHorizonKm + g.rxHorizonKm)) + c.alfDb + c.astDb + c.asrDb + c.actDb +
              c.acrDb;
    return c;
}

// P.2001 D.6.1-D.6.4
DuctAngularLoss ductAngularLoss(const PathGeometry& g, double aeKm, const DuctCoupling& c, const double* cbrtFreq) {
    DuctAngularLoss a;
    a.gammaDbPerMrad = 5e-5 * aeKm * (cbrtFreq ? *cbrtFreq : std::cbrt(g.freqGHz));
    // Elevation above the limit is left out here, since ductCoupling already charged it as
    // shielding; of 5 mrad with a limit of 2, only 2 count.
    a.thetaAtMrad = std::min(g.txElevMrad, c.gtrMrad);
    a.thetaArMrad = std::min(g.rxElevMrad, c.grrMrad);
    // The factor 1000 turns radians into milliradians: 85 km with aeKm 8500 gives 10 mrad.
    a.thetaAMrad = 1000 * g.pathKm / aeKm + a.thetaAtMrad + a.thetaArMrad;
    // Negative elevations can bring the sum to 0 or below; the loss then stays 0 instead of
    // becoming a gain.
    a.aadDb = a.thetaAMrad > 0 ? a.gammaDbPerMrad * a.thetaAMrad : 0;
    return a;
}

// P.2001 D.7.1-D.7.6
DuctTimeTerms ductTimeTerms(const PathGeometry& g, double aeKm, const DuctHeights& h, const DuctIncidence& inc) {
    DuctTimeTerms t;
    const double d = g.pathKm;
    t.darKm = std::min(d - g.txHorizonKm - g.rxHorizonKm, 40.0);
    // Roughness up to 10 m has no effect. At 60 m, with darKm at 40, the factor is exp(-0.65),
    // about 0.52.
    t.mu3 = h.roughnessM > 10 ? std::exp(-4.6e-5 * (h.roughnessM - 10) * (43 + 6 * t.darKm)) : 1;
    t.alpha = std::max(-3.4, -0.6 - 3.5e-9 * std::pow(d, 3.1) * inc.tau);
    // Both effective heights must not be negative, or the roots give NaN.
    const double rootSum = std::sqrt(h.txEffM) + std::sqrt(h.rxEffM);
    // alpha lies between -3.4 and -0.6, so a longer path or lower antennas reduce mu2; short paths
    // would exceed 1 and are capped.
    t.mu2 = std::min(1.0, std::pow(500 * d * d / (aeKm * rootSum * rootSum), t.alpha));
    t.betaDuctPct = inc.beta0Pct * t.mu2 * t.mu3;
    const double lb = std::log10(t.betaDuctPct);
    t.gamma = 1.076 * std::exp(-1e-6 * std::pow(d, 1.13) * (9.51 - 4.8 * lb + 0.198 * lb * lb)) /
              std::pow(2.0058 - lb, 1.012);
    return t;
}

// P.2001 D.7.7
double ductTimeLoss(const DuctTimeTerms& t, double pathKm, double pPct, double qPct) {
    if (!(t.betaDuctPct > 0)) return INFINITY;  // no ducting on this path
    const double ratio = pPct / t.betaDuctPct;
    // When pPct equals betaDuctPct the first terms cancel and 50 / qPct remains, 1 dB at qPct 50.
    // qPct must not be 0.
    return -12 + (1.2 + 0.0037 * pathKm) * std::log10(ratio) + 12 * std::pow(ratio, t.gamma) + 50 / qPct;
}

// The order of the calls is fixed, as each step reads results of earlier ones.
AnomalousPrepared anomalousPrepared(const PathGeometry& g, std::span<const std::uint8_t> zones, double aeKm,
                                    double midLatDeg, const double* cbrtFreq) {
    AnomalousPrepared a;
    a.pathKm = g.pathKm;
    a.ducting = !g.degenerate;
    if (!a.ducting) return a;
    a.heights = ductHeights(g);
    a.zones = zoneSections(g.distances, zones);
    a.incidence = ductIncidence(a.zones, midLatDeg);
    a.coupling = ductCoupling(g, a.zones, cbrtFreq);
    a.angular = ductAngularLoss(g, aeKm, a.coupling, cbrtFreq);
    a.time = ductTimeTerms(g, aeKm, a.heights, a.incidence);
    return a;
}

// P.2001 D.8.1 and §4.2.1
AnomalousLoss anomalousLoss(const AnomalousPrepared& a, const GeoClimate& gc, double agsurDb) {
    AnomalousLoss r;
    if (!a.ducting) {
        // An infinite loss stands for no received power, so it adds nothing when losses are
        // combined as powers.
        r.aatDb = r.lbaDb = r.lbm2Db = INFINITY;
        return r;
    }
    r.aatDb = ductTimeLoss(a.time, a.pathKm, gc.pctLimited, gc.pctExceeded);
    r.lbaDb = a.coupling.aacDb + a.angular.aadDb + r.aatDb;
    r.lbm2Db = r.lbaDb + agsurDb;
    return r;
}

}  // namespace lks
