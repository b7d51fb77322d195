#include "propagation/path_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "propagation/profile_loops.hpp"

namespace lks {

namespace {

// P.2001 §3.2: fraction of the path over water, on point counts
double seaFraction(std::span<const std::uint8_t> zones, std::size_t n) {
    if (n < 2 || zones.size() < n) return 0;
    double sum = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const bool a = zones[i - 1] == 1, b = zones[i] == 1;
        if (a && b) sum += 1;
        else if (a || b) sum += 0.5;
    }
    return sum / static_cast<double>(n - 1);
}

// P.2001 §3.7: line-of-sight or trans-horizon, with the terminal horizons
void classifyPath(PathGeometry& g, double ae) {
    const int n = g.n;
    const double d = g.pathKm, hts = g.txAltM, hrs = g.rxAltM;
    const auto& di = g.distances;
    const auto& hi = g.heights;
    double thetaTim = -10000;
    int itim = 1;
    detail::forEachPoint(
        1, n - 2, [&](int i) { return (hi[i] - hts) / di[i] - 500 * di[i] / ae; },
        [&](int i, double t) {
            if (t > thetaTim) { thetaTim = t; itim = i; }
        });
    const double thetaTr = (hrs - hts) / d - 500 * d / ae;
    if (thetaTr > thetaTim) {
        g.losPath = true;
        double nuMax = -10000;
        int im = 1;
        const double lambda = g.wavelengthM;
        detail::forEachPoint2(
            1, n - 2, [&](int i) { return 0.002 * d / (lambda * di[i] * (d - di[i])); },
            [&](int i) { return hi[i] + 500 * di[i] * (d - di[i]) / ae - (hts * (d - di[i]) + hrs * di[i]) / d; },
            [&](int i, double x, double h) {
                const double nu = h * std::sqrt(x > 0 ? x : 0);
                if (nu > nuMax) { nuMax = nu; im = i; }
            });
        g.txHorizonIdx = g.rxHorizonIdx = im;
        g.txHorizonKm = di[im];
        g.rxHorizonKm = d - g.txHorizonKm;
        g.txElevMrad = thetaTr;
        g.rxElevMrad = -thetaTr - 1000 * d / ae;
    } else {
        g.losPath = false;
        g.txHorizonIdx = itim;
        g.txHorizonKm = di[itim];
        g.txElevMrad = thetaTim;
        double thetaRim = -10000;
        int irim = 1;
        detail::forEachPoint(
            1, n - 2, [&](int i) { return (hi[i] - hrs) / (d - di[i]) - 500 * (d - di[i]) / ae; },
            [&](int i, double t) {
                if (t > thetaRim) { thetaRim = t; irim = i; }
            });
        g.rxHorizonIdx = irim;
        g.rxHorizonKm = d - di[irim];
        g.rxElevMrad = thetaRim;
    }
}

// P.2001 §3.8: effective antenna heights over a smooth surface
void smoothSurface(PathGeometry& g) {
    const int n = g.n;
    const double d = g.pathKm, hts = g.txAltM, hrs = g.rxAltM;
    const auto& di = g.distances;
    const auto& hi = g.heights;
    double s1 = 0, s2 = 0;
    for (int i = 1; i <= n - 1; ++i) {
        const double dd = di[i] - di[i - 1];
        s1 += dd * (hi[i] + hi[i - 1]);
        s2 += dd * (hi[i] * (2 * di[i] + di[i - 1]) + hi[i - 1] * (di[i] + 2 * di[i - 1]));
    }
    const double hstip = (2 * s1 * d - s2) / (d * d);
    const double hsrip = (s2 - s1 * d) / (d * d);
    double hobs = -10000, aobt = -10000, aobr = -10000;
    constexpr int kB = detail::kProfileBlock;
    double hb[kB], tb[kB], rb[kB];  // H, H / di, H / (d - di) of a block of points
    for (int b = 1; b <= n - 2; b += kB) {
        const int m = std::min(kB, n - 2 - b + 1);
        for (int k = 0; k < m; ++k) hb[k] = hi[b + k] - (hts * (d - di[b + k]) + hrs * di[b + k]) / d;
        for (int k = 0; k < m; ++k) tb[k] = hb[k] / di[b + k];
        for (int k = 0; k < m; ++k) rb[k] = hb[k] / (d - di[b + k]);
        for (int k = 0; k < m; ++k) {
            hobs = std::max(hobs, hb[k]);
            aobt = std::max(aobt, tb[k]);
            aobr = std::max(aobr, rb[k]);
        }
    }
    double hstp = hstip, hsrp = hsrip;
    if (hobs > 0) {
        hstp = hstip - hobs * aobt / (aobt + aobr);
        hsrp = hsrip - hobs * aobr / (aobt + aobr);
    }
    g.smoothTxM = hstip;
    g.smoothRxM = hsrip;
    g.smoothObsTxM = hstp;
    g.smoothObsRxM = hsrp;
    if (hstp > hi[0]) hstp = hi[0];
    if (hsrp > hi[n - 1]) hsrp = hi[n - 1];
    g.txEffHeightM = hts - hstp;
    g.rxEffHeightM = hrs - hsrp;
}

}  // namespace

