// Coverage zones of the two stations on a 65 x 65 grid of nodes over the
// visible map area: the margin a receiver with the other station's radio
// parameters would have at each node (ITU-R P.2001 sub-model 1).
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "link/profile.hpp"
#include "link/initial_data.hpp"
#include "link/loss_model.hpp"
#include "propagation/geoclimate.hpp"
#include "propagation/p2001.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

constexpr int kZoneNodes = 65;  // per side; 64 x 64 cells
constexpr double kZoneNearKm = 1.0;        // nodes this close get kZoneNearMarginDb
constexpr double kZoneNearMarginDb = 10.0;

struct ZoneGrid {
    double zoneLatStep = 0;  // degrees
    double zoneLonStep = 0;
    std::array<double, kZoneNodes> zoneLat{};  // from the top edge southward
    std::array<double, kZoneNodes> zoneLon{};  // from the left edge eastward
    // [i][j] as i * kZoneNodes + j, dB; 0 until computed.
    std::vector<double> zoneMargin1 = std::vector<double>(kZoneNodes * kZoneNodes, 0.0);
    std::vector<double> zoneMargin2 = std::vector<double>(kZoneNodes * kZoneNodes, 0.0);

    std::vector<double>& margins(int station) { return station == 1 ? zoneMargin1 : zoneMargin2; }
    const std::vector<double>& margins(int station) const { return station == 1 ? zoneMargin1 : zoneMargin2; }
    double margin(int station, int i, int j) const { return margins(station)[static_cast<std::size_t>(i) * kZoneNodes + j]; }
    // The map zoom changed: the margins no longer belong to the view.
    void clearMargins();
};

// A node is covered when its margin is strictly positive.
inline bool zoneCovered(double marginDb) { return marginDb > 0; }

// Lays the nodes over the visible area, accumulating the steps one by one.
void prepareZoneGrid(ZoneGrid& zones, const VisibleArea& area);

// The transmitting station's margin at one position: the budget of the
// direction minus the total loss of the profile from the station (by the
// loss model: the full model's receiver stands at the position), or
// kZoneNearMarginDb within kZoneNearKm without a model run.
double zoneNodeMargin(int station, const HeightGrid& grid, const InitialData& id, const GeoClimate& gc,
                      double lat, double lon, const LossModel& lossModel = {});

// The ends of the path from the transmitting station to a node at (lat, lon):
// the full model's receiver stands at the node with the other station's gain.
PathEnds zoneNodeEnds(int station, const InitialData& id, double lat, double lon);

// What every node of one station's run shares: the terms of the transmitting
// station, worked out once per run and read by all its workers.
struct ZoneStationTerms {
    StationTerms subModel1;
    std::optional<FullStationTerms> full;  // with the full model (its maps, the ends' gains)
};
ZoneStationTerms zoneStationTerms(int station, const InitialData& id, const GeoClimate& gc,
                                  const LossModel& lossModel);

// zoneNodeMargin for many positions from one station, with working arrays
// kept between calls (one per worker thread). Gives zoneNodeMargin's values.
// `shared`, when given, is zoneStationTerms of the same station, data,
// geoclimate and model, and must outlive the evaluator.
class ZoneNodeEvaluator {
public:
    ZoneNodeEvaluator(int station, const HeightGrid& grid, const InitialData& id, const GeoClimate& gc,
                      const LossModel& lossModel = {}, const ZoneStationTerms* shared = nullptr);
    ZoneNodeEvaluator(const ZoneNodeEvaluator&) = delete;
    ZoneNodeEvaluator& operator=(const ZoneNodeEvaluator&) = delete;
    double margin(double lat, double lon);

private:
    int station_, tx_, rx_;
    const HeightGrid& grid_;
    const InitialData& id_;
    const GeoClimate& gc_;
    double budget_;
    std::optional<ZoneStationTerms> own_;  // when none are shared
    const ZoneStationTerms* terms_;
    LossModel lossModel_;
    PathHeights path_;
    std::vector<double> distances_;
    std::vector<std::uint8_t> fullZones_;
};

struct ZoneOptions {
    unsigned threads = 0;                       // 0: every core
    ProgressFn progress;                        // (nodes done, 4225); false stops
    LossModel lossModel;
};

// The coverage zone of station 1 or station 2: every node of the grid,
// on all cores. Returns false when stopped; the margins of that station then
// keep their previous values.
bool coverageZone(int station, const HeightGrid& grid, const InitialData& id, const GeoClimate& gc, ZoneGrid& zones,
              const ZoneOptions& options = {});

// Covered nodes of the given zones as a GeoJSON FeatureCollection of Points
// with the properties "station" and "marginDb".
std::string zonesGeoJson(const ZoneGrid& zones, bool zone1, bool zone2);

}  // namespace lks
