#include "propagation/path_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "propagation/profile_loops.hpp"

// GCC warns that a vector of four doubles is returned differently with and
// without AVX (-Wpsabi). The AVX2 build of the loops in this file passes such
// vectors only between helpers inlined into it, so none crosses a call; the
// warning, which GCC reports as late as the end of the file, is off for this
// file only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lks {

namespace {

// P.2001 §3.2: fraction of the path over water, on point counts. An interval
// counts 1 with both ends over water, 1/2 with one: the sum is a whole number
// of halves, exact in any order.
double seaFraction(std::span<const std::uint8_t> zones, std::size_t n) {
    if (n < 2 || zones.size() < n) return 0;
    std::uint32_t water = 0;  // points over water (profiles are far shorter than 2^32 points)
    for (std::size_t i = 0; i < n; ++i) water += zones[i] == 1;
    const std::size_t ends = 2 * std::size_t{water} - (zones[0] == 1) - (zones[n - 1] == 1);  // interval ends over water
    return static_cast<double>(ends) / 2 / static_cast<double>(n - 1);
}

// P.2001 §3.7: elevation of the receiving antenna from the transmitting one, mrad
double losElevation(double d, double hts, double hrs, double ae) { return (hrs - hts) / d - 500 * d / ae; }

// The values of §3.7 and §3.8 at the intermediate points, as the plain loops
// compute them.
struct GeometryPoints {
    const double* di;
    const double* hi;
    double d, lambda, hts, hrs, ae;

    // θ from the transmitter, ν of the line of sight, θ from the receiver
    double txElev(int i) const { return (hi[i] - hts) / di[i] - 500 * di[i] / ae; }
    double losNu(int i) const {
        const double x = 0.002 * d / (lambda * di[i] * (d - di[i]));
        const double h = hi[i] + 500 * di[i] * (d - di[i]) / ae - (hts * (d - di[i]) + hrs * di[i]) / d;
        return h * std::sqrt(x > 0 ? x : 0);
    }
    double rxElev(int i) const { return (hi[i] - hrs) / (d - di[i]) - 500 * (d - di[i]) / ae; }
    // Height above the line between the antennas, and over the distance to either
    double aboveLine(int i) const { return hi[i] - (hts * (d - di[i]) + hrs * di[i]) / d; }
    double aboveLineTx(int i) const { return aboveLine(i) / di[i]; }
    double aboveLineRx(int i) const { return aboveLine(i) / (d - di[i]); }
};

// P.2001 §3.8: the terms of the sums over the interval from point 0 to point 1
template <class T>
inline void surfaceTerms(T x0, T h0, T x1, T h1, T& t1, T& t2) {
    const T dd = x1 - x0;
    t1 = dd * (h1 + h0);
    t2 = dd * (h1 * (2 * x1 + x0) + h0 * (x1 + 2 * x0));
}

// The greatest of each, where the angles and ν have it, and the two sums of
// the least-squares surface (interval after interval)
struct GeometryMaxima {
    detail::FilteredMax txElev{-10000, 1}, losNu{-10000, 1}, rxElev{-10000, 1};
    detail::FilteredMax hobs{-10000, 0}, aobt{-10000, 0}, aobr{-10000, 0};
    double s1 = 0, s2 = 0;

