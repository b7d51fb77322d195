#include "propagation/diffraction.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "propagation/profile_loops.hpp"

namespace lks {

namespace {

// √x for the Fresnel factor x = 0.002 d / (λ a (d - a)); x ≤ 0 counts as 0
double fresnelRoot(double x) { return std::sqrt(x > 0 ? x : 0); }

}  // namespace

double knifeEdgeLoss(double nu) {
    if (nu > -0.78) return 6.9 + 20 * std::log10(std::sqrt((nu - 0.1) * (nu - 0.1) + 1) + nu - 0.1);
    return 0;
}

double firstTermF(double X) {
    return X >= 1.6 ? 11 + 10 * std::log10(X) - 17.6 * X : -20 * std::log10(X) - 5.6488 * std::pow(X, 1.425);
}

double firstTermG(double B) {
    return B > 2 ? 17.6 * std::sqrt(B - 1.1) - 5 * std::log10(B - 1.1) - 8 : 20 * std::log10(B + 0.1 * B * B * B);
}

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
    s.gMin = 2 + 20 * std::log10(K);
    return s;
}

FirstTermConstants firstTermConstants(double f, bool vertical, double ap) {
    return {firstTermSurface(f, vertical, ap, 22, 0.003), firstTermSurface(f, vertical, ap, 80, 5)};
}

namespace {

double firstTermLossOf(const PathGeometry& g, const FirstTermSurface& s, double hte, double hre) {
    const double X = s.xPerKm * g.pathKm;
    const double Yt = s.yFactor * hte, Yr = s.yFactor * hre;
    auto G = [&](double Y) {
        double v = firstTermG(s.betaDft * Y);
        if (s.gMin > v) v = s.gMin;
        return v;
    };
    return -firstTermF(X) - G(Yt) - G(Yr);
}

}  // namespace

double firstTermLoss(const PathGeometry& g, double adft, double epsR, double sigma, double hte, double hre) {
    return firstTermLossOf(g, firstTermSurface(g.freqGHz, g.vertical, adft, epsR, sigma), hte, hre);
}

double firstTermMixed(const PathGeometry& g, double adft, double hte, double hre, const FirstTermConstants* ap) {
    const double w = g.seaFraction;
    const bool given = ap && ap->land.adftKm == adft;
    const double land = given ? firstTermLossOf(g, ap->land, hte, hre) : firstTermLoss(g, adft, 22, 0.003, hte, hre);
    const double sea = given ? firstTermLossOf(g, ap->sea, hte, hre) : firstTermLoss(g, adft, 80, 5, hte, hre);
    return (1 - w) * land + w * sea;
}

double sphericalEarthLoss(const PathGeometry& g, double ap, double hte, double hre, const FirstTermConstants* apc) {
    const double d = g.pathKm;
    const double dlos = std::sqrt(2 * ap) * (std::sqrt(0.001 * hte) + std::sqrt(0.001 * hre));
    if (dlos <= d) return firstTermMixed(g, ap, hte, hre, apc);

    // Line of sight over the smooth earth: clearance at the reflection point
    const double c = (hte - hre) / (hte + hre);
    const double m = 250 * d * d / (ap * (hte + hre));
    const double arg = std::clamp(3 * c / 2 * std::sqrt(3 * m / ((m + 1) * (m + 1) * (m + 1))), -1.0, 1.0);
    const double b = 2 * std::sqrt((m + 1) / (3 * m)) * std::cos(std::numbers::pi / 3 + std::acos(arg) / 3);
    const double dse1 = d / 2 * (1 + b);
    const double dse2 = d - dse1;
    const double hse = ((hte - 500 * dse1 * dse1 / ap) * dse2 + (hre - 500 * dse2 * dse2 / ap) * dse1) / d;
    double x = dse1 * dse2 * g.wavelengthM / d;
    if (x < 0) x = 1e-7;
    const double hreq = 17.456 * std::sqrt(x);
    if (hse > hreq) return 0;

    const double r = d / (std::sqrt(hte) + std::sqrt(hre));
    const double aem = 500 * r * r;
    const double ldft = firstTermMixed(g, aem, hte, hre);
    return ldft < 0 ? 0 : (1 - hse / hreq) * ldft;
}