PathGeometry pathGeometry(std::span<const double> distances, std::span<const double> heights,
                          std::span<const std::uint8_t> zones, double freqGHz, double txAntHeightM,
                          double rxAntHeightM, std::string_view polarization, double aeKm) {
    PathGeometry g;
    const std::size_t n = std::min({distances.size(), heights.size(), zones.size()});
    g.n = static_cast<std::int32_t>(n);
    g.distances = distances.first(n);
    g.heights = heights.first(n);
    g.zones = zones.first(n);
    g.freqGHz = freqGHz;
    g.polarization = polarization;
    g.vertical = polarization == "V";
    g.pathKm = n > 0 ? distances[n - 1] : 0;
    g.degenerate = n < 3 || !(g.pathKm > 0);
    if (g.degenerate && !(g.pathKm > 0)) g.pathKm = 0;

    if (n == 0) g.midGroundM = 0;
    else if (n % 2 == 1) g.midGroundM = heights[(n - 1) / 2];
    else g.midGroundM = (heights[n / 2 - 1] + heights[n / 2]) / 2;

    g.seaFraction = seaFraction(g.zones, n);

    // P.2001 §3.3: antenna altitudes and path inclination
    const double h0 = n > 0 ? heights[0] : 0, hn = n > 0 ? heights[n - 1] : 0;
    g.txAltM = h0 + txAntHeightM;
    g.rxAltM = hn + rxAntHeightM;
    g.hiAltM = g.txAltM > g.rxAltM ? g.txAltM : g.rxAltM;
    g.loAltM = g.txAltM < g.rxAltM ? g.txAltM : g.rxAltM;
    g.inclination = g.pathKm > 0 ? (g.hiAltM - g.loAltM) / g.pathKm : 0;

    g.wavelengthM = 0.299792458 / freqGHz;

    if (g.degenerate) {
        // No intermediate point: treated as line of sight over the bare ground.
        g.losPath = true;
        g.txHorizonIdx = 0;
        g.rxHorizonIdx = n > 0 ? g.n - 1 : 0;
        g.txHorizonKm = g.pathKm / 2;
        g.rxHorizonKm = g.pathKm / 2;
        g.txElevMrad = g.rxElevMrad = 0;
        g.smoothTxM = g.smoothObsTxM = h0;
        g.smoothRxM = g.smoothObsRxM = hn;
        g.txEffHeightM = txAntHeightM;
        g.rxEffHeightM = rxAntHeightM;
        return g;
    }
    classifyPath(g, aeKm);
    smoothSurface(g);
    return g;
}

}  // namespace lks
