/*
 * Computes a link's margin, the link potential minus the path loss, for one direction at a given
 * availability, and inverts that relation to find the availability at which the margin is 0 dB.
 * LinkMarginModel holds what does not change between evaluations: inputs, profile, map values,
 * distances and the full model's zones. achievedAvailability searches over that model for the
 * root, and the curve functions sample it at fixed or evenly spread points. availabilityFigures
 * runs both searches first, because the achieved availabilities decide where the chart starts. A
 * stop requested through the callbacks is checked before each evaluation and leaves a result that
 * must not be used.
 */
#include "link/availability.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/error.hpp"
#include "common/root_finding.hpp"
#include "link/link_checks.hpp"
#include "link/midpoint.hpp"
#include "propagation/p2001.hpp"

namespace lks {

// The full model cannot start without its maps, so this is refused before any work. The profile's
// arrays are checked before the distances and zones are derived from them.
LinkMarginModel::LinkMarginModel(const InitialData& id, PathProfile profile, const GeoMapValues& maps,
                                 const LossModel& lossModel)
    : id_(id), profile_(std::move(profile)), maps_(maps), lossModel_(lossModel) {
    if (lossModel_.full() && !lossModel_.fullMaps) throw Error("Карты полной модели ITU-R P.2001 не загружены.");
    checkProfileArrays(profile_);
    const GeoPosition mid = linkMidpoint(id_);
    midLat_ = mid.lat;
    midLon_ = mid.lon;
    const int n = profile_.intervals;
    // N intervals have N + 1 points, both ends included; a negative count still gives a valid
    // size.
    x_.resize(static_cast<std::size_t>(std::max(n, 0)) + 1);
    // The same distances as the path analysis passes to the loss model.
    for (int i = 0; i <= n; ++i) x_[static_cast<std::size_t>(i)] = i * profile_.lengthKm / n;
    // The zones are worked out once per direction and reused by fullInput for whatever antenna
    // heights are asked for. The direction serves as the index into fullZones_, so it must be 0 or
    // 1.
    if (lossModel_.full())
        for (int dir : {kDir12, kDir21}) {
            const PathInput in = directionInput(profile_, x_, id_, dir);
            fullModelZones(in.distances, in.heights, in.zones, fullZones_[static_cast<std::size_t>(dir)]);
        }
}

FullPathInput LinkMarginModel::fullInput(int dir, double h1, double h2) const {
    return fullPathInput(directionInput(profile_, x_, id_, dir, h1, h2), fullZones_[static_cast<std::size_t>(dir)],
                         linkEnds(id_, dir));
}

GeoClimate LinkMarginModel::geoClimate(double availabilityPct) const {
    return geoClimateFrom(availabilityPct, midLat_, midLon_, maps_);
}

// Only the loss depends on the availability and the heights passed in; the potential comes from
// the stored inputs. h1 and h2 belong to stations 1 and 2 in both directions, and directionInput
// is given the direction along with them.
double LinkMarginModel::margin(int dir, double availabilityPct, double h1, double h2) const {
    const double potential = potentialDb(id_, dir);
    if (lossModel_.full())
        return potential - fullModelLbDb(fullInput(dir, h1, h2), geoClimate(availabilityPct), *lossModel_.fullMaps);
    return potential - all2001(directionInput(profile_, x_, id_, dir, h1, h2), geoClimate(availabilityPct)).totalDb;
}

double LinkMarginModel::margin(int dir, double availabilityPct) const {
    return margin(dir, availabilityPct, id_.station[1].antHeightM, id_.station[2].antHeightM);
}

// The heights are fixed here to the entered ones, so this object cannot serve a search over
// antenna heights. loss_ is built with either loss model, while full_ exists only with the full
// one and then takes precedence in margin.
MarginDistribution::MarginDistribution(const LinkMarginModel& model, int dir)
    : model_(model),
      potentialDb_(potentialDb(model.id_, dir)),
      loss_(directionInput(model.profile_, model.x_, model.id_, dir, model.id_.station[1].antHeightM,
                           model.id_.station[2].antHeightM),
            model.geoClimate(50)) {  // any availability: the parts kept do not depend on it
    if (model.lossModel_.full())
        full_.emplace(model.fullInput(dir, model.id_.station[1].antHeightM, model.id_.station[2].antHeightM),
                      model.geoClimate(50), *model.lossModel_.fullMaps);
}

double MarginDistribution::margin(double availabilityPct) const {
    if (full_) return potentialDb_ - full_->at(model_.geoClimate(availabilityPct)).Lb;
    return potentialDb_ - loss_.totalDb(model_.geoClimate(availabilityPct));
}

LinkMarginModel linkMarginModel(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid,
                                const LossModel& lossModel) {
    // Bad inputs are refused before the profile is sampled or a map is read.
    checkRunInputs(id);
    ProfileOptions po;  // as the calculation run samples the link
    po.computeAzimuths = true;
    po.applyObstacles = true;
    PathProfile profile =
        samplePathProfile(grid, id, id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon, po);
    const GeoPosition mid = linkMidpoint(id);
    LossModel lm = lossModel;
    // Maps the caller has already loaded are kept. Otherwise they are loaded into the local copy,
    // so the caller's loss model stays as it was.
    if (lm.full() && !lm.fullMaps) lm.fullMaps = loadFullModel(geoDataPath);
    return LinkMarginModel(id, std::move(profile), readGeoMaps(mid.lat, mid.lon, geoDataPath), lm);
}

// For example, 99.99 % leaves 0.01 % of the year, 0.0001 × 525960 ≈ 52.6 minutes.
double outageMinutesPerYear(double availabilityPct) { return (100 - availabilityPct) / 100 * kMinutesPerYear; }

namespace {

// A step of 1e-7 is a relative change of about 2.3e-7 in the unavailability, so the precision
// follows the size of the outage: about 1.2e-5 percentage points at 50 %, far finer near 99.999 %.
constexpr double kRootTolerance = 1e-7;  // in log10 of the unavailability
constexpr double kMedianPct = 50;

// Turns the search variable back into per cent: u = −2 gives 100 − 0.01 = 99.99 %. The clamp keeps
// rounding in the logarithm and power from stepping outside the input range.
double availabilityOf(double u) {
    return std::clamp(100 - std::pow(10.0, u), kAvailabilityLowPct, kAvailabilityHighPct);
}

}  // namespace

AchievedAvailability achievedAvailability(const LinkMarginModel& model, int dir, const std::function<bool()>& evaluate,
                                          MarginCurve* evaluated) {
    AchievedAvailability r;
    bool stop = false;
    auto f = [&](double availabilityPct) {
        // Once a stop is requested it stays set, and `evaluate` is not called again. The 0
        // returned then is no margin, so `stop` has to be tested before the value is used.
        if (stop || (evaluate && !evaluate())) {
            stop = true;
            return 0.0;
        }
        ++r.evaluations;
        const double m = model.margin(dir, availabilityPct);
        if (evaluated) {
            // NaN fills the column of the direction not evaluated, which keeps the three arrays
            // equally long and the gap recognisable.
            const double unknown = std::numeric_limits<double>::quiet_NaN();
            evaluated->availabilityPct.push_back(availabilityPct);
            evaluated->marginDb12.push_back(dir == kDir12 ? m : unknown);
            evaluated->marginDb21.push_back(dir == kDir12 ? unknown : m);
        }
        return m;
    };
    auto finish = [&r](double pct, double marginDb, bool limited) {
        r.availabilityPct = pct;
        r.marginDb = marginDb;
        r.limited = limited;
        r.outageMinutesPerYear = outageMinutesPerYear(pct);
        return r;
    };

    // x = u grows as the availability falls, and the margin f with it.
    RootPoint lo{std::log10(100 - kAvailabilityHighPct), f(kAvailabilityHighPct)};
    if (stop) return r;
    // The negated test also catches NaN. A positive margin at the top of the range is a bound, so
    // `limited` is set; exactly 0 is a true root, and NaN is returned as the margin without the
    // flag.
    if (!(lo.f < 0)) return finish(kAvailabilityHighPct, lo.f, lo.f > 0);
    // The median first: most links reach more than 50 %, and below 50 % the
    // margin climbs steeply towards 0.001 % (the refractivity for p % of time).
    RootPoint hi{std::log10(100 - kMedianPct), f(kMedianPct)};
    if (stop) return r;
    if (std::isnan(hi.f)) return finish(kMedianPct, hi.f, false);
    if (hi.f < 0) {
        // The median is still negative, so the root lies below 50 %. The median becomes the lower
        // end of the bracket and the bottom of the range is tried as the other.
        lo = hi;
        hi = RootPoint{std::log10(100 - kAvailabilityLowPct), f(kAvailabilityLowPct)};
        if (stop) return r;
        // Even the lowest availability has a negative margin: it is returned as a bound. NaN ends
        // here too, but is not marked as limited.
        if (!(hi.f >= 0)) return finish(kAvailabilityLowPct, hi.f, !std::isnan(hi.f));
    }

    // lo.f < 0 <= hi.f.
    const RootResult root = bracketedRoot(
        lo, hi, kRootTolerance,
        [&](double u) { return f(availabilityOf(u)); }, [&] { return stop; });
    if (root.stopped) return r;
    return finish(availabilityOf(root.point.x), root.point.f, false);
}

// Entry i of each array belongs to the same availability; the order and any repeats of the input
// are kept.
MarginCurve marginByAvailability(const LinkMarginModel& model, std::span<const double> availabilityPct) {
    MarginCurve c;
    for (double a : availabilityPct) {
        c.availabilityPct.push_back(a);
        c.marginDb12.push_back(model.margin(kDir12, a));
        c.marginDb21.push_back(model.margin(kDir21, a));
    }
    return c;
}

// Both arrays are indexed by direction. Margins, outage minutes and evaluation counts are not
// copied.
void storeAchievedAvailability(LinkResults& r, const std::array<AchievedAvailability, 2>& a) {
    for (std::size_t dir = 0; dir < 2; ++dir) {
        r.achievedAvailabilityPct[dir] = a[dir].availabilityPct;
        r.achievedAvailabilityLimited[dir] = a[dir].limited;
    }
}

std::vector<double> chartAvailabilities(double fromPct) {
    // A starting value above 50 % does not shorten the chart: 99 still starts it at 50.
    const double from = std::clamp(std::min(50.0, fromPct), kAvailabilityLowPct, kAvailabilityHighPct);
    std::vector<double> v(kStandardAvailabilities.begin(), kStandardAvailabilities.end());
    const double uTop = std::log10(100 - from), uEnd = std::log10(100 - kAvailabilityHighPct);
    // Ten steps per decade, the first at `from` itself.
    const int steps = static_cast<int>(std::ceil((uTop - uEnd) * 10 - 1e-9));
    v.push_back(from);
    // The loop stops short of the last step because 99.999 % is already among the standard values.
    // From 50 %, u runs from 1.699 to −3 in 47 steps, and the first step gives about 60.28 %.
    for (int k = 1; k < steps; ++k) v.push_back(availabilityOf(uTop - (uTop - uEnd) * k / steps));
    std::sort(v.begin(), v.end());
    // The list must be sorted first, as only neighbours are compared. A start of 50 %, for
    // instance, is present twice, once as a standard value.
    v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }), v.end());
    return v;
}

