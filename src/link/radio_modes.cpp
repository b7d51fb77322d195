#include "link/radio_modes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "link/analysis.hpp"

namespace lks {

std::string configurationName(const RadioConfiguration& c) {
    return "«" + c.radio + "», " + formatGeneral(c.channelMHz) + " МГц";
}

void checkRadioConfiguration(const RadioConfiguration& c, const InitialData& id) {
    if (c.modes.empty()) throw Error("Конфигурация " + configurationName(c) + ": нет ни одного режима");
    for (int dir : {kDir12, kDir21}) {
        const double f = id.station[dir == kDir12 ? 1 : 2].freqGHz;
        if (!c.covers(f))
            throw Error("Конфигурация " + configurationName(c) + " работает в диапазоне " + formatGeneral(c.minGHz) +
                        "–" + formatGeneral(c.maxGHz) + " ГГц, а частота направления " +
                        (dir == kDir12 ? "1→2" : "2→1") + " " + formatGeneral(f) + " ГГц");
    }
}

double modeBudgetOffsetDb(const RadioMode& mode, const InitialData& id, int dir) {
    const StationParams& tx = id.station[dir == kDir12 ? 1 : 2];
    const StationParams& rx = id.station[dir == kDir12 ? 2 : 1];
    const double power = std::min(mode.txPowerDbm, tx.txPowerDbm);
    return (power - tx.txPowerDbm) - (mode.thresholdDbm - rx.sensitivityDbm);
}

void fillTimeInModes(const RadioConfiguration& c, DirectionModes& d) {
    const std::size_t n = c.modes.size();
    d.timeInModePct.assign(n, 0.0);
    // A mode failing even at the lowest availability searched holds for less
    // than that bound: none of the year is its own (else the bound's time
    // would go to the fastest of the modes failing there).
    const auto held = [&](std::size_t k) {
        const double a = d.availabilityPct[k];
        const bool limited = k < d.availabilityLimited.size() && d.availabilityLimited[k];
        return limited && a <= kAvailabilityLowPct ? 0.0 : a;
    };
    // Mode m runs while it holds and no higher-capacity mode does: the time
    // beyond the best availability of the modes above it.
    double above = 0;
    for (std::size_t k = n; k-- > 0;) {
        const double a = held(k);
        d.timeInModePct[k] = a > above ? a - above : 0.0;
        if (a > above || std::isnan(a)) above = a;
    }
    d.unavailableMinutesPerYear = outageMinutesPerYear(above);
    d.meanCapacityMbps = 0;
    for (std::size_t k = 0; k < n; ++k) d.meanCapacityMbps += d.timeInModePct[k] / 100 * c.modes[k].capacityMbps;
}

namespace {

constexpr double kRootTolerance = 1e-7;  // in log10 of the unavailability, as achievedAvailability
constexpr double kMedianPct = 50;

double uOf(double availabilityPct) { return std::log10(100 - availabilityPct); }

double availabilityOf(double u) {
    return std::clamp(100 - std::pow(10.0, u), kAvailabilityLowPct, kAvailabilityHighPct);
}

struct Sample {
    double u = 0;
    double pct = 0;     // the availability evaluated
    double margin = 0;  // of the entered budget, dB
};

// log10(q / p) of a sample, q = 10^u the unavailability, p the availability.
double logOdds(const Sample& s) { return s.u - std::log10(s.pct); }

// u = log10 q of the log-odds w = log10(q / p), p + q = 100.
double uOfLogOdds(double w) {
    return w > 0 ? 2 - std::log10(1 + std::pow(10.0, -w)) : 2 + w - std::log10(1 + std::pow(10.0, w));
}

// Every margin of one direction evaluated so far, by rising u; the modes'
// searches share it.
class MarginSamples {
public:
    MarginSamples(const LinkMarginModel& model, int dir, const std::function<bool()>& evaluate)
        : model_(model), dir_(dir), evaluate_(evaluate) {}

