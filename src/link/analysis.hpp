// Analysis of the link's path in both directions: geometry, energy potential,
// first-Fresnel-zone obstruction, the loss terms of ITU-R P.2001 sub-model 1,
// and the points of the profile chart.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "link/initial_data.hpp"
#include "link/profile.hpp"
#include "propagation/geoclimate.hpp"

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
};

// Largest element and the index of the first element holding it.
struct MaxElem {
    double value = 0;
    std::size_t index = 0;
};
MaxElem maxElemVector(std::span<const double> values);

// Energy potentials of the two directions, dB: transmitter power + both gains
// − sensitivity of the receiving station.
double potential12(const InitialData& id);
double potential21(const InitialData& id);

// Analyses the link's profile in both directions with four runs of the loss
// model. Leaves `height12` and `height21` of the profile without vegetation
// at the inner samples (the state the margin along the path works on).
// A zero-length path (coincident stations) gives azimuths 0, elevation 0, no
// Fresnel obstruction and the losses of the model's degenerate case.
// Throws lks::Error when the profile's arrays do not match its interval count.
PathAnalysis analysePath(PathProfile& profile, const InitialData& id, const GeoClimate& gc);

}  // namespace lks
