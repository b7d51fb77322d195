#include "propagation/clear_air.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/numbers.hpp"
#include "common/root_finding.hpp"
#include "propagation/simd_math.hpp"

namespace lks {

namespace {

// P.2001 B.2: notional zero-fade percentages of two path segments at once,
// distance dca (km), inclination eca (mrad) and the lower height hca (m),
//   Qw = K dca^3.1 (1 + eca)^-1.29 f^0.8 10^(-0.00089 hca),
//   Cg = 10.5 - 5.6 log10(1.1 ± |cos 2φ|^0.7) - 2.7 log10 dca + 1.7 log10(1 + eca), at most 10.8,
//   Q0ca = Qw 10^(-0.1 Cg),
// as K f^0.8 e^(3.1 ln dca - 1.29 ln(1 + eca) - ln 10 (0.00089 hca + 0.1 Cg)):
// one logarithm and one exponential per segment in place of four powers and
// two common logarithms, the four logarithms and the two exponentials together.
void segmentQs(const ClearAirConstants& k, const double dca[2], const double eca[2], const double hca[2],
               double q0ca[2]) {
    simd::V4d ln = {dca[0], 1 + eca[0], dca[1], 1 + eca[1]};
    simd::log4(ln);
    simd::V4d e{};
    for (int s = 0; s < 2; ++s) {
        const double lnD = ln[2 * s], lnE = ln[2 * s + 1];
        const double cg = std::min(k.climate - 2.7 * std::numbers::log10e * lnD + 1.7 * std::numbers::log10e * lnE, 10.8);
        e[s] = 3.1 * lnD - 1.29 * lnE - std::numbers::ln10 * (0.00089 * hca[s] + 0.1 * cg);
    }
    simd::exp4(e);
    for (int s = 0; s < 2; ++s) q0ca[s] = k.K * k.freqPow * e[s];
}

}  // namespace

ClearAirConstants clearAirConstants(double f, const GeoClimate& gc) {
    ClearAirConstants k;
    k.K = std::pow(10.0, -4.6 - 0.0027 * gc.dNdz01);
    k.freqPow = std::pow(f, 0.8);
    const double phiDeg = gc.midLat;
    const double c2phi = std::pow(std::abs(std::cos(2 * phiDeg * std::numbers::pi / 180)), 0.7);
    const double lat = std::abs(phiDeg) <= 45 ? 1.1 + c2phi : 1.1 - c2phi;
    k.climate = 10.5 - 5.6 * std::log10(lat);
    return k;
}

double clearAirPrelim(const PathGeometry& g, const GeoClimate& gc, const ClearAirConstants* given) {
    const ClearAirConstants k = given ? *given : clearAirConstants(g.freqGHz, gc);
    // B.3: line of sight uses the whole path, trans-horizon the two horizon segments
    double q[2];
    if (g.losPath) {
        const double d[2] = {g.pathKm, g.pathKm}, e[2] = {g.inclination, g.inclination}, h[2] = {g.loAltM, g.loAltM};
        segmentQs(k, d, e, h, q);
        return q[0];
    }
    const double hlt = g.heights[g.txHorizonIdx], hlr = g.heights[g.rxHorizonIdx];
    const double d[2] = {g.txHorizonKm, g.rxHorizonKm};
    const double e[2] = {std::abs(g.txElevMrad), std::abs(g.rxElevMrad)};
    const double h[2] = {std::min(g.txAltM, hlt), std::min(g.rxAltM, hlr)};
    segmentQs(k, d, e, h, q);
    return std::max(q[0], q[1]);
}

FadeModel fadeModel(double q0ca, const RainState& rs) {
    FadeModel fm;
    fm.q0ca = q0ca <= 0 ? 1e-9 : q0ca;
    const double lq = std::log10(fm.q0ca);
    fm.qt = 3.576 - 1.955 * lq;
    fm.qs = -4.05 - 2.35 * lq;
    fm.clearWeight = 1 - rs.rainProbPct / 100;
    fm.rainWeight = rs.rainProbPct / 100;
    fm.rain = rainCurve(rs);
    fm.rainState = rs;
    return fm;
}

namespace {

constexpr double kLn10 = std::numbers::ln10;

// P.2001 B.4: fading (A ≥ 0) and enhancement (A < 0); `slope`, when given,
// receives dQca/dA.
[[gnu::always_inline]] inline double clearAir(const FadeModel& fm, double A, double* slope) {
    if (A >= 0) {
        const double t = std::pow(10.0, -0.05 * A);
        const double g = std::pow(10.0, -0.016 * A);
        const double w = fm.qt + 4.3 * (t + A / 800);
        const double qa = 2 + (1 + 0.3 * t) * g * w;
        const double z = std::pow(10.0, -0.05 * qa * A);
        const double keep = std::exp(-z * std::numbers::ln2);
        if (slope) {
            const double dt = -0.05 * kLn10 * t, dg = -0.016 * kLn10 * g, dw = 4.3 * (dt + 1.0 / 800);
            const double dqa = 0.3 * dt * g * w + (1 + 0.3 * t) * (dg * w + g * dw);
            const double dz = -0.05 * kLn10 * z * (qa + A * dqa);
            *slope = 100 * keep * std::numbers::ln2 * dz;
        }
        return 100 * (1 - keep);
    }
    const double t = std::pow(10.0, 0.05 * A);
    const double g = std::pow(10.0, 0.035 * A);
    const double w = fm.qs + 12 * (t - A / 800);
    const double qe = 8 + (1 + 0.3 * t) * g * w;
    const double z = std::pow(10.0, 0.05 * qe * A);
    const double keep = std::exp(-z * std::numbers::ln2);
    if (slope) {
        const double dt = 0.05 * kLn10 * t, dg = 0.035 * kLn10 * g, dw = 12 * (dt - 1.0 / 800);
        const double dqe = 0.3 * dt * g * w + (1 + 0.3 * t) * (dg * w + g * dw);
        const double dz = 0.05 * kLn10 * z * (qe + A * dqe);
        *slope = -100 * keep * std::numbers::ln2 * dz;
    }
    return 100 * keep;
}

}  // namespace

double clearAirExceedance(const FadeModel& fm, double A) { return clearAir(fm, A, nullptr); }

double fadeExceedance(const FadeModel& fm, double A) {
    return fm.clearWeight * clearAirExceedance(fm, A) + fm.rainWeight * rainExceedance(fm.rain, A);
}

double fadeExceedance(const FadeModel& fm, double A, double* slope) {
    double caSlope, rainSlope;
    const double q = fm.clearWeight * clearAir(fm, A, &caSlope) + fm.rainWeight * rainExceedance(fm.rain, A, &rainSlope);
    *slope = fm.clearWeight * caSlope + fm.rainWeight * rainSlope;
    return q;
}

namespace {

// P.2001 Attachment I: the start bracket, widened up to ten times.
// Qtot(A, &slope) gives Qtot and dQtot/dA, Qtot(A, nullptr) Qtot alone.
// `belowZero` is a value Qtot reaches at every A < 0 (the rain's share P0:
// Qrain is 100 % there): when it is at least q and Qtot(5) at most q, the
// start bracket holds without Qtot(-5), which is then left unevaluated.
struct FadeBracket {
    double aLow = -5, aHigh = 5;  // Qtot(aLow) ≥ q ≥ Qtot(aHigh) once bracketed
    double qLow = 0, qHigh = 0;
    bool lowKnown = true;         // qLow evaluated
    double slopeHigh = std::numeric_limits<double>::quiet_NaN();  // dQtot/dA at aHigh, where known
    double step = 10;
    int passes = 0;
};

template <class Q>
FadeBracket bracketFade(Q& Qtot, double q, double belowZero) {
    FadeBracket b;
    b.qHigh = Qtot(b.aHigh, &b.slopeHigh);
    if (b.qHigh <= q && belowZero >= q) {
        b.lowKnown = false;
        return b;
    }
    b.qLow = Qtot(b.aLow, nullptr);
    for (int k = 0; k < 10; ++k) {
        if (b.qHigh > q) {
            b.aLow = b.aHigh;
            b.qLow = b.qHigh;
            b.step *= 2;
            b.aHigh += b.step;
            b.qHigh = Qtot(b.aHigh, &b.slopeHigh);
        } else if (b.qLow < q) {
            b.aHigh = b.aLow;
            b.qHigh = b.qLow;
            b.slopeHigh = std::numeric_limits<double>::quiet_NaN();
            b.step *= 2;
            b.aLow -= b.step;
            b.qLow = Qtot(b.aLow, nullptr);
        } else {
            break;
        }
        ++b.passes;
    }
    return b;
}

// The halvings of Attachment I, stopped once the midpoint equals an end of
// the bracket: the further halvings could not change it.
template <class Q>
double bisectFade(Q& Qtot, double q, double aLow, double aHigh, long halvings) {
    return halveTowardsRoot(aLow, aHigh, halvings, [&](double a) { return Qtot(a) < q; });
}

// Log of an exceedance; 0 % (an underflow far beyond the root) stays finite
// so that the interpolation below sees a very steep side.
double logExceedance(double Q) { return Q > 0 ? std::log(Q) : -1e300; }

// The same root as bisectFade within kFadeTolDb: Brent's method (inverse
// quadratic and secant steps, bisection whenever they would not shrink the
// bracket fast enough) on ln Qtot(A) - ln q, which is close to linear in A.
constexpr double kFadeTolDb = 2e-13;

template <class Q>
double brentFade(Q& Qtot, double q, double aLow, double aHigh, double qLow, double qHigh) {
    const double lq = std::log(q);
    double a = aLow, b = aHigh;
    double fa = logExceedance(qLow) - lq, fb = logExceedance(qHigh) - lq;
    if (fa == 0) return a;
    if (fb == 0) return b;
    double c = a, fc = fa;
    double e = b - a, dStep = e;
    for (int iter = 0; iter < 200; ++iter) {
        if ((fb > 0) == (fc > 0)) {
            // Keep the root between b and c.
            c = a;
            fc = fa;
            e = dStep = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = 2 * std::numeric_limits<double>::epsilon() * std::fabs(b) + kFadeTolDb;
        const double half = (c - b) / 2;
        if (std::fabs(half) <= tol || fb == 0) return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double p, r;
            const double s = fb / fa;
            if (a == c) {
                p = 2 * half * s;  // secant
                r = 1 - s;
            } else {
                const double t = fa / fc, u = fb / fc;  // inverse quadratic
                p = s * (2 * half * t * (t - u) - (b - a) * (u - 1));
                r = (t - 1) * (u - 1) * (s - 1);
            }
            if (p > 0) r = -r;
            else p = -p;
            if (2 * p < std::min(3 * half * r - std::fabs(tol * r), std::fabs(e * r))) {
                e = dStep;
                dStep = p / r;
            } else {
                e = dStep = half;
            }
        } else {
            e = dStep = half;
        }
        a = b;
        fa = fb;
        b += std::fabs(dStep) > tol ? dStep : (half > 0 ? tol : -tol);
        fb = logExceedance(Qtot(b)) - lq;
    }
    return b;
}

// The search below is written out rather than built on common/root_finding:
// its steps use the slope that comes with each value and stop on an error
// estimate of their own, and the fade depths it gives are pinned to the last
// bit by the tests against the halvings and the literal formulas.
//
// Newton's method on ln Qtot(A) - ln q from the bracket [aLow, aHigh], with
// the slope of Qtot worked out alongside and the curvature of ln Qtot taken
// from the slopes at the last two points (Halley's correction of the step): a
// step that would leave the bracket, or is not below half the last one,
// halves the bracket instead. The error shrinks from step to step at least as
// fast as its square, times a factor that the last two steps show (about
// 0.1 /dB mostly, 10^4 /dB and more where Qrain rises like A^(1/αeff) just
// above 0 dB): once a step is below kNewtonStepDb and the error it leaves, so
// estimated, below kNewtonErrorDb, that step is the last, taken without a
// further evaluation. Where the steps do not settle, Brent's method finishes
// on the bracket they left.
constexpr double kNewtonStepDb = 1e-6;
constexpr double kNewtonErrorDb = 1e-14;

template <class QS, class QF>
double newtonFade(QS& QtotWithSlope, QF& Qtot, double q, FadeBracket b) {
    const double lq = std::log(q);
    double lo = b.aLow, hi = b.aHigh, qLo = b.qLow, qHi = b.qHigh;
    bool loKnown = b.lowKnown;
    // Start with Newton's step from the upper end, else where ln Qtot, taken
    // as a straight line between the ends, meets ln q, else in the middle.
    const double fHi = logExceedance(qHi) - lq;
    double a = hi - fHi * qHi / b.slopeHigh;
    if (!(b.slopeHigh < 0 && a > lo && a < hi)) {
        if (!loKnown) qLo = Qtot(lo), loKnown = true;
        const double fLo = logExceedance(qLo) - lq;
        a = lo + (hi - lo) * (fLo / (fLo - fHi));
    }
    if (!(a > lo && a < hi)) a = (lo + hi) / 2;
    double lastStep = std::numeric_limits<double>::quiet_NaN();
    // The last point with a slope: the curvature of ln Qtot between it and
    // the next one turns Newton's step into Halley's.
    double lastA = hi, lastG = b.slopeHigh / qHi;
    for (int iter = 0; iter < 30; ++iter) {
        double slope;
        const double qa = QtotWithSlope(a, slope);
        const double f = logExceedance(qa) - lq;
        if (f == 0) return a;
        if (f > 0) lo = a, qLo = qa, loKnown = true;
        else hi = a, qHi = qa;
        const double g = slope / qa;  // d ln Qtot / dA
        double step = -f / g;
        const double halley = 1 - f * ((g - lastG) / (a - lastA)) / (2 * g * g);
        if (halley >= 0.5 && halley <= 2) step /= halley;
        lastA = a;
        lastG = g;
        const double next = a + step;
        // A step not below half the last one means no convergence (steps back
        // and forth across a jump at 0 dB): halve the bracket instead.
        if (slope < 0 && next > lo && next < hi && !(std::fabs(step) > 0.5 * std::fabs(lastStep))) {
            // The error after this step, estimated from how the last one shrank
            // to this one (it squares while the steps are Newton's).
            const double after = step * step * std::fabs(step) / (lastStep * lastStep);
            if (std::fabs(step) <= kNewtonStepDb && after <= kNewtonErrorDb) return next;
            a = next;
            lastStep = step;
        } else {
            if (hi - lo <= 2 * kFadeTolDb) return (lo + hi) / 2;
            a = (lo + hi) / 2;
            lastStep = std::numeric_limits<double>::quiet_NaN();
        }
    }
    if (!loKnown) qLo = Qtot(lo);
    return brentFade(Qtot, q, lo, hi, qLo, qHi);
}

// P.2001 Attachment I: the bracketing, then the root on the bracket, by
// Newton's method or by the halvings alone.
double searchFade(const FadeModel& fm, double q, bool halvingsOnly, FadeSearch* info) {
    long evals = 0;
    auto Q = [&](double A) {
        ++evals;
        return fadeExceedance(fm, A);
    };
    auto QS = [&](double A, double& slope) {
        ++evals;
        return fadeExceedance(fm, A, &slope);
    };
    auto bracketQ = [&](double A, double* slope) {
        ++evals;
        return slope && !halvingsOnly ? fadeExceedance(fm, A, slope) : fadeExceedance(fm, A);
    };
    const double belowZero = halvingsOnly ? -INFINITY : fm.rainWeight * 100;
    const FadeBracket b = bracketFade(bracketQ, q, belowZero);
    const long halvings = roundToInt(b.step / 0.01) + 1;
    const bool bracketed = b.qHigh <= q && (!b.lowKnown || q <= b.qLow);
    // Without a bracket (a target no fade reaches) the halvings run to the
    // end of the bracket they go towards, as Attachment I does.
    const double a = !halvingsOnly && bracketed && q > 0 ? newtonFade(QS, Q, q, b)
                                                         : bisectFade(Q, q, b.aLow, b.aHigh, halvings);
    if (info) {
        info->bracketPasses = b.passes;
        info->bracketed = bracketed;
        info->halvings = halvings;
        info->evaluations = evals;
    }
    return a;
}

}  // namespace

double fadeDepth(const FadeModel& fm, double q, FadeSearch* info) { return searchFade(fm, q, false, info); }

double fadeDepthBisection(const FadeModel& fm, double q, FadeSearch* info) { return searchFade(fm, q, true, info); }

}  // namespace lks
