// Roots of one-variable functions on a bracket: the halvings and the
// safeguarded inverse interpolation the link's searches share.
#pragma once
#include <cmath>

namespace lks {

// `count` halvings of [lo, hi] towards the point where `rootBelow` turns
// true (rootBelow(x): the root lies below x). Stops early once a midpoint
// equals an end (the bracket is two neighbouring doubles). Returns the last
// midpoint tried, (lo + hi) / 2 when count ≤ 0.
template <class Below>
double halveTowardsRoot(double lo, double hi, long count, Below&& rootBelow) {
    double x = (lo + hi) / 2;
    for (long k = 0; k < count; ++k) {
        x = (lo + hi) / 2;
        if (x == lo || x == hi) break;
        if (rootBelow(x)) hi = x;
        else lo = x;
    }
    return x;
}

// The least index in (lo, hi] at which `holds` is true, for a `holds` that
// stays true above its least such index; `holds(hi)` must be true and
// `lo` taken to fail (lo may lie outside the domain). About log2(hi − lo)
// calls.
template <class Holds>
int firstHoldingIndex(int lo, int hi, Holds&& holds) {
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (holds(mid)) hi = mid;
        else lo = mid;
    }
    return hi;
}

struct RootPoint {
    double x = 0;
    double f = 0;
};

// A root of an increasing f on [lo.x, hi.x], lo.f < 0 ≤ hi.f, to |Δx| ≤ tol.
// A step interpolates x(f = 0) through the bracket ends and the point last
// dropped from it (inverse quadratic), or through the ends alone (secant),
// and halves the bracket instead when the try falls outside it or the
// bracket did not halve over the last two steps.
// `f(x)` evaluates; `stopped()`, asked after each evaluation, ends the
// search (the result then means nothing). A NaN value ends it with that
// point. Otherwise the result is the end of the final bracket nearer 0.
struct RootResult {
    RootPoint point;
    bool stopped = false;
};

template <class F, class Stopped>
RootResult bracketedRoot(RootPoint lo, RootPoint hi, double tol, F&& f, Stopped&& stopped) {
    RootPoint dropped;
    bool haveDropped = false;
    double widthBefore = 2 * (hi.x - lo.x), widthLast = widthBefore;
    while (hi.x - lo.x > tol && hi.f != 0) {
        const double width = hi.x - lo.x;
        double x;
        if (haveDropped && dropped.f != lo.f && dropped.f != hi.f) {
            const RootPoint& a = lo;
            const RootPoint& b = hi;
            const RootPoint& c = dropped;
            x = a.x * b.f * c.f / ((a.f - b.f) * (a.f - c.f)) + b.x * a.f * c.f / ((b.f - a.f) * (b.f - c.f)) +
                c.x * a.f * b.f / ((c.f - a.f) * (c.f - b.f));
        } else {
            x = lo.x - lo.f * width / (hi.f - lo.f);
        }
        // A try keeps half the tolerance from either end.
        const double inside = tol / 2;
        if (!(x > lo.x + inside && x < hi.x - inside) || widthBefore < 2 * width) x = (lo.x + hi.x) / 2;
        widthBefore = widthLast;
        widthLast = width;

        const RootPoint next{x, f(x)};
        if (stopped()) return {next, true};
        if (std::isnan(next.f)) return {next, false};
        haveDropped = true;
        if (next.f < 0) {
            dropped = lo;
            lo = next;
        } else {
            dropped = hi;
            hi = next;
        }
        // Interpolation closes in on the root from one side while the far end
        // stays put. When the root looks closer to the new point than a
        // quarter of the tolerance, a try half the tolerance beyond it most
        // likely closes the bracket at once.
        const double slope = (hi.f - lo.f) / (hi.x - lo.x);
        if (hi.x - lo.x > tol && slope > 0 && std::fabs(next.f) / slope < tol / 4) {
            const double beyond = next.f < 0 ? next.x + tol / 2 : next.x - tol / 2;
            if (beyond > lo.x && beyond < hi.x) {
                const RootPoint p{beyond, f(beyond)};
                if (stopped()) return {p, true};
                if (std::isnan(p.f)) return {p, false};
                dropped = p.f < 0 ? lo : hi;
                (p.f < 0 ? lo : hi) = p;
            }
        }
    }
    // Both ends lie within the tolerance of the root; the one nearer 0.
    return {std::fabs(lo.f) < std::fabs(hi.f) ? lo : hi, false};
}

}  // namespace lks