BullingtonLoss bullingtonLoss(const PathGeometry& g, double cp) {
    const int n = g.n;
    const double d = g.pathKm, lambda = g.wavelengthM, hts = g.txAltM, hrs = g.rxAltM;
    const auto& di = g.distances;
    const auto& hi = g.heights;
    double stim = -10000;
    detail::forEachPoint(
        1, n - 2, [&](int i) { return (hi[i] + 500 * cp * di[i] * (d - di[i]) - hts) / di[i]; },
        [&](int, double s) {
            if (s > stim) stim = s;
        });
    const double str = (hrs - hts) / d;
    BullingtonLoss r;
    if (str > stim) {
        r.los = true;
        double nuMax = -10000;
        detail::forEachPoint2(
            1, n - 2,
            [&](int i) { return hi[i] + 500 * cp * di[i] * (d - di[i]) - (hts * (d - di[i]) + hrs * di[i]) / d; },
            [&](int i) { return 0.002 * d / (lambda * di[i] * (d - di[i])); },
            [&](int, double h, double x) {
                const double nu = h * fresnelRoot(x);
                if (nu > nuMax) nuMax = nu;
            });
        r.lucDb = knifeEdgeLoss(nuMax);
    } else {
        double srim = -10000;
        detail::forEachPoint(
            1, n - 2, [&](int i) { return (hi[i] + 500 * cp * di[i] * (d - di[i]) - hrs) / (d - di[i]); },
            [&](int, double s) {
                if (s > srim) srim = s;
            });
        const double dbp = (hrs - hts + srim * d) / (stim + srim);
        double nub = (hts + stim * dbp - (hts * (d - dbp) + hrs * dbp) / d) *
                     fresnelRoot(0.002 * d / (lambda * dbp * (d - dbp)));
        // Profile grazing the line between the antennas (Stim = Str): dbp is 0/0, ν = 0
        if (std::isnan(nub)) nub = 0;
        r.lucDb = knifeEdgeLoss(nub);
    }
    r.lossDb = r.lucDb + (1 - std::exp(-r.lucDb / 6)) * (10 + 0.02 * d);
    return r;
}

BullingtonLoss bullingtonLossSmooth(const PathGeometry& g, double ap, double htep, double hrep) {
    // A.5 as written (500 (d - di)/ap - htep/di ...): 1/ap is never formed.
    const int n = g.n;
    const double d = g.pathKm, lambda = g.wavelengthM;
    const auto& di = g.distances;
    double stim = -10000;
    detail::forEachPoint(
        1, n - 2, [&](int i) { return 500 * (d - di[i]) / ap - htep / di[i]; },
        [&](int, double s) {
            if (s > stim) stim = s;
        });
    const double str = (hrep - htep) / d;
    BullingtonLoss r;
    if (str > stim) {
        r.los = true;
        double nuMax = -10000;
        detail::forEachPoint2(
            1, n - 2, [&](int i) { return 500 * di[i] * (d - di[i]) / ap - (htep * (d - di[i]) + hrep * di[i]) / d; },
            [&](int i) { return 0.002 * d / (lambda * di[i] * (d - di[i])); },
            [&](int, double h, double x) {
                const double nu = h * fresnelRoot(x);
                if (nu > nuMax) nuMax = nu;
            });
        r.lucDb = knifeEdgeLoss(nuMax);
    } else {
        double srim = -10000;
        detail::forEachPoint(
            1, n - 2, [&](int i) { return 500 * di[i] / ap - hrep / (d - di[i]); },
            [&](int, double s) {
                if (s > srim) srim = s;
            });
        const double dbp = (hrep - htep + srim * d) / (stim + srim);
        double nub = (htep + stim * dbp - (htep * (d - dbp) + hrep * dbp) / d) *
                     fresnelRoot(0.002 * d / (lambda * dbp * (d - dbp)));
        if (std::isnan(nub)) nub = 0;  // grazing, as above
        r.lucDb = knifeEdgeLoss(nub);
    }
    r.lossDb = r.lucDb + (1 - std::exp(-r.lucDb / 6)) * (10 + 0.02 * d);
    return r;
}

DiffractionLoss diffLoss(const PathGeometry& g, double ap, double cp, double htep, double hrep,
                         const FirstTermConstants* apc) {
    DiffractionLoss r;
    r.ldsphDb = sphericalEarthLoss(g, ap, htep, hrep, apc);
    const BullingtonLoss a = bullingtonLoss(g, cp);
    const BullingtonLoss s = bullingtonLossSmooth(g, ap, htep, hrep);
    r.lbullaDb = a.lossDb;
    r.lucaDb = a.lucDb;
    r.losActual = a.los;
    r.lbullsDb = s.lossDb;
    r.lucsDb = s.lucDb;
    r.losSmooth = s.los;
    r.ldDb = r.lbullaDb + std::max(r.ldsphDb - r.lbullsDb, 0.0);
    return r;
}

}  // namespace lks