    void seed(double pct, double margin) {
        if (!(pct >= kAvailabilityLowPct && pct <= kAvailabilityHighPct) || !std::isfinite(margin)) return;
        insert({uOf(pct), pct, margin});
    }

    // The margin at u, evaluated at availabilityOf(u) unless known;
    // nullopt once stopped.
    std::optional<Sample> at(double u) { return sampleAt(u, availabilityOf(u)); }
    std::optional<Sample> atPct(double pct) { return sampleAt(uOf(pct), pct); }

    const std::vector<Sample>& samples() const { return s_; }
    int evaluations() const { return evaluations_; }
    bool stopped() const { return stopped_; }

private:
    std::optional<Sample> sampleAt(double u, double pct) {
        auto it = std::lower_bound(s_.begin(), s_.end(), u, [](const Sample& a, double v) { return a.u < v; });
        if (it != s_.end() && it->u == u) return *it;
        if (stopped_ || (evaluate_ && !evaluate_())) {
            stopped_ = true;
            return std::nullopt;
        }
        ++evaluations_;
        // The loss's parts that do not depend on the availability, once.
        if (!distribution_) distribution_.emplace(model_, dir_);
        const Sample s{u, pct, distribution_->margin(pct)};
        s_.insert(it, s);
        return s;
    }
    void insert(const Sample& s) {
        auto it = std::lower_bound(s_.begin(), s_.end(), s.u, [](const Sample& a, double v) { return a.u < v; });
        if (it == s_.end() || it->u != s.u) s_.insert(it, s);
    }

