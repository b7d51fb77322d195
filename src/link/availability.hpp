// The link as a function of the availability and the antenna heights: the
// availability each direction achieves (margin 0 dB), the margin at the
// standard availabilities, and the evaluations the antenna-height search uses.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "link/analysis.hpp"
#include "link/initial_data.hpp"
#include "link/loss_model.hpp"
#include "link/profile.hpp"
#include "propagation/geoclimate.hpp"
#include "propagation/itu_maps.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_full.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

// Everything of a link's calculation run that does not depend on the
// availability or the antenna heights: the inputs, the link's profile as
// sampled (heights with vegetation and buildings) and the nine map values at
// the middle of the link, and the loss model. Evaluations are const and reentrant.
class LinkMarginModel {
public:
    // `profile` as samplePathProfile gives it with the run's options.
    LinkMarginModel(const InitialData& id, PathProfile profile, const GeoMapValues& maps,
                    const LossModel& lossModel = {});

    // The geoclimatic values of a run at this availability.
    GeoClimate geoClimate(double availabilityPct) const;

    // Margin of one direction, dB: the direction's potential minus the total
    // loss of the model (ITU-R P.2001 sub-model 1, or the full model's Lb) on
    // the profile with vegetation and buildings, as the path analysis
    // computes marginDb.
    double margin(int dir, double availabilityPct, double h1, double h2) const;
    double margin(int dir, double availabilityPct) const;  // at the entered heights

    const InitialData& initialData() const { return id_; }
    const PathProfile& profile() const { return profile_; }
    const LossModel& lossModel() const { return lossModel_; }

private:
    friend class MarginDistribution;
    FullPathInput fullInput(int dir, double h1, double h2) const;
    InitialData id_;
    PathProfile profile_;
    GeoMapValues maps_;
    LossModel lossModel_;
    double midLat_ = 0, midLon_ = 0;
    std::vector<double> x_;  // km from the transmitter, i·lengthKm/N
    std::array<std::vector<std::uint8_t>, 2> fullZones_;  // the full model's zones, per direction
};

// One direction's margin at the entered heights as a function of the
// availability, the parts of the loss that do not depend on it worked out
// once (PathLossDistribution): margin(pct) is the model's margin(dir, pct) to
// the bit, at about half the cost. The model must outlive it.
class MarginDistribution {
public:
    MarginDistribution(const LinkMarginModel& model, int dir);
    double margin(double availabilityPct) const;

private:
    const LinkMarginModel& model_;
    double potentialDb_ = 0;
    PathLossDistribution loss_;
    std::optional<FullLossDistribution> full_;  // with the full model
};

// The model of the link in `id`: the profile sampled over `grid` as the
// calculation run samples it, the maps read once under geoDataPath.
// Throws lks::Error on bad inputs (checkRunInputs) or a missing map.
LinkMarginModel linkMarginModel(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid,
                                const LossModel& lossModel = {});

// The availabilities the margin is given at, %.
inline constexpr std::array<double, 11> kStandardAvailabilities = {50, 80, 90, 95, 99, 99.5, 99.9,
                                                                   99.95, 99.99, 99.995, 99.999};
// The range of the availability input, %, as the range table gives it.
inline const double kAvailabilityLowPct = fieldRange(FieldId::Availability).lo;
inline const double kAvailabilityHighPct = fieldRange(FieldId::Availability).hi;
// An average year of 365.25 days, in minutes.
inline constexpr double kMinutesPerYear = 525960;

// Minutes per year for which the link is out at this availability.
double outageMinutesPerYear(double availabilityPct);

struct AchievedAvailability {
    double availabilityPct = 0;       // where the margin is 0 dB
    bool limited = false;             // a bound: margin > 0 at 99.999 % or < 0 at 0.001 %
    double marginDb = 0;              // margin at availabilityPct
    double outageMinutesPerYear = 0;  // (100 − availabilityPct) % of an average year
    int evaluations = 0;              // of the loss model
};

struct MarginCurve {
    std::vector<double> availabilityPct;
    std::vector<double> marginDb12;
    std::vector<double> marginDb21;
};

struct AvailabilityFigures {
    std::array<AchievedAvailability, 2> achieved;  // [kDir12], [kDir21]
    MarginCurve curve;  // at the standard availabilities
    MarginCurve chart;  // denser, for the chart "Запас — доступность"
    bool stopped = false;  // the progress callback said stop; nothing valid
};

// The availability of one direction at which its margin is exactly 0 dB,
// everything else as entered. The margin falls as the availability rises; the
// root is sought in u = log10(100 − availability) within the input range,
// bracketed and refined by safeguarded inverse interpolation to |Δu| ≤ 1e-7.
// `evaluate`, when given, is called before each loss-model evaluation;
// false stops (the result is then not valid). `evaluated`, when given,
// receives every margin evaluated (the other direction's NaN), for searches
// on the same curve to start from.
AchievedAvailability achievedAvailability(const LinkMarginModel& model, int dir,
                                          const std::function<bool()>& evaluate = {},
                                          MarginCurve* evaluated = nullptr);

// The margin of both directions at each availability.
MarginCurve marginByAvailability(const LinkMarginModel& model,
                                 std::span<const double> availabilityPct = kStandardAvailabilities);

// Copies both achieved availabilities into the results.
void storeAchievedAvailability(LinkResults& results, const std::array<AchievedAvailability, 2>& achieved);

// The availabilities of the chart: ten per decade of the unavailability from
// min(50, fromPct) up to 99.999 %, with the standard ones, rising.
std::vector<double> chartAvailabilities(double fromPct);

// Both achieved availabilities, the curve at the standard availabilities and
// the chart's curve (from the lowest of 50 %, the entered and the achieved
// availabilities).
// `progress` is called once before each evaluation and once at the end,
// with thousandths of the work done.
AvailabilityFigures availabilityFigures(const LinkMarginModel& model, const ProgressFn& progress = {});

}  // namespace lks