AvailabilityFigures availabilityFigures(const LinkMarginModel& model, const ProgressFn& progress) {
    AvailabilityFigures out;
    // The bar's shares: the two roots (about a dozen evaluations each), the
    // standard curve, then the chart (two evaluations per availability).
    const ScaledProgress whole(countedFraction(progress));
    const ScaledProgress roots[2] = {whole.part(0, 0.1), whole.part(0.1, 0.2)};
    const ScaledProgress curvePart = whole.part(0.2, 0.35);
    const ScaledProgress chartPart = whole.part(0.35, 1);
    auto report = [&](const ScaledProgress& part, double fraction) {
        // Without a progress callback nothing can stop the work. With one, a refusal is latched in
        // out.stopped, which the code below relies on.
        if (!whole) return true;
        if (!part(fraction)) out.stopped = true;
        return !out.stopped;
    };
    for (int dir : {kDir12, kDir21}) {
        // How many evaluations a root takes is not known beforehand: the
        // part fills as e / (e + 12) after e of them.
        double evaluations = 0;
        const ScaledProgress& part = roots[dir];
        out.achieved[static_cast<std::size_t>(dir)] = achievedAvailability(model, dir, [&]() {
            // The count before this evaluation is reported: 0 at first, one half after 12, three
            // quarters after 36. The fraction never reaches 1, however long the search takes.
            const bool goOn = report(part, evaluations / (evaluations + 12));
            ++evaluations;
            return goOn;
        });
        if (out.stopped) return out;
    }
    double from = model.initialData().availabilityPct;
    for (const AchievedAvailability& a : out.achieved) from = std::min(from, a.availabilityPct);
    const std::vector<double> chartPct = chartAvailabilities(from);
    auto fill = [&](MarginCurve& c, std::span<const double> pcts, const ScaledProgress& part) {
        const double steps = 2.0 * double(pcts.size());
        double step = 0;
        for (double a : pcts) {
            // Both steps are reported before either margin is computed, so a stop never leaves a
            // row with one direction missing. Eleven availabilities make 22 steps, reported from
            // 0/22 to 21/22.
            if (!report(part, step / steps) || !report(part, (step + 1) / steps)) return false;
            step += 2;
            c.availabilityPct.push_back(a);
            c.marginDb12.push_back(model.margin(kDir12, a));
            c.marginDb21.push_back(model.margin(kDir21, a));
        }
        return true;
    };
    // A stop during the standard curve skips the chart altogether.
    if (!fill(out.curve, kStandardAvailabilities, curvePart) || !fill(out.chart, chartPct, chartPart)) return out;
    whole(1.0);  // the work is done: a stop now changes nothing
    return out;
}

}  // namespace lks
