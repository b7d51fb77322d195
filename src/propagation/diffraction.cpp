/*
 * Works out the diffraction loss of a path as a Bullington loss over the real terrain, corrected
 * by how far the spherical-earth loss exceeds a Bullington loss over a smooth earth. diffLoss
 * joins the three parts. The spherical part interpolates or applies a first-term residue formula,
 * mixed between land and sea. Each Bullington part reduces the profile to the greatest slopes and
 * ν, which bullingtonFrom turns into a loss. Those maxima come from a vectorised pass of cheap
 * estimates with error bounds, falling back to a plain loop where the estimates do not apply.
 * Distances are in km, heights in m.
 */
#include "propagation/diffraction.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "propagation/profile_loops.hpp"

// GCC warns that a vector of four doubles is returned differently with and
// without AVX (-Wpsabi). The AVX2 build of the loops in this file passes such
// vectors only between helpers inlined into it, so none crosses a call; the
// warning, which GCC reports as late as the end of the file, is off for this
// file only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lks {

namespace {

// √x for the Fresnel factor x = 0.002 d / (λ a (d - a)); x ≤ 0 counts as 0
double fresnelRoot(double x) { return std::sqrt(x > 0 ? x : 0); }

}  // namespace

double knifeEdgeLoss(double nu) {
    if (nu > -0.78) return 6.9 + 20 * std::log10(std::sqrt((nu - 0.1) * (nu - 0.1) + 1) + nu - 0.1);
    return 0;
}

// X must be above 0 because both branches take its logarithm. The branches meet at X = 1.6, where
// each gives about -15.12 dB, so the choice of side at the limit does not matter.
double firstTermF(double X) {
    return X >= 1.6 ? 11 + 10 * std::log10(X) - 17.6 * X : -20 * std::log10(X) - 5.6488 * std::pow(X, 1.425);
}

// The branches nearly meet at B = 2, with 8.93 dB from the first and 8.94 dB from the second. As B
// falls to 0 the second one goes to minus infinity, which is why firstTermLossOf puts a floor
// under the result.
double firstTermG(double B) {
    return B > 2 ? 17.6 * std::sqrt(B - 1.1) - 5 * std::log10(B - 1.1) - 8 : 20 * std::log10(B + 0.1 * B * B * B);
}

// Gathers what depends on frequency, polarisation, earth radius and ground but not on path length
// or antenna heights, so that one result can serve many paths. The radius is stored with it so
// that firstTermMixed can tell whether it fits.
FirstTermSurface firstTermSurface(double f, bool vertical, double adft, double epsR, double sigma) {
    FirstTermSurface s;
    s.adftKm = adft;
    const double s18 = 18 * sigma / f;
    double K = 0.036 * std::pow(adft * f, -0.333333) * std::pow((epsR - 1) * (epsR - 1) + s18 * s18, -0.25);
    if (vertical) K *= std::pow(epsR * epsR + s18 * s18, 0.5);
    const double K2 = K * K, K4 = K2 * K2;
    s.K = K;
    s.betaDft = (1 + 1.6 * K2 + 0.67 * K4) / (1 + 4.5 * K2 + 1.53 * K4);
    s.xPerKm = 21.88 * s.betaDft * std::pow(f / (adft * adft), 0.333333);
    s.yFactor = 0.9575 * s.betaDft * std::pow(f * f / adft, 0.33333);
    // Lowest height gain allowed for this ground; it is finite because K is above 0.
    s.gMin = 2 + 20 * std::log10(K);
    return s;
}

// The two permittivity and conductivity pairs must stay equal to those written out in
// firstTermMixed, or a path would get a different loss depending on whether prepared constants
// were passed.
FirstTermConstants firstTermConstants(double f, bool vertical, double ap) {
    return {firstTermSurface(f, vertical, ap, 22, 0.003), firstTermSurface(f, vertical, ap, 80, 5)};
}

