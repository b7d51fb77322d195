#include "link/availability.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/error.hpp"
#include "link/link_checks.hpp"
#include "propagation/p2001.hpp"

namespace lks {

void checkProfileArrays(const PathProfile& p) {
    const auto n = static_cast<std::size_t>(p.intervals) + 1;
    if (p.intervals < 1 || p.terrain.size() != n || p.height12.size() != n || p.height21.size() != n ||
        p.zone12.size() != n || p.zone21.size() != n)
        throw Error("Профиль трассы не согласован: число интервалов " + std::to_string(p.intervals) +
                    " не соответствует длине массивов.");
}

LinkMarginModel::LinkMarginModel(const InitialData& id, PathProfile profile, const GeoMapValues& maps)
    : id_(id), profile_(std::move(profile)), maps_(maps) {
    checkProfileArrays(profile_);
    midLat_ = (id_.station[1].lat + id_.station[2].lat) / 2;
    midLon_ = (id_.station[1].lon + id_.station[2].lon) / 2;
    const int n = profile_.intervals;
    x_.resize(static_cast<std::size_t>(std::max(n, 0)) + 1);
    // The same distances as the path analysis passes to the loss model.
    for (int i = 0; i <= n; ++i) x_[static_cast<std::size_t>(i)] = i * profile_.lengthKm / n;
}

GeoClimate LinkMarginModel::geoClimate(double availabilityPct) const {
    return geoClimateFrom(availabilityPct, midLat_, midLon_, maps_);
}

double LinkMarginModel::margin(int dir, double availabilityPct, double h1, double h2) const {
    const GeoClimate gc = geoClimate(availabilityPct);
    const int tx = dir == kDir12 ? 1 : 2;
    PathInput in;
    in.distances = x_;
    in.heights = dir == kDir12 ? profile_.height12 : profile_.height21;
    in.zones = dir == kDir12 ? profile_.zone12 : profile_.zone21;
    in.freqGHz = id_.station[tx].freqGHz;
    in.txAntHeightM = dir == kDir12 ? h1 : h2;
    in.rxAntHeightM = dir == kDir12 ? h2 : h1;
    in.polarization = id_.polarization;
    const double potential = dir == kDir12 ? potential12(id_) : potential21(id_);
    return potential - all2001(in, gc).totalDb;
}

double LinkMarginModel::margin(int dir, double availabilityPct) const {
    return margin(dir, availabilityPct, id_.station[1].antHeightM, id_.station[2].antHeightM);
}

LinkMarginModel linkMarginModel(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid) {
    checkRunInputs(id);
    ProfileOptions po;  // as the calculation run samples the link
    po.computeAzimuths = true;
    po.applyObstacles = true;
    PathProfile profile =
        samplePathProfile(grid, id, id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon, po);
    const double midLat = (id.station[1].lat + id.station[2].lat) / 2;
    const double midLon = (id.station[1].lon + id.station[2].lon) / 2;
    return LinkMarginModel(id, std::move(profile), readGeoMaps(midLat, midLon, geoDataPath));
}

double outageMinutesPerYear(double availabilityPct) { return (100 - availabilityPct) / 100 * kMinutesPerYear; }

namespace {

constexpr double kRootTolerance = 1e-7;  // in log10 of the unavailability
constexpr double kMedianPct = 50;

double availabilityOf(double u) {
    return std::clamp(100 - std::pow(10.0, u), kAvailabilityLowPct, kAvailabilityHighPct);
}

struct Point {
    double u = 0;
    double f = 0;  // margin, dB
};

}  // namespace

AchievedAvailability achievedAvailability(const LinkMarginModel& model, int dir, const std::function<bool()>& evaluate) {
    AchievedAvailability r;
    bool stop = false;
    auto f = [&](double availabilityPct) {
        if (stop || (evaluate && !evaluate())) {
            stop = true;
            return 0.0;
        }
        ++r.evaluations;
        return model.margin(dir, availabilityPct);
    };
    auto finish = [&r](double pct, double marginDb, bool limited) {
        r.availabilityPct = pct;
        r.marginDb = marginDb;
        r.limited = limited;
        r.outageMinutesPerYear = outageMinutesPerYear(pct);
        return r;
    };

    // u grows as the availability falls, and the margin with it.
    Point lo{std::log10(100 - kAvailabilityHighPct), f(kAvailabilityHighPct)};
    if (stop) return r;
    if (!(lo.f < 0)) return finish(kAvailabilityHighPct, lo.f, lo.f > 0);
    // The median first: most links reach more than 50 %, and below 50 % the
    // margin climbs steeply towards 0.001 % (the refractivity for p % of time).
    Point hi{std::log10(100 - kMedianPct), f(kMedianPct)};
    if (stop) return r;
    if (std::isnan(hi.f)) return finish(kMedianPct, hi.f, false);
    if (hi.f < 0) {
        lo = hi;
        hi = Point{std::log10(100 - kAvailabilityLowPct), f(kAvailabilityLowPct)};
        if (stop) return r;
        if (!(hi.f >= 0)) return finish(kAvailabilityLowPct, hi.f, !std::isnan(hi.f));
    }

    // lo.f < 0 <= hi.f. A step interpolates u(f = 0) through the bracket ends
    // and the point last dropped from it (inverse quadratic), or through the
    // ends alone (secant), and halves the bracket instead when the try falls
    // outside it or the bracket did not halve over the last two steps.
    Point dropped;
    bool haveDropped = false;
    double widthBefore = 2 * (hi.u - lo.u), widthLast = widthBefore;
    while (hi.u - lo.u > kRootTolerance && hi.f != 0) {
        const double width = hi.u - lo.u;
        double u;
        if (haveDropped && dropped.f != lo.f && dropped.f != hi.f) {
            const Point& a = lo;
            const Point& b = hi;
            const Point& c = dropped;
            u = a.u * b.f * c.f / ((a.f - b.f) * (a.f - c.f)) + b.u * a.f * c.f / ((b.f - a.f) * (b.f - c.f)) +
                c.u * a.f * b.f / ((c.f - a.f) * (c.f - b.f));
        } else {
            u = lo.u - lo.f * width / (hi.f - lo.f);
        }
        // A try keeps half the tolerance from either end.
        const double inside = kRootTolerance / 2;
        if (!(u > lo.u + inside && u < hi.u - inside) || widthBefore < 2 * width) u = (lo.u + hi.u) / 2;
        widthBefore = widthLast;
        widthLast = width;

        const Point next{u, f(availabilityOf(u))};
        if (stop) return r;
        if (std::isnan(next.f)) return finish(availabilityOf(u), next.f, false);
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
        const double slope = (hi.f - lo.f) / (hi.u - lo.u);
        if (hi.u - lo.u > kRootTolerance && slope > 0 && std::fabs(next.f) / slope < kRootTolerance / 4) {
            const double beyond = next.f < 0 ? next.u + kRootTolerance / 2 : next.u - kRootTolerance / 2;
            if (beyond > lo.u && beyond < hi.u) {
                const Point p{beyond, f(availabilityOf(beyond))};
                if (stop) return r;
                if (std::isnan(p.f)) return finish(availabilityOf(beyond), p.f, false);
                dropped = p.f < 0 ? lo : hi;
                (p.f < 0 ? lo : hi) = p;
            }
        }
    }
    // Both ends lie within the tolerance of the root; the one nearer 0 dB.
    const Point& best = std::fabs(lo.f) < std::fabs(hi.f) ? lo : hi;
    return finish(availabilityOf(best.u), best.f, false);
}

MarginCurve marginByAvailability(const LinkMarginModel& model, std::span<const double> availabilityPct) {
    MarginCurve c;
    for (double a : availabilityPct) {
        c.availabilityPct.push_back(a);
        c.marginDb12.push_back(model.margin(kDir12, a));
        c.marginDb21.push_back(model.margin(kDir21, a));
    }
    return c;
}

std::vector<double> chartAvailabilities(double fromPct) {
    const double from = std::clamp(std::min(50.0, fromPct), kAvailabilityLowPct, kAvailabilityHighPct);
    std::vector<double> v(kStandardAvailabilities.begin(), kStandardAvailabilities.end());
    const double uTop = std::log10(100 - from), uEnd = std::log10(100 - kAvailabilityHighPct);
    // Ten steps per decade, the first at `from` itself.
    const int steps = static_cast<int>(std::ceil((uTop - uEnd) * 10 - 1e-9));
    v.push_back(from);
    for (int k = 1; k < steps; ++k) v.push_back(availabilityOf(uTop - (uTop - uEnd) * k / steps));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }), v.end());
    return v;
}