    void addInterval(const GeometryPoints& p, int i) {
        double t1, t2;
        surfaceTerms(p.di[i - 1], p.hi[i - 1], p.di[i], p.hi[i], t1, t2);
        s1 += t1;
        s2 += t2;
    }
};

void plainMaxima(const GeometryPoints& p, int n, GeometryMaxima& g) {
    for (int i = 1; i <= n - 1; ++i) g.addInterval(p, i);
    for (int i = 1; i <= n - 2; ++i) {
        g.txElev.plain(i, [&](int j) { return p.txElev(j); });
        g.losNu.plain(i, [&](int j) { return p.losNu(j); });
        g.rxElev.plain(i, [&](int j) { return p.rxElev(j); });
        g.hobs.plain(i, [&](int j) { return p.aboveLine(j); });
        g.aobt.plain(i, [&](int j) { return p.aboveLineTx(j); });
        g.aobr.plain(i, [&](int j) { return p.aboveLineRx(j); });
    }
}

// As in the diffraction: estimates with reciprocals, exact values where they
// come near the greatest. False when the profile is not one they cover.
template <class Isa>
bool filteredMaxima(const GeometryPoints& p, int n, GeometryMaxima& g) {
    using Vec = detail::VecOf<Isa>;
    constexpr int kLanes = detail::lanesOf<Vec>;
    using detail::absOf;
    using detail::slackOf;
    const double d = p.d, hts = p.hts, hrs = p.hrs;
    const double rd = 1 / d, rae = 1 / p.ae, fresnelFactor = 0.002 * d * (1 / p.lambda);
    // Estimates: the line between the antennas as hts + x (hrs - hts) / d, the
    // Earth's bulge as x (d - x) 500 / ae.
    const double slope = (hrs - hts) * rd, bulgeFactor = 500 * rae;
    for (double c : {d, hts, hrs, rd, rae, fresnelFactor, 500 * d * d * rae, slope})
        if (!detail::moderate(c)) return false;
    if (!(fresnelFactor > 0)) return false;
    const double line = std::fabs(hts) + std::fabs(hrs - hts), bulge = 500 * d * std::fabs(rae);
    bool covered = true;
    detail::forEachBlock<kLanes>(p.di, p.hi, 1, n - 2, [&](int first, int m, int span, const double* xs, const double* hs) {
        detail::BlockEstimates txElev, losNu, rxElev, hobs, aobt, aobr;
        detail::forEachPart<kLanes>(detail::vectorsOf<kLanes>(span), [&](int part, int begin, int end) {
            detail::PartTerms<Vec> terms;
            double s1 = g.s1, s2 = g.s2;  // in registers through the part
            Vec gTxElev = detail::splat<Vec>(-HUGE_VAL), gLosNu = gTxElev, gRxElev = gTxElev, gHobs = gTxElev,
                gAobt = gTxElev, gAobr = gTxElev;
            for (int v = begin; v < end; ++v) {
                const int at = detail::vectorAt<kLanes>(v, span);
                const Vec x = detail::load<Vec>(xs + at), h = detail::load<Vec>(hs + at);
                const Vec dd = d - x;
                const Vec xdd = x * dd;
                const Vec r = 1 / xdd;
                const Vec rdi = dd * r, rdd = x * r;
                terms.put(h, r, rdi, rdd);
                // The sums in the order of the intervals; the last vector may repeat points.
                Vec t1, t2;
                surfaceTerms(detail::load<Vec>(xs + at - 1), detail::load<Vec>(hs + at - 1), x, h, t1, t2);
                if (at == v * kLanes && at + kLanes <= m) {
                    for (int k = 0; k < kLanes; ++k) s1 += t1[k], s2 += t2[k];
                } else {
                    for (int k = v * kLanes - at; k < kLanes && at + k < m; ++k) s1 += t1[k], s2 += t2[k];
                }
                txElev.put(at, (h - hts) * rdi - x * bulgeFactor, gTxElev);
                rxElev.put(at, (h - hrs) * rdd - dd * bulgeFactor, gRxElev);
                const Vec above = h - (hts + x * slope);
                const Vec hn = above + xdd * bulgeFactor;
                losNu.put(at, hn * absOf(hn) * (fresnelFactor * r), gLosNu);
                hobs.put(at, above, gHobs);
                aobt.put(at, above * rdi, gAobt);
                aobr.put(at, above * rdd, gAobr);
            }
            g.s1 = s1, g.s2 = s2;
            typename detail::PartTerms<Vec>::Bounds t;
            if (!terms.close(t)) covered = false;
            txElev.close(part, gTxElev, slackOf((t.height + std::fabs(hts)) * t.perTx + bulge));
            rxElev.close(part, gRxElev, slackOf((t.height + std::fabs(hrs)) * t.perRx + bulge));
            losNu.close(part, gLosNu, detail::signedSquareBound(t.height + line + bulge * d, fresnelFactor * t.perBoth));
            const double eAbove = slackOf(t.height + line);
            hobs.close(part, gHobs, eAbove);
            aobt.close(part, gAobt, 1.001 * eAbove * t.perTx + slackOf(t.height + line) * t.perTx);
            aobr.close(part, gAobr, 1.001 * eAbove * t.perRx + slackOf(t.height + line) * t.perRx);
        });
        if (!covered) return;
        // In the last block only the values the path needs: ν in line of sight,
        // the receiver's horizon beyond it, the angles to an obstruction above
        // the line.
        const bool last = first + m - 1 == n - 2;
        g.txElev.template take<Vec>(first, m, span, txElev, [&](int i) { return p.txElev(i); });
        const bool los = losElevation(d, hts, hrs, p.ae) > g.txElev.best;
        if (!last || los) g.losNu.template take<Vec>(first, m, span, losNu, [&](int i) { return p.losNu(i); });
        if (!last || !los) g.rxElev.template take<Vec>(first, m, span, rxElev, [&](int i) { return p.rxElev(i); });
        g.hobs.template take<Vec>(first, m, span, hobs, [&](int i) { return p.aboveLine(i); });
        if (!last || g.hobs.best > 0) {
            g.aobt.template take<Vec>(first, m, span, aobt, [&](int i) { return p.aboveLineTx(i); });
            g.aobr.template take<Vec>(first, m, span, aobr, [&](int i) { return p.aboveLineRx(i); });
        }
    });
    g.addInterval(p, n - 1);
    return covered;
}

LKS_SIMD_DISPATCH(filteredGeometryMaxima, bool(const GeometryPoints&, int, GeometryMaxima&), filteredMaxima);

// P.2001 §3.7: line-of-sight or trans-horizon, with the terminal horizons
void classifyPath(PathGeometry& g, double ae, const GeometryMaxima& m) {
    const double d = g.pathKm, hts = g.txAltM, hrs = g.rxAltM;
    const auto& di = g.distances;
    const double thetaTim = m.txElev.best;
    const double thetaTr = losElevation(d, hts, hrs, ae);
    if (thetaTr > thetaTim) {
        g.losPath = true;
        const int im = m.losNu.at;
        g.txHorizonIdx = g.rxHorizonIdx = im;
        g.txHorizonKm = di[im];
        g.rxHorizonKm = d - g.txHorizonKm;
        g.txElevMrad = thetaTr;
        g.rxElevMrad = -thetaTr - 1000 * d / ae;
    } else {
        g.losPath = false;
        g.txHorizonIdx = m.txElev.at;
        g.txHorizonKm = di[m.txElev.at];
        g.txElevMrad = thetaTim;
        g.rxHorizonIdx = m.rxElev.at;
        g.rxHorizonKm = d - di[m.rxElev.at];
        g.rxElevMrad = m.rxElev.best;
    }
}

// P.2001 §3.8: effective antenna heights over a smooth surface
void smoothSurface(PathGeometry& g, const GeometryMaxima& m) {
    const int n = g.n;
    const double d = g.pathKm, hts = g.txAltM, hrs = g.rxAltM;
    const auto& hi = g.heights;
    const double s1 = m.s1, s2 = m.s2;
    const double hstip = (2 * s1 * d - s2) / (d * d);
    const double hsrip = (s2 - s1 * d) / (d * d);
    const double hobs = m.hobs.best, aobt = m.aobt.best, aobr = m.aobr.best;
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
    const GeometryPoints p{g.distances.data(), g.heights.data(), g.pathKm, g.wavelengthM, g.txAltM, g.rxAltM, aeKm};
    GeometryMaxima m;
    if (!filteredGeometryMaxima(p, g.n, m)) {
        m = GeometryMaxima{};
        plainMaxima(p, g.n, m);
    }
    classifyPath(g, aeKm, m);
    smoothSurface(g, m);
    return g;
}

}  // namespace lks