namespace {

double firstTermLossOf(const PathGeometry& g, const FirstTermSurface& s, double hte, double hre) {
    const double X = s.xPerKm * g.pathKm;
    const double Yt = s.yFactor * hte, Yr = s.yFactor * hre;
    auto G = [&](double Y) {
        // With an antenna height of 0, firstTermG gives minus infinity; the floor gMin then takes
        // its place and keeps the loss finite.
        double v = firstTermG(s.betaDft * Y);
        if (s.gMin > v) v = s.gMin;
        return v;
    };
    // This can come out negative on a short path with high antennas; sphericalEarthLoss clips that
    // only on its line-of-sight branch.
    return -firstTermF(X) - G(Yt) - G(Yr);
}

}  // namespace

double firstTermLoss(const PathGeometry& g, double adft, double epsR, double sigma, double hte, double hre) {
    return firstTermLossOf(g, firstTermSurface(g.freqGHz, g.vertical, adft, epsR, sigma), hte, hre);
}

double firstTermMixed(const PathGeometry& g, double adft, double hte, double hre, const FirstTermConstants* ap) {
    const double w = g.seaFraction;
    // Prepared constants are used only for exactly the radius they were made with; otherwise both
    // surfaces are worked out afresh. Only the land radius is compared, as firstTermConstants
    // gives both surfaces the same one. Frequency and polarisation are not compared, so the caller
    // must pass constants made for those of `g`.
    const bool given = ap && ap->land.adftKm == adft;
    const double land = given ? firstTermLossOf(g, ap->land, hte, hre) : firstTermLoss(g, adft, 22, 0.003, hte, hre);
    const double sea = given ? firstTermLossOf(g, ap->sea, hte, hre) : firstTermLoss(g, adft, 80, 5, hte, hre);
    return (1 - w) * land + w * sea;
}

double sphericalEarthLoss(const PathGeometry& g, double ap, double hte, double hre, const FirstTermConstants* apc) {
    const double d = g.pathKm;
    // Greatest distance with line of sight over a smooth earth. For ap = 8500 km and two heights
    // of 10 m it is 130.4 * (0.1 + 0.1) = 26.1 km, so a 30 km path takes the first-term loss
    // directly.
    const double dlos = std::sqrt(2 * ap) * (std::sqrt(0.001 * hte) + std::sqrt(0.001 * hre));
    if (dlos <= d) return firstTermMixed(g, ap, hte, hre, apc);

    // Line of sight over the smooth earth: clearance at the reflection point
    const double c = (hte - hre) / (hte + hre);
    const double m = 250 * d * d / (ap * (hte + hre));
    // Rounding could carry the argument just past ±1, where acos gives NaN, hence the clamp.
    const double arg = std::clamp(3 * c / 2 * std::sqrt(3 * m / ((m + 1) * (m + 1) * (m + 1))), -1.0, 1.0);
    const double b = 2 * std::sqrt((m + 1) / (3 * m)) * std::cos(std::numbers::pi / 3 + std::acos(arg) / 3);
    // b shifts the reflection point from the middle of the path. With equal heights c and arg are
    // 0, the cosine is that of π/3 + π/6, b is 0 and the point lies at d / 2.
    const double dse1 = d / 2 * (1 + b);
    const double dse2 = d - dse1;
    // Height of the ray above the curved earth at the reflection point: each antenna height less
    // the earth's drop over its own section, weighted by the length of the other section.
    const double hse = ((hte - 500 * dse1 * dse1 / ap) * dse2 + (hre - 500 * dse2 * dse2 / ap) * dse1) / d;
    double x = dse1 * dse2 * g.wavelengthM / d;
    if (x < 0) x = 1e-7;
    const double hreq = 17.456 * std::sqrt(x);
    if (hse > hreq) return 0;

    const double r = d / (std::sqrt(hte) + std::sqrt(hre));
    // The radius at which this path would be exactly at its horizon, found by solving the dlos
    // formula for ap with dlos = d. It differs from ap, so the prepared constants are not passed
    // on.
    const double aem = 500 * r * r;
    const double ldft = firstTermMixed(g, aem, hte, hre);
    // Falls linearly with clearance: the full first-term loss at hse = 0, half of it at half the
    // required clearance, and 0 at hreq, which joins up with the early return above.
    return ldft < 0 ? 0 : (1 - hse / hreq) * ldft;
}

