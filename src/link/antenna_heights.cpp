/*
 * Searches a grid of antenna heights for the lowest ones that meet a clearance, margin or capacity
 * criterion. findAntennaHeights checks the options, turns a capacity into margin thresholds, gives
 * up early if marginUpperBound shows that no height can suffice, then tries grid points through
 * Search::holds and finally looks upwards from the answer. Clearance grows with height, so it is
 * found by halving or a staircase walk; margins are tried one by one in order of preference.
 * Search carries the result, the count of tries and the stop flag through all stages, and a stop
 * asked for by the progress callback leaves no answer.
 */
#include "link/antenna_heights.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "common/root_finding.hpp"
#include "propagation/gas.hpp"
#include "propagation/path_geometry.hpp"
#include "propagation/rain.hpp"

namespace lks {

namespace {

constexpr double kEarthRadiusM = 6371e3;

struct Search {
    // Both are references, so the model and the options have to outlive the search.
    const LinkMarginModel& model;
    const HeightSearchOptions& o;
    std::size_t bound = 0;  // most pairs the search can try
    HeightSearchResult r;   // r.requiredMarginDb: the margin criterion's thresholds

    // Grid heights are multiples of the step, starting from index 1. Multiplying instead of adding
    // up steps keeps rounding from building up, and lround can later recover the index.
    double height(int k) const { return k * o.stepM; }

