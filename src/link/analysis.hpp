// Analysis of the link's path in both directions: geometry, energy potential,
// first-Fresnel-zone obstruction, the loss terms of ITU-R P.2001 sub-model 1,
// and the points of the profile chart.
#pragma once
#include <array>
#include <cmath>
#include <optional>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "link/initial_data.hpp"
#include "link/loss_model.hpp"
#include "link/profile.hpp"
#include "propagation/geoclimate.hpp"
#include "propagation/p2001.hpp"

namespace lks {

// Index of the per-direction values: kDir12 station 1 transmits, kDir21 station 2.
enum Direction : int { kDir12 = 0, kDir21 = 1 };
using PerDirection = std::array<double, 2>;

struct LinkResults {
    double pathLengthKm = 0;
    PerDirection azimuthDeg{};          // whole degrees, 0 … 360
    double elevationDeg = 0;            // seen from station 1; station 2 sees −elevationDeg
    double potential12 = 0;             // dB
    double potential21 = 0;             // dB
    PerDirection overlapPct{};          // largest obstructed share of the first Fresnel zone, %
    std::array<int, 2> overlapIndex{};  // sample of that share (0 when nothing intrudes)
    PerDirection overlapDistKm{};       // from the transmitting station, 0.01 km
    PerDirection freeSpaceLossDb{};
    PerDirection diffractionLossDb{};     // profile without vegetation
    PerDirection diffractionWithVegDb{};  // profile with vegetation and buildings
    PerDirection vegetationLossDb{};      // never negative
    PerDirection fadingDb{};
    PerDirection atmosphereDb{};
    PerDirection totalLossDb{};
    PerDirection marginDb{};
    PerDirection rssiDbm{};
    // Where the margin is 0 dB, every other input as entered (link/availability);
    // limited: the bound 99.999 or 0.001 %. Left 0 by the analysis itself.
    PerDirection achievedAvailabilityPct{};
    std::array<bool, 2> achievedAvailabilityLimited{};

    double potential(int dir) const { return dir == kDir12 ? potential12 : potential21; }
};

struct ChartPoint {
    double x = 0;  // km from station 1
    double y = 0;
};
using ChartSeries = std::vector<ChartPoint>;

// The eleven series of the profile chart, in the chart's own order.
struct ProfileChartData {
    ChartSeries hgtSeries;    // terrain raised by the Earth bulge
    ChartSeries fh1Series;    // lower edge of the first Fresnel zone at f1
    ChartSeries fh2Series;    // upper edge at f1
    ChartSeries fl1Series;    // lower edge at f2
    ChartSeries fl2Series;    // upper edge at f2
    ChartSeries h1antSeries;  // antenna of station 1
    ChartSeries h2antSeries;  // antenna of station 2
    ChartSeries hLOSSeries;   // line of sight
    ChartSeries hlcSeries;    // vegetation top
    ChartSeries hblSeries;    // building top
    ChartSeries hwaSeries;    // water samples only
};

struct PathAnalysis {
    LinkResults results;
    ProfileChartData chart;
    PropagationModel model = PropagationModel::subModel1;  // what totalLossDb and marginDb come from
    // Both models' total loss at the entered availability, when the full
    // model's maps were at hand (NaN otherwise).
    PerDirection subModel1LossDb{NAN, NAN};
    PerDirection fullLossDb{NAN, NAN};
};

// Largest element and the index of the first element holding it.
struct MaxElem {
    double value = 0;
    std::size_t index = 0;
};
MaxElem maxElemVector(std::span<const double> values);

// Energy potential of direction `dir`, dB: the transmitter's power + both
// gains − the receiving station's sensitivity.
double potentialDb(const InitialData& id, int dir);

// Throws lks::Error unless the profile has at least one interval and every
// per-sample array holds N + 1 values.
void checkProfileArrays(const PathProfile& profile);

// The loss model's input for direction `dir` over the first x.size() samples
// of the profile (`x`: km from the transmitter), its heights as they stand in
// the profile, the antennas h1 (station 1) and h2 (station 2) metres high.
// The spans point into `profile` and `x`.
PathInput directionInput(const PathProfile& profile, std::span<const double> x, const InitialData& id, int dir,
                         double h1, double h2);
// The same at the entered antenna heights.
PathInput directionInput(const PathProfile& profile, std::span<const double> x, const InitialData& id, int dir);

// The ends of direction `dir`: the transmitting and the receiving station,
// with the antenna gains as entered.
PathEnds linkEnds(const InitialData& id, int dir);

// The profile with the vegetation taken off `height12` and `height21` at the
// inner samples (the antennas stand on bare ground): what the diffraction
// loss proper and the margin along the path are computed on.
PathProfile withoutVegetation(PathProfile profile);

// Analyses the link's profile in both directions with four runs of the loss
// model; the profile is left as it is. With the full model the total loss,
// margin and received level come from its Lb, the other terms stay those of
// sub-model 1.
// A zero-length path (coincident stations) gives azimuths 0, elevation 0, no
// Fresnel obstruction and the losses of the model's degenerate case.
// Throws lks::Error when the profile's arrays do not match its interval count.
PathAnalysis analysePath(const PathProfile& profile, const InitialData& id, const GeoClimate& gc,
                         const LossModel& lossModel = {});

// The warning of a run by sub-model 1 whose loss is far from the full
// model's (subModel1Warning), when both were computed.
std::optional<LinkWarning> subModel1Warning(const PathAnalysis& analysis);

}  // namespace lks