namespace {

// A.4: Str > Stim
bool lineOfSight(double d, double hts, double hrs, double stim) { return (hrs - hts) / d > stim; }

// Luc from the greatest values of A.4 / A.5 and the loss with the distance term
BullingtonLoss bullingtonFrom(double d, double lambda, double hts, double hrs, double stim, double srim,
                              double nuMax) {
    BullingtonLoss r;
    if (lineOfSight(d, hts, hrs, stim)) {
        r.los = true;
        r.lucDb = knifeEdgeLoss(nuMax);
    } else {
        // Distance at which the steepest ray from the transmitter meets the steepest one from the
        // receiver. With both antennas at 20 m, d = 10 km and both slopes 2 m/km, it is 20 / 4 = 5
        // km; the rays meet at 30 m, 10 m above the direct line, and that point acts as the single
        // edge.
        const double dbp = (hrs - hts + srim * d) / (stim + srim);
        double nub = (hts + stim * dbp - (hts * (d - dbp) + hrs * dbp) / d) *
                     fresnelRoot(0.002 * d / (lambda * dbp * (d - dbp)));
        // Profile grazing the line between the antennas (Stim = Str): dbp is 0/0, ν = 0
        if (std::isnan(nub)) nub = 0;
        r.lucDb = knifeEdgeLoss(nub);
    }
    // The factor in front of the distance term is 0 at no knife-edge loss, so a clear path gains
    // nothing from its length. For Luc = 6 dB and d = 50 km the result is 6 + 0.632 * 11 = 12.95
    // dB.
    r.lossDb = r.lucDb + (1 - std::exp(-r.lucDb / 6)) * (10 + 0.02 * d);
    return r;
}

// The three greatest values of one profile: Stim, Srim and ν of the line of
// sight (of the last two, the one the path needs).
struct ProfileMaxima {
    // The low start means that a profile without interior points normally counts as line of sight
    // with ν far below -0.78, hence no loss.
    detail::FilteredMax stim{-10000, 0}, srim{-10000, 0}, nu{-10000, 0};
};

// P.2001 A.4 over the actual profile (curvature cp) and A.5 over the smooth one
// (Earth radius ap, heights htep, hrep), as the plain loops compute the values.
struct BullingtonPoints {
    // Borrowed from the PathGeometry, so these points must not outlive it.
    const double* di;
    const double* hi;
    double d, lambda, hts, hrs, cp, ap, htep, hrep;