    // The criterion at grid heights (station 1, station 2) in metres. False
    // also when stopped; r.stopped tells.
    bool holds(double h1, double h2) {
        // A stop is final: later calls fail at once without evaluating, which lets the loops
        // around them run out quickly. A false result therefore proves nothing until r.stopped has
        // been looked at.
        if (r.stopped) return false;
        // Called before the evaluation with the number of tries already begun; returning false
        // stops the search.
        if (o.progress && !o.progress(r.evaluations, bound)) {
            r.stopped = true;
            return false;
        }
        ++r.evaluations;
        const double a = model.initialData().availabilityPct;
        if (o.criterion == HeightCriterion::clearance)
            return clearancePctF1(model.profile(), model.initialData(), h1, h2, o.kFactor) >= o.clearancePct;
        // Direction 2→1 only when 1→2 passes.
        return model.margin(kDir12, a, h1, h2) >= r.requiredMarginDb[kDir12] &&
               model.margin(kDir21, a, h1, h2) >= r.requiredMarginDb[kDir21];
    }
};

}  // namespace

void checkHeightSearchOptions(const HeightSearchOptions& o) {
    const double maxAntennaHeightM = fieldRange(FieldId::AntHeight1).hi;
    // The conditions are written as !(valid) so that NaN is refused too.
    if (!(std::isfinite(o.stepM) && o.stepM > 0))
        throw Error("шаг высоты " + formatGeneral(o.stepM) + " м: допустимо положительное число");
    if (!(std::isfinite(o.maxM) && o.maxM >= o.stepM && o.maxM <= maxAntennaHeightM))
        throw Error("наибольшая высота " + formatGeneral(o.maxM) + " м: допустимо от шага высоты (" +
                    formatGeneral(o.stepM) + " м) до " + formatGeneral(maxAntennaHeightM) + " м");
    // The tiny factor makes up for quotients that fall just short of a whole number: 0.3 / 0.1
    // gives 2.9999999999999996, which would floor to 2 steps instead of 3. findAntennaHeights
    // repeats this expression for its grid, so the two have to stay alike.
    const double steps = std::floor(o.maxM / o.stepM * (1 + 1e-12));
    if (steps > kMaxHeightSteps)
        throw Error("сетка высот слишком густая: не больше " + formatGeneral(kMaxHeightSteps) +
                    " шагов до наибольшей высоты");
    // Only the margin and capacity criteria may have to try every pair of heights. The clearance
    // walk grows with the number of steps and not with its square, so it is exempt.
    if (o.criterion != HeightCriterion::clearance && o.vary == VariedHeights::both && steps * steps > kMaxHeightPairs)
        throw Error("сетка высот слишком велика: " + formatGeneral(steps * steps) + " пар высот, не больше " +
                    formatGeneral(kMaxHeightPairs) + " (увеличьте шаг или уменьшите наибольшую высоту)");
    if (o.criterion == HeightCriterion::margin && !std::isfinite(o.marginDb))
        throw Error("запас " + formatGeneral(o.marginDb) + " дБ: допустимо конечное число");
    if (o.criterion == HeightCriterion::capacity) {
        if (!(std::isfinite(o.capacityMbps) && o.capacityMbps > 0))
            throw Error("пропускная способность " + formatGeneral(o.capacityMbps) +
                        " Мбит/с: допустимо положительное число");
        // Has to come before the modes are read below, since the radio may be absent.
        if (!o.radio) throw Error("подбор высот по пропускной способности: не выбрано радио");
        double fastest = 0;
        for (const RadioMode& m : o.radio->modes) fastest = std::max(fastest, m.capacityMbps);
        // A radio without modes leaves the fastest at 0 and is refused here as well. Passing this
        // test means that at least one mode qualifies in the later choice of the best budget.
        if (!(fastest >= o.capacityMbps))
            throw Error("пропускная способность " + formatGeneral(o.capacityMbps) + " Мбит/с больше, чем у любого режима " +
                        configurationName(*o.radio) + " (наибольшая " + formatGeneral(fastest) + " Мбит/с)");
    }
    if (o.criterion == HeightCriterion::clearance && !std::isfinite(o.clearancePct))
        throw Error("просвет " + formatGeneral(o.clearancePct) + " %: допустимо конечное число");
    // The clearance reported with a margin answer takes k as well.
    if (!(o.kFactor >= kMinKFactor && o.kFactor <= kMaxKFactor))
        throw Error("Коэффициент k = " + formatGeneral(o.kFactor) + ": " + rangeText(kMinKFactor, kMaxKFactor));
}

double clearancePctF1(const PathProfile& p, const InitialData& id, double h1, double h2, double kFactor) {
    checkProfileArrays(p);
    const int n = p.intervals;
    const double d = p.lengthKm * 1000;
    double smallest = std::numeric_limits<double>::infinity();
    // Without inner samples or length nothing can obstruct, and the infinite result would pass any
    // finite threshold. findAntennaHeights refuses such paths beforehand.
    if (n < 2 || !(d > 0)) return smallest;
    // The lower frequency has the longer wave and thus the wider zone, so for a clear path the
    // figure is the smaller one of the two directions.
    const double f = std::min(id.station[1].freqGHz, id.station[2].freqGHz);
    const double lambda = 0.299792458 / f;  // m
    const double tip1 = p.terrain[0] + h1;
    const double tip2 = p.terrain[static_cast<std::size_t>(n)] + h2;
    // The end samples are left out: the zone's radius is 0 there and would be divided by.
    for (int i = 1; i < n; ++i) {
        const double d1 = i * d / n;
        const double d2 = d - d1;
        const double line = tip1 + (tip2 - tip1) * (d1 / d);
        // The Earth is enlarged by the factor k: midway on 50 km with k = 4/3 the bulge is about
        // 36.8 m, against 49 m for k = 1.
        const double bulge = d1 * d2 / (2 * kFactor * kEarthRadiusM);
        const double top = p.height12[static_cast<std::size_t>(i)] + bulge;  // terrain + clutter
        const double radius = std::sqrt(lambda * d1 * d2 / d);                // first Fresnel zone
        // 0 means the obstacle touches the sight line, 100 that it just reaches the zone's edge;
        // above the line the value is negative. Midway on 10 km at 6 GHz the radius is about 11.2
        // m, so a top 5 m below the line gives about 45 %.
        smallest = std::min(smallest, 100 * (line - top) / radius);
    }
    return smallest;
}

double marginUpperBound(const LinkMarginModel& model, int dir, const std::array<double, 2>& lowestM,
                        const std::array<double, 2>& highestM) {
    // Infinity stands for "no bound known". The caller tests whether the bound lies below the
    // threshold, so infinity lets the search go on.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const InitialData& id = model.initialData();
    const PathProfile& p = model.profile();
    const int n = p.intervals;
    if (n < 2 || !(p.lengthKm > 0)) return inf;
    // The full model's loss lies below sub-model 1's where another
    // sub-model carries: no bound from sub-model 1's terms.
    if (model.lossModel().full()) return inf;
    // Takes each loss at its least over the allowed heights, so the margin formed from them is an
    // upper limit. Diffraction is left out entirely.
    const bool forward = dir == kDir12;
    const int tx = forward ? 1 : 2, rx = forward ? 2 : 1;
    const double f = id.station[tx].freqGHz;
    const GeoClimate gc = model.geoClimate(id.availabilityPct);
    std::vector<double> x(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) x[static_cast<std::size_t>(i)] = i * p.lengthKm / n;
    const std::vector<double>& heights = forward ? p.height12 : p.height21;
    const auto& zones = forward ? p.zone12 : p.zone21;
    // The highest antennas: the least gas loss, the least path in rain.
    const PathGeometry top = pathGeometry(x, heights, zones, f, highestM[tx - 1], highestM[rx - 1], id.polarization,
                                          gc.earthRadiusKm);
    const GasLoss gas = gasLoss(top, gc);
    // Free-space loss for GHz and km: at 6 GHz and 10 km it is 92.44 + 15.56 + 20 = 128.0 dB.
    const double freeSpace = 92.44 + 20 * std::log10(f) + 20 * std::log10(top.pathKm);

    // The fade: P0 Qrain_lb(A) >= q holds up to A_lb, so Qtot(A_lb) >= q and
    // the model's fade, the root of Qtot(A) = q, is at least A_lb.
    const RainConstants rc = rainConstants(f, gc);
    // The lower limit of the fade rests on rain alone, so without rain there is nothing to build
    // it on.
    if (!rc.possible || gc.rainPr6 == 0) return inf;
    const double d = top.pathKm;
    const double g0 = heights.front(), g1 = heights.back();
    // Altitudes of the antennas at their lowest allowed heights, needed for the steepest slope the
    // path can take.
    const double txLow = g0 + lowestM[tx - 1], rxLow = g1 + lowestM[rx - 1];
    const double hi = std::max(top.txAltM, top.rxAltM), lo = std::min(top.txAltM, top.rxAltM);
    // From the highest possible end down to the lowest possible one, with metres turned into km:
    // 100 m over 10 km is 0.01 rad. This may exceed the slope of any real pair, which only widens
    // the range covered.
    const double thetaMax = std::min((hi - std::min(txLow, rxLow)) * 0.001 / d, std::numbers::pi / 2);
    const double tau = id.vertical() ? std::numbers::pi / 2 : 0;
    // The rain coefficients depend on the slope, so they are taken for a level path and for the
    // steepest one, and the smaller k is used with both ends of the α range.
    const RainCoefficients flat = rainCoefficients(rc.ofFrequency, f, tau, 0);
    const RainCoefficients steep = rainCoefficients(rc.ofFrequency, f, tau, std::max(thetaMax, 0.0));
    const double kLeast = std::min(flat.k, steep.k);
    const double alphaLo = std::min(flat.alpha, steep.alpha), alphaHi = std::max(flat.alpha, steep.alpha);
    // keff grows with k and α; a rate R gives keff R^αeff, whose least over
    // α is at αlo for R >= 1 and at αhi below.
    const RainEffective effLo = rainEffective(kLeast, alphaLo, d);
    const RainEffective effHi = rainEffective(kLeast, alphaHi, d);
    std::vector<std::array<RainExceedance, 2>> classes;
    // Each rain height class contributes according to its probability. Neighbouring classes are
    // 100 m apart and class 24 sits at rainHeightM itself, so with 3000 m its foot is at 1800 m
    // and that of class 34 at 2800 m.
    for (int m = 0; m < kRainHeights; ++m) {
        const double below = rc.rainHeightM + 100.0 * (m - 24) - 1200;  // the melting layer's foot
        // Part of the path's altitude range that lies below the foot: with ends at 200 m and 400 m
        // and the foot at 300 m it is 0.5. The two outer cases come first, so a level path, where
        // hi equals lo, does not reach the division.
        const double share = below >= hi ? 1 : below <= lo ? 0 : (below - lo) / (hi - lo);
        // Classes that leave the path above the foot are dropped. That can only lower the
        // exceedance and with it the fade, so the result stays a bound.
        if (!(share > 0)) continue;
        RainState rs;
        rs.rainPossible = true;
        rs.rainProbPct = rc.rainProbPct;
        rs.rateB1 = rc.rateB1;
        rs.rateC1 = rc.rateC1;
        rs.rainPathKm = std::min(d, 300.0);
        rs.rainPathMinKm = std::max(rs.rainPathKm, 1.0);
        rs.effK = effLo.k;
        rs.classCount = 1;
        rs.classG[0] = share;
        rs.classP[0] = rainHeightProbability(m);
        rs.effAlpha = effLo.alpha;
        const RainExceedance a = rainCurve(rs);
        // The second curve differs from the first in α alone; the pair is stored so that the lower
        // one can be picked separately at each fade depth.
        rs.effAlpha = effHi.alpha;
        classes.push_back({a, rainCurve(rs)});
    }
    const double q = gc.pctExceeded;
    auto exceeded = [&](double fadeDb) {  // P0 Qrain_lb(A), %
        double s = 0;
        for (const auto& c : classes) s += std::min(rainExceedance(c[0], fadeDb), rainExceedance(c[1], fadeDb));
        return rc.rainProbPct / 100 * s;
    };
    // The bracket of the halving: exceeded() reaches q at holds, and fails is the side where it
    // should not.
    double holds = 1e-6, fails = 1;
    // If even a vanishing fade is not exceeded for q percent of the time, rain gives no lower
    // limit.
    if (!(exceeded(holds) >= q)) return inf;
    // Doubles the upper end through 1, 2, 4 and so on until it fails or passes 10000 dB. In the
    // latter case the halving below is skipped and holds, already proven, is used as it stands.
    while (exceeded(fails) >= q && fails < 1e4) {
        holds = fails;
        fails *= 2;
    }
    for (int k = 0; k < 60 && exceeded(fails) < q; ++k) {
        const double mid = 0.5 * (holds + fails);
        (exceeded(mid) >= q ? holds : fails) = mid;
    }
    // A hundredth of a dB for the model's own root finding and rounding.
    const double lossDb = freeSpace + gas.oxygenDb + gas.vapourDb + holds - 0.01;
    // The loss uses holds and not the middle of the bracket, because only that side is known to be
    // exceeded often enough. Potential minus the least loss is the greatest margin.
    return potentialDb(id, forward ? kDir12 : kDir21) - lossDb;
}

HeightSearchResult findAntennaHeights(const LinkMarginModel& model, const HeightSearchOptions& o) {
    checkHeightSearchOptions(o);
    // With no inner sample the clearance would be infinite and the margin bound unknown, so the
    // search would have nothing to decide on.
    if (model.profile().intervals < 2 || !(model.profile().lengthKm > 0))
        throw Error("у трассы нет внутренних точек профиля (станции совпадают или почти совпадают): "
                    "высоты антенн не подбираются");
    const int count = static_cast<int>(std::floor(o.maxM / o.stepM * (1 + 1e-12)));
    const bool clearance = o.criterion == HeightCriterion::clearance;
    Search s{model, o, 0, {}};
    const InitialData& id = model.initialData();
    // Index 0 is not on the grid and means that no pair has been found yet.
    int k1 = 0, k2 = 0;  // grid indexes of the pair found (both varied)

    s.r.requiredMarginDb = {o.marginDb, o.marginDb};
    if (o.criterion == HeightCriterion::capacity) {
        checkRadioConfiguration(*o.radio, id);
        // The capacity holds while the mode carrying it with the best budget does.
        for (int dir : {kDir12, kDir21}) {
            // Starting from minus infinity lets the first qualifying mode win whatever its offset;
            // the strict comparison below keeps the earlier one of equal modes.
            double best = -std::numeric_limits<double>::infinity();
            for (std::size_t m = 0; m < o.radio->modes.size(); ++m) {
                const RadioMode& mode = o.radio->modes[m];
                if (!(mode.capacityMbps >= o.capacityMbps)) continue;
                const double offset = modeBudgetOffsetDb(mode, id, dir);
                if (offset > best) {
                    best = offset;
                    s.r.capacityMode[static_cast<std::size_t>(dir)] = static_cast<int>(m);
                }
            }
            // The offset is what the mode adds to the entered budget, so the margin needed is its
            // negative: a mode 5 dB worse needs a margin of 5 dB, one 3 dB better holds down to −3
            // dB.
            s.r.requiredMarginDb[static_cast<std::size_t>(dir)] = -best;
        }
    }

    // A margin no height can reach: told at once rather than after every try.
    if (!clearance) {
        const bool v1 = o.vary != VariedHeights::station2, v2 = o.vary != VariedHeights::station1;
        // A varied station spans the grid from its first to its last height; a fixed one enters
        // both ends with its entered height, which keeps the bound as tight as it can be.
        const std::array<double, 2> lowest{v1 ? s.height(1) : id.station[1].antHeightM,
                                           v2 ? s.height(1) : id.station[2].antHeightM};
        const std::array<double, 2> highest{v1 ? s.height(count) : id.station[1].antHeightM,
                                            v2 ? s.height(count) : id.station[2].antHeightM};
        s.r.marginUpperBoundDb = {marginUpperBound(model, kDir12, lowest, highest),
                                  marginUpperBound(model, kDir21, lowest, highest)};
        // Both directions have to hold, so one falling short is enough to rule out every height.
        if (s.r.marginUpperBoundDb[kDir12] < s.r.requiredMarginDb[kDir12] ||
            s.r.marginUpperBoundDb[kDir21] < s.r.requiredMarginDb[kDir21]) {
            // Set apart from an ordinary failure so that the caller can choose
            // heightsCannotMeetText, which explains it with the bounds.
            s.r.cannotMeet = true;
            return s.r;
        }
    }

    if (o.vary != VariedHeights::both) {
        const bool first = o.vary == VariedHeights::station1;
        const double fixed = id.station[first ? 2 : 1].antHeightM;
        // Reduces the search to one index by holding the other station at its entered height.
        auto holdsAt = [&](int k) {
            return first ? s.holds(s.height(k), fixed) : s.holds(fixed, s.height(k));
        };
        int found = 0;
        if (clearance) {
            // The clearance grows with either height: halve the range between a
            // failing index (0: none) and a holding one.
            s.bound = static_cast<std::size_t>(std::ceil(std::log2(count + 1.0))) + 1;
            // Once stopped, holdsAt fails without evaluating: the halvings
            // run out at once and the result is dropped below.
            if (holdsAt(count)) found = firstHoldingIndex(0, count, holdsAt);
        } else {
            s.bound = static_cast<std::size_t>(count);
            // The margin is not assumed to grow with height, so a halving could skip the lowest
            // answer. Each height is tried from the bottom and the first success is the least.
            for (int k = 1; k <= count && !s.r.stopped; ++k)
                if (holdsAt(k)) {
                    found = k;
                    break;
                }
        }
        if (s.r.stopped) return s.r;
        if (found == 0) return s.r;
        s.r.heightsM = first ? std::array<double, 2>{s.height(found), fixed}
                             : std::array<double, 2>{fixed, s.height(found)};
    } else {
        // Better: a smaller sum, then a smaller higher mast, then a lower antenna 1.
        auto better = [](int a1, int a2, int b1, int b2) {
            // Of (3, 5) and (4, 4) the sums are equal and the second wins with its lower top mast;
            // of (3, 5) and (5, 3) the first wins with its lower antenna 1.
            if (a1 + a2 != b1 + b2) return a1 + a2 < b1 + b2;
            if (std::max(a1, a2) != std::max(b1, b2)) return std::max(a1, a2) < std::max(b1, b2);
            return a1 < b1;
        };
        auto holdsAt = [&](int a, int b) { return s.holds(s.height(a), s.height(b)); };
        if (clearance) {
            // The least holding b for each a falls as a grows: walk that
            // staircase once, from the top row down.
            s.bound = 3 * static_cast<std::size_t>(count);
            // b is kept from one column to the next and only goes down. Each successful descent
            // uses up a row for good, so the tries grow with the number of steps and not with the
            // number of pairs.
            int b = count;
            bool onStairs = false;
            for (int a = 1; a <= count && !s.r.stopped; ++a) {
                // If even the tallest antenna 2 fails, no lower one can hold in this column, so
                // the walk moves on to a higher antenna 1.
                if (!onStairs && !holdsAt(a, b)) continue;
                onStairs = true;  // (a, b) holds: (a − 1, b) held, and a grew
                while (b > 1 && holdsAt(a, b - 1)) --b;
                if (s.r.stopped) break;
                // After the descent b is the least that holds for this a, so one comparison per
                // column finds the best pair on the whole grid.
                if (k1 == 0 || better(a, b, k1, k2)) {
                    k1 = a;
                    k2 = b;
                }
            }
        } else {
            // Every pair in the order of `better`; the first that holds.
            s.bound = static_cast<std::size_t>(count) * static_cast<std::size_t>(count);
            std::vector<int> order;
            // Sums are taken in rising order and the loop ends at the first hit, since any later
            // pair would have a larger sum.
            for (int sum = 2; sum <= 2 * count && k1 == 0 && !s.r.stopped; ++sum) {
                order.clear();
                // These limits keep both indexes within 1 … count. With 5 steps and sum 8, a runs
                // from 3 to 5, and sorting gives the order (4, 4), (3, 5), (5, 3).
                for (int a = std::max(1, sum - count); a <= std::min(count, sum - 1); ++a) order.push_back(a);
                std::sort(order.begin(), order.end(), [&](int x, int y) { return better(x, sum - x, y, sum - y); });
                for (int a : order)
                    if (holdsAt(a, sum - a)) {
                        k1 = a;
                        k2 = sum - a;
                        break;
                    }
            }
        }
        // Stopped or exhausted, the result goes back with found still unset; the stopped flag
        // tells the two apart.
        if (s.r.stopped || k1 == 0) return s.r;
        s.r.heightsM = {s.height(k1), s.height(k2)};
    }

    const double a = id.availabilityPct;
    // Computed afresh, because holds() reports only pass or fail, skips 2→1 when 1→2 fails, and
    // under the clearance criterion computes no margin. These runs are not counted as tries.
    s.r.marginDb = {model.margin(kDir12, a, s.r.heightsM[0], s.r.heightsM[1]),
                    model.margin(kDir21, a, s.r.heightsM[0], s.r.heightsM[1])};
    s.r.clearancePctF1 = clearancePctF1(model.profile(), id, s.r.heightsM[0], s.r.heightsM[1], o.kFactor);

    // Upwards from the answer: each varied height j steps higher.
    const bool vary1 = o.vary != VariedHeights::station2, vary2 = o.vary != VariedHeights::station1;
    // Turns the height back into its index; rounding is needed because k·step / step may miss the
    // whole number slightly. A fixed station gets 0 and so does not limit the room above.
    const int base1 = vary1 ? static_cast<int>(std::lround(s.r.heightsM[0] / o.stepM)) : 0;
    const int base2 = vary2 ? static_cast<int>(std::lround(s.r.heightsM[1] / o.stepM)) : 0;
    // The higher of the varied antennas reaches the top first: with 60 steps and indexes 20 and 35
    // there is room for 25.
    const int room = count - std::max(base1, base2);  // steps up still on the grid
    auto up = [&](int j) {
        return std::array<double, 2>{vary1 ? s.height(base1 + j) : s.r.heightsM[0],
                                     vary2 ? s.height(base2 + j) : s.r.heightsM[1]};
    };
    int run = 0;  // steps up over which the criterion holds
    if (room >= 1) {
        s.r.stepUpOnGrid = true;
        s.r.stepUpHeightsM = up(1);
        s.r.stepUpMarginDb = {model.margin(kDir12, a, s.r.stepUpHeightsM[0], s.r.stepUpHeightsM[1]),
                              model.margin(kDir21, a, s.r.stepUpHeightsM[0], s.r.stepUpHeightsM[1])};
        // Clearance cannot fall as antennas rise, so it holds up to the top of the grid without
        // further tries.
        if (clearance) {
            run = room;
        } else if (s.r.stepUpMarginDb[kDir12] >= s.r.requiredMarginDb[kDir12] &&
                   s.r.stepUpMarginDb[kDir21] >= s.r.requiredMarginDb[kDir21]) {
            // The first step up has just been judged by its margins, so the loop begins with the
            // second.
            run = 1;
            // The limit reported to the progress callback is moved to the tries made so far plus
            // those this climb can still need.
            s.bound = s.r.evaluations + static_cast<std::size_t>(room - 1);
            while (run < room) {
                const auto h = up(run + 1);
                if (!s.holds(h[0], h[1])) break;
                ++run;
            }
            // A stop during the climb also withdraws the answer: the heights are cleared and found
            // stays false.
            if (s.r.stopped) {
                s.r.heightsM = {};
                return s.r;
            }
        }
    }
    // If the first step up already fails, run is 0 and this is the answer itself. An answer at the
    // top of the grid has run and room both 0 and counts as holding to the top.
    s.r.holdsUpToM = up(run);
    s.r.holdsToGridTop = run == room;
    s.r.found = true;
    return s.r;
}

namespace {

// The phrases are in the genitive because both message functions put them after their own verb.
// The margin case leaves the switch and uses the final return.
std::string criterionText(const HeightSearchOptions& o) {
    switch (o.criterion) {
    case HeightCriterion::clearance:
        return "просвета не меньше " + formatGeneral(o.clearancePct) + " % первой зоны Френеля";
    case HeightCriterion::capacity:
        // The radio is named only if there is one, so the text can also be built from options that
        // have not passed the check.
        return "пропускной способности не меньше " + formatGeneral(o.capacityMbps) +
               " Мбит/с в обоих направлениях" + (o.radio ? " с радио " + configurationName(*o.radio) : std::string());
    case HeightCriterion::margin:
        break;
    }
    return "запаса не меньше " + formatGeneral(o.marginDb) + " дБ в обоих направлениях";
}

}  // namespace

// For a search that ran through and found nothing, as opposed to one ruled out beforehand.
std::string heightsNotFoundText(const HeightSearchOptions& o) {
    return "ни одна высота антенн до " + formatGeneral(o.maxM) + " м с шагом " + formatGeneral(o.stepM) +
           " м не дает " + criterionText(o);
}

// Meant for a result with cannotMeet set, where both bounds have been filled in. For a capacity it
// adds the margins the chosen modes need, since the user entered Mbit/s and not dB.
std::string heightsCannotMeetText(const HeightSearchOptions& o, const HeightSearchResult& r) {
    return "ни одна высота антенн до " + formatGeneral(o.maxM) + " м не может дать " + criterionText(o) +
           ": потери в свободном пространстве, в газах и в дожде оставляют запас не больше " +
           formatFixed(r.marginUpperBoundDb[kDir12], 1) + " дБ (1->2) и " + formatFixed(r.marginUpperBoundDb[kDir21], 1) +
           " дБ (2->1)" +
           (o.criterion == HeightCriterion::capacity
                ? ", а режиму нужно " + formatFixed(r.requiredMarginDb[kDir12], 1) + " и " +
                      formatFixed(r.requiredMarginDb[kDir21], 1) + " дБ"
                : std::string());
}

}  // namespace lks