AvailabilityFigures availabilityFigures(const LinkMarginModel& model, const ProgressFn& progress) {
    AvailabilityFigures out;
    // About a dozen evaluations per root, then two per availability of the
    // standard curve and of the chart.
    const std::size_t curveEvaluations = 2 * kStandardAvailabilities.size();
    const std::size_t chartEvaluationsGuess = 2 * 60;
    std::size_t done = 0, total = 24 + curveEvaluations + chartEvaluationsGuess;
    bool counting = true;  // the total is a guess until the roots are found
    auto step = [&]() {
        if (!progress) return true;
        if (counting) total = std::max(total, done + 1 + curveEvaluations + chartEvaluationsGuess);
        if (!progress(done++, total)) out.stopped = true;
        return !out.stopped;
    };
    for (int dir : {kDir12, kDir21}) {
        out.achieved[static_cast<std::size_t>(dir)] = achievedAvailability(model, dir, step);
        if (out.stopped) return out;
    }
    double from = model.initialData().availabilityPct;
    for (const AchievedAvailability& a : out.achieved) from = std::min(from, a.availabilityPct);
    const std::vector<double> chartPct = chartAvailabilities(from);
    counting = false;
    total = done + curveEvaluations + 2 * chartPct.size();
    auto fill = [&](MarginCurve& c, std::span<const double> pcts) {
        for (double a : pcts) {
            if (!step() || !step()) return false;
            c.availabilityPct.push_back(a);
            c.marginDb12.push_back(model.margin(kDir12, a));
            c.marginDb21.push_back(model.margin(kDir21, a));
        }
        return true;
    };
    if (!fill(out.curve, kStandardAvailabilities) || !fill(out.chart, chartPct)) return out;
    if (progress) progress(total, total);
    return out;
}

}  // namespace lks