    double fresnel(int i) const { return fresnelRoot(0.002 * d / (lambda * di[i] * (d - di[i]))); }
    // The factor 500 is half of the 1000 m in a km, giving the bulge in metres: with cp = 1/8500
    // per km, 5 km into a 10 km path, it is 500 * 25 / 8500 = 1.47 m.
    double actualHeight(int i) const { return hi[i] + 500 * cp * di[i] * (d - di[i]); }
    double actualStim(int i) const { return (actualHeight(i) - hts) / di[i]; }
    double actualSrim(int i) const { return (actualHeight(i) - hrs) / (d - di[i]); }
    double actualNu(int i) const {
        return (actualHeight(i) - (hts * (d - di[i]) + hrs * di[i]) / d) * fresnel(i);
    }
    // The bulge less htep, already divided by di. The smooth versions never read the terrain
    // heights.
    double smoothStim(int i) const { return 500 * (d - di[i]) / ap - htep / di[i]; }
    double smoothSrim(int i) const { return 500 * di[i] / ap - hrep / (d - di[i]); }
    double smoothNu(int i) const {
        return (500 * di[i] * (d - di[i]) / ap - (htep * (d - di[i]) + hrep * di[i]) / d) * fresnel(i);
    }
};

// Every point evaluated: profiles the estimates do not cover (distances not
// inside the path, values not finite).
template <bool kActual, bool kSmooth>
void plainMaxima(const BullingtonPoints& p, int n, ProfileMaxima& a, ProfileMaxima& s) {
    // The end points are left out because the slopes and the Fresnel factor divide by di and d -
    // di, which are 0 there.
    for (int i = 1; i <= n - 2; ++i) {
        if constexpr (kActual) {
            a.stim.plain(i, [&](int j) { return p.actualStim(j); });
            a.srim.plain(i, [&](int j) { return p.actualSrim(j); });
            a.nu.plain(i, [&](int j) { return p.actualNu(j); });
        }
        if constexpr (kSmooth) {
            s.stim.plain(i, [&](int j) { return p.smoothStim(j); });
            s.srim.plain(i, [&](int j) { return p.smoothSrim(j); });
            s.nu.plain(i, [&](int j) { return p.smoothNu(j); });
        }
    }
}

// Returns false when the profile is not one the estimates cover.
template <class Isa, bool kActual, bool kSmooth>
bool filteredMaxima(const BullingtonPoints& p, int n, ProfileMaxima& a, ProfileMaxima& s) {
    using Vec = detail::VecOf<Isa>;
    constexpr int kLanes = detail::lanesOf<Vec>;
    using detail::absOf;
    using detail::slackOf;
    const double d = p.d, hts = p.hts, hrs = p.hrs, htep = p.htep, hrep = p.hrep;
    // The estimates multiply by reciprocals taken once, so they may differ from the plain formulas
    // in the last bits; the exact functions of BullingtonPoints are therefore handed to take()
    // along with them.
    const double rd = 1 / d, rap = kSmooth ? 1 / p.ap : 0, fresnelFactor = 0.002 * d * (1 / p.lambda);
    const double cp500 = kActual ? 500 * p.cp : 0;
    // Estimates: the lines between the antennas as hts + x (hrs - hts) / d, the
    // bulge of the smooth Earth as x (d - x) 500 / ap.
    const double slope = (hrs - hts) * rd, slopeS = (hrep - htep) * rd, bulgeFactorS = 500 * rap;
    for (double c : {d, hts, hrs, htep, hrep, rd, rap, cp500, fresnelFactor, 500 * d * d * rap, cp500 * d * d, slope,
                     slopeS})
        if (!detail::moderate(c)) return false;
    // Written as a negation so that NaN is turned away as well.
    if (!(fresnelFactor > 0)) return false;
    // Upper limits on the size of the direct line and of the earth bulge anywhere on the path,
    // used below to size the error margins. For the smooth earth bulgeS is a slope, and is
    // multiplied by d where a height is needed.
    const double line = std::fabs(hts) + std::fabs(hrs - hts), bulge = std::fabs(cp500) * d * d;
    const double lineS = std::fabs(htep) + std::fabs(hrep - htep), bulgeS = 500 * d * std::fabs(rap);
    bool covered = true;
    detail::forEachBlock<kLanes>(p.di, p.hi, 1, n - 2, [&](int first, int m, int span, const double* xs, const double* hs) {
        detail::BlockEstimates aStim, aSrim, aNu, sStim, sSrim, sNu;
        detail::forEachPart<kLanes>(detail::vectorsOf<kLanes>(span), [&](int part, int begin, int end) {
            detail::PartTerms<Vec> terms;
            Vec gAStim = detail::splat<Vec>(-HUGE_VAL), gASrim = gAStim, gANu = gAStim, gSStim = gAStim, gSSrim = gAStim,
                gSNu = gAStim;
            for (int v = begin; v < end; ++v) {
                const int at = detail::vectorAt<kLanes>(v, span);
                const Vec x = detail::load<Vec>(xs + at), h = detail::load<Vec>(hs + at);
                const Vec dd = d - x;
                const Vec xdd = x * dd;
                // One division serves both reciprocals. For x = 2 and d = 10, r is 1/16, so rdi =
                // 8/16 = 1/2 and rdd = 2/16 = 1/8.
                const Vec r = 1 / xdd;
                const Vec rdi = dd * r, rdd = x * r;
                const Vec fr = fresnelFactor * r;
                terms.put(h, r, rdi, rdd);
                if constexpr (kActual) {
                    const Vec ha = h + xdd * cp500;
                    aStim.put(at, (ha - hts) * rdi, gAStim);
                    aSrim.put(at, (ha - hrs) * rdd, gASrim);
                    const Vec hn = ha - (hts + x * slope);
                    // Estimates ν times |ν|, which keeps the order and sign of ν without a square
                    // root: a height of -3 m with fr = 0.04 gives -0.36, for ν = -0.6.
                    aNu.put(at, hn * absOf(hn) * fr, gANu);
                }
                if constexpr (kSmooth) {
                    sStim.put(at, dd * bulgeFactorS - htep * rdi, gSStim);
                    sSrim.put(at, x * bulgeFactorS - hrep * rdd, gSSrim);
                    const Vec hn = xdd * bulgeFactorS - (htep + x * slopeS);
                    sNu.put(at, hn * absOf(hn) * fr, gSNu);
                }
            }
            typename detail::PartTerms<Vec>::Bounds t;
            if (!terms.close(t)) covered = false;
            const double frMax = fresnelFactor * t.perBoth;
            if constexpr (kActual) {
                const double ha = t.height + bulge;
                aStim.close(part, gAStim, slackOf((ha + std::fabs(hts)) * t.perTx));
                aSrim.close(part, gASrim, slackOf((ha + std::fabs(hrs)) * t.perRx));
                aNu.close(part, gANu, detail::signedSquareBound(ha + line, frMax));
            }
            if constexpr (kSmooth) {
                sStim.close(part, gSStim, slackOf(bulgeS + std::fabs(htep) * t.perTx));
                sSrim.close(part, gSSrim, slackOf(bulgeS + std::fabs(hrep) * t.perRx));
                sNu.close(part, gSNu, detail::signedSquareBound(bulgeS * d + lineS, frMax));
            }
        });
        // This leaves only the current block. As the flag is never set back, later blocks stop
        // here too, and the caller discards whatever maxima were gathered.
        if (!covered) return;
        // In the last block only the values the path needs: Srim beyond the
        // horizon, ν in line of sight.
        const bool last = first + m - 1 == n - 2;
        if constexpr (kActual) {
            a.stim.template take<Vec>(first, m, span, aStim, [&](int i) { return p.actualStim(i); });
            // Until the last block Stim may still grow and end the line of sight, so both other
            // maxima are kept up. In the last block Stim is final, and the one not needed may stay
            // incomplete; bullingtonFrom must therefore decide by the same lineOfSight test.
            const bool los = lineOfSight(d, hts, hrs, a.stim.best);
            if (!last || !los) a.srim.template take<Vec>(first, m, span, aSrim, [&](int i) { return p.actualSrim(i); });
            if (!last || los) a.nu.template take<Vec>(first, m, span, aNu, [&](int i) { return p.actualNu(i); });
        }
        if constexpr (kSmooth) {
            s.stim.template take<Vec>(first, m, span, sStim, [&](int i) { return p.smoothStim(i); });
            // Decided separately from the real terrain, since the smooth earth has its own heights
            // and Stim and may give the other answer.
            const bool los = lineOfSight(d, htep, hrep, s.stim.best);
            if (!last || !los) s.srim.template take<Vec>(first, m, span, sSrim, [&](int i) { return p.smoothSrim(i); });
            if (!last || los) s.nu.template take<Vec>(first, m, span, sNu, [&](int i) { return p.smoothNu(i); });
        }
    });
    return covered;
}

template <bool kActual, bool kSmooth>
LKS_SIMD_DISPATCH(filteredBullingtonMaxima, bool(const BullingtonPoints&, int, ProfileMaxima&, ProfileMaxima&),
                  filteredMaxima, kActual, kSmooth);

template <bool kActual, bool kSmooth>
void bullingtonMaxima(const BullingtonPoints& p, int n, ProfileMaxima& a, ProfileMaxima& s) {
    // At least three points are needed for one interior point.
    if (n >= 3 && filteredBullingtonMaxima<kActual, kSmooth>(p, n, a, s)) return;
    // A pass that gave up may have left partial maxima, so both sets start again before the plain
    // loop.
    a = s = ProfileMaxima{};
    plainMaxima<kActual, kSmooth>(p, n, a, s);
}

// Leaves cp, ap, htep and hrep at 0. Callers set those their surface uses; ap in particular must
// be set before a smooth value is taken, as it is a divisor.
BullingtonPoints pointsOf(const PathGeometry& g) {
    BullingtonPoints p{};
    p.di = g.distances.data();
    p.hi = g.heights.data();
    p.d = g.pathKm;
    p.lambda = g.wavelengthM;
    p.hts = g.txAltM;
    p.hrs = g.rxAltM;
    return p;
}

}  // namespace