    const LinkMarginModel& model_;
    int dir_;
    std::optional<MarginDistribution> distribution_;
    const std::function<bool()>& evaluate_;
    std::vector<Sample> s_;
    int evaluations_ = 0;
    bool stopped_ = false;
};

struct Root {
    double pct = 0;
    bool limited = false;
};

struct Point {
    double u = 0;
    double f = 0;  // the mode's margin, dB
};

// u where the points' f is 0, by inverse Lagrange interpolation; nullopt
// when two values of f coincide.
std::optional<double> inverseInterpolation(const std::vector<Point>& pts) {
    double u = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double term = pts[i].u;
        for (std::size_t j = 0; j < pts.size(); ++j) {
            if (j == i) continue;
            const double d = pts[i].f - pts[j].f;
            if (d == 0) return std::nullopt;
            term *= -pts[j].f / d;
        }
        u += term;
    }
    if (!std::isfinite(u)) return std::nullopt;
    return u;
}

// The availability at which the margin plus `offset` is 0 dB, with the
// bounds and the tolerance of achievedAvailability. nullopt once stopped.
// Not bracketedRoot (common/root_finding.hpp): that search fits only the
// points it evaluated itself, while here every step takes its bracket and
// its fit from the samples all modes and the known margins share (the
// nearest beyond each end included), in the log-odds of the time with the
// tolerance in u. Started from the same bracket in log-odds, bracketedRoot
// made the known margins cost evaluations instead of sparing them (31
// against 16 for five modes on a real 28 km link).
std::optional<Root> modeRoot(MarginSamples& ms, double offset) {
    const auto high = ms.atPct(kAvailabilityHighPct);
    if (!high) return std::nullopt;
    const double fHigh = high->margin + offset;
    if (!(fHigh < 0)) return Root{kAvailabilityHighPct, fHigh > 0};
    // A known margin that holds already closes the bracket from below (the
    // margin rises with u); the median and the lowest availability are then
    // not needed.
    const bool closed = std::any_of(ms.samples().begin(), ms.samples().end(),
                                    [&](const Sample& k) { return k.u > high->u && k.margin + offset >= 0; });
    const auto median = closed ? high : ms.atPct(kMedianPct);
    if (!median) return std::nullopt;
    const double fMedian = median->margin + offset;
    if (!closed && std::isnan(fMedian)) return Root{kMedianPct, false};
    if (!closed && fMedian < 0) {
        const auto low = ms.atPct(kAvailabilityLowPct);
        if (!low) return std::nullopt;
        const double fLow = low->margin + offset;
        if (!(fLow >= 0)) return Root{kAvailabilityLowPct, !std::isnan(fLow)};
    }

    double widthBefore = 0, widthLast = 0;
    double lastU = std::numeric_limits<double>::quiet_NaN();  // of the last try
    int closingSteps = 0;  // steps in a row spared the halving
    for (int step = 0; step < 400; ++step) {
        // The bracket: the first sample that holds and the last before it
        // that fails (the margin rises with u).
        const std::vector<Sample>& s = ms.samples();
        std::size_t hi = 0;
        while (hi < s.size() && !(s[hi].margin + offset >= 0)) ++hi;
        std::size_t lo = hi;
        while (lo > 0 && !(s[lo - 1].margin + offset < 0)) --lo;
        if (hi == s.size() || lo == 0) return Root{kMedianPct, false};  // not reached: both ends are known
        --lo;
        const Point a{s[lo].u, s[lo].margin + offset}, b{s[hi].u, s[hi].margin + offset};
        const double width = b.u - a.u;
        if (!(width > kRootTolerance) || b.f == 0) {
            const Sample& best = std::fabs(a.f) < std::fabs(b.f) ? s[lo] : s[hi];
            return Root{best.pct, false};
        }
        if (step == 0) widthBefore = widthLast = 2 * width;

        // Inverse interpolation through the bracket's ends and the nearest
        // finite sample beyond each; the secant when that fails or leaves
        // the bracket; halving when the bracket did not halve over the last
        // two steps. The fit is made in the log-odds of the time, in which
        // the margin is smooth at both ends of the year (the loss's terms
        // go with log p below 50 % and log q above).
        const Point aw{logOdds(s[lo]), a.f}, bw{logOdds(s[hi]), b.f};
        const double widthW = bw.u - aw.u;
        std::vector<Point> pts{aw, bw};
        // Only samples near the bracket help; far ones spoil the fit.
        if (lo > 0 && std::isfinite(s[lo - 1].margin) && aw.u - logOdds(s[lo - 1]) < 2 * widthW)
            pts.push_back({logOdds(s[lo - 1]), s[lo - 1].margin + offset});
        if (hi + 1 < s.size() && std::isfinite(s[hi + 1].margin) && logOdds(s[hi + 1]) - bw.u < 2 * widthW)
            pts.push_back({logOdds(s[hi + 1]), s[hi + 1].margin + offset});
        std::optional<double> guessW = inverseInterpolation(pts);
        if (!guessW || !(*guessW > aw.u && *guessW < bw.u)) guessW = aw.u - aw.f * widthW / (bw.f - aw.f);
        double u = uOfLogOdds(*guessW);
        const double da = u - a.u, db = b.u - u;
        const bool inBracket = u > a.u && u < b.u;
        // The interpolation closing in from one side, near its last point:
        // no halving for a few steps.
        const bool closingIn = inBracket && std::fabs(u - lastU) < width / 8 && closingSteps < 3;
        if (inBracket && da < 0.75 * kRootTolerance) {
            // The root next to an end already known (another mode's, a known
            // margin's or the last try): a try just beyond the root, within
            // the tolerance of that end, most likely closes the bracket.
            u = a.u + std::min(0.98 * kRootTolerance, da + 0.45 * kRootTolerance);
        } else if (inBracket && db < 0.75 * kRootTolerance) {
            u = b.u - std::min(0.98 * kRootTolerance, db + 0.45 * kRootTolerance);
        } else if (!inBracket || (widthBefore < 2 * width && !closingIn)) {
            u = (a.u + b.u) / 2;
        }
        closingSteps = closingIn && widthBefore < 2 * width ? closingSteps + 1 : 0;
        widthBefore = widthLast;
        widthLast = width;

        const auto next = ms.at(u);
        if (!next) return std::nullopt;
        u = next->u;
        lastU = u;
        const double fNext = next->margin + offset;
        if (std::isnan(fNext)) return Root{next->pct, false};
        // A root closer to the new point than a quarter of the tolerance:
        // a try half the tolerance beyond it most likely closes the bracket.
        const Point l = fNext < 0 ? Point{u, fNext} : a;
        const Point h = fNext < 0 ? b : Point{u, fNext};
        const double slope = (h.f - l.f) / (h.u - l.u);
        if (h.u - l.u > kRootTolerance && slope > 0 && std::fabs(fNext) / slope < kRootTolerance / 4) {
            const double beyond = fNext < 0 ? u + kRootTolerance / 2 : u - kRootTolerance / 2;
            if (beyond > l.u && beyond < h.u) {
                const auto p = ms.at(beyond);
                if (!p) return std::nullopt;
                if (std::isnan(p->margin)) return Root{p->pct, false};
            }
        }
    }
    return Root{kMedianPct, false};  // not reached: the bracket halves at least every sixth step
}

}  // namespace