BullingtonLoss bullingtonLoss(const PathGeometry& g, double cp) {
    BullingtonPoints p = pointsOf(g);
    p.cp = cp;
    ProfileMaxima a, unused;
    bullingtonMaxima<true, false>(p, g.n, a, unused);
    return bullingtonFrom(p.d, p.lambda, p.hts, p.hrs, a.stim.best, a.srim.best, a.nu.best);
}

// A.5 as written (500 (d - di)/ap - htep/di ...): the values divide by ap.
BullingtonLoss bullingtonLossSmooth(const PathGeometry& g, double ap, double htep, double hrep) {
    BullingtonPoints p = pointsOf(g);
    p.ap = ap, p.htep = htep, p.hrep = hrep;
    ProfileMaxima unused, s;
    bullingtonMaxima<false, true>(p, g.n, unused, s);
    return bullingtonFrom(p.d, p.lambda, htep, hrep, s.stim.best, s.srim.best, s.nu.best);
}

DiffractionLoss diffLoss(const PathGeometry& g, double ap, double cp, double htep, double hrep,
                         const FirstTermConstants* apc) {
    DiffractionLoss r;
    r.ldsphDb = sphericalEarthLoss(g, ap, htep, hrep, apc);
    BullingtonPoints p = pointsOf(g);
    p.cp = cp, p.ap = ap, p.htep = htep, p.hrep = hrep;
    ProfileMaxima am, sm;
    // Both surfaces share one pass over the profile.
    bullingtonMaxima<true, true>(p, g.n, am, sm);
    const BullingtonLoss a = bullingtonFrom(p.d, p.lambda, p.hts, p.hrs, am.stim.best, am.srim.best, am.nu.best);
    const BullingtonLoss s = bullingtonFrom(p.d, p.lambda, htep, hrep, sm.stim.best, sm.srim.best, sm.nu.best);
    r.lbullaDb = a.lossDb;
    r.lucaDb = a.lucDb;
    r.losActual = a.los;
    r.lbullsDb = s.lossDb;
    r.lucsDb = s.lucDb;
    r.losSmooth = s.los;
    // The smooth-earth difference can only add loss. With 20 dB over the terrain, 15 dB spherical
    // and 12 dB smooth Bullington loss the total is 23 dB; with 10 dB spherical it stays at 20 dB.
    r.ldDb = r.lbullaDb + std::max(r.ldsphDb - r.lbullsDb, 0.0);
    return r;
}

}  // namespace lks