MarginCurve achievedMargins(const std::array<AchievedAvailability, 2>& achieved) {
    MarginCurve c;
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    for (int dir : {kDir12, kDir21}) {
        const AchievedAvailability& a = achieved[static_cast<std::size_t>(dir)];
        c.availabilityPct.push_back(a.availabilityPct);
        c.marginDb12.push_back(dir == kDir12 ? a.marginDb : unknown);
        c.marginDb21.push_back(dir == kDir21 ? a.marginDb : unknown);
    }
    return c;
}

RadioModes radioModes(const LinkMarginModel& model, const RadioConfiguration& c, const RadioModesOptions& options) {
    const InitialData& id = model.initialData();
    checkRadioConfiguration(c, id);
    RadioModes out;
    out.configuration = c;
    for (int dir : {kDir12, kDir21}) {
        const StationParams& tx = id.station[dir == kDir12 ? 1 : 2];
        MarginSamples ms(model, dir, options.evaluate);
        for (const MarginCurve* k : options.known) {
            if (!k) continue;
            const std::vector<double>& m = dir == kDir12 ? k->marginDb12 : k->marginDb21;
            for (std::size_t i = 0; i < k->availabilityPct.size() && i < m.size(); ++i)
                ms.seed(k->availabilityPct[i], m[i]);
        }
        DirectionModes& d = out.direction[static_cast<std::size_t>(dir)];
        // Each mode's budget differs from the entered one by a constant.
        std::vector<double> offset;
        for (const RadioMode& mode : c.modes) {
            d.txPowerDbm.push_back(std::min(mode.txPowerDbm, tx.txPowerDbm));
            offset.push_back(modeBudgetOffsetDb(mode, id, dir));
        }
        // The least robust mode first: the samples about its root hold for
        // every mode with a better budget and close their brackets.
        std::vector<std::size_t> order(offset.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offset[a] < offset[b]; });
        d.availabilityPct.assign(offset.size(), 0.0);
        d.availabilityLimited.assign(offset.size(), false);
        for (std::size_t k : order) {
            const auto root = modeRoot(ms, offset[k]);
            if (!root) {
                out.stopped = true;
                return out;
            }
            d.availabilityPct[k] = root->pct;
            d.availabilityLimited[k] = root->limited;
        }
        fillTimeInModes(c, d);
        // The mode at the entered availability, from the margin there.
        const auto required = ms.atPct(std::clamp(id.availabilityPct, kAvailabilityLowPct, kAvailabilityHighPct));
        if (!required) {
            out.stopped = true;
            return out;
        }
        for (std::size_t k = 0; k < c.modes.size(); ++k)
            if (required->margin + offset[k] >= 0) d.modeAtRequired = static_cast<int>(k);
        if (d.modeAtRequired >= 0)
            d.capacityAtRequiredMbps = c.modes[static_cast<std::size_t>(d.modeAtRequired)].capacityMbps;
        d.evaluations = ms.evaluations();
    }
    return out;
}

}  // namespace lks
