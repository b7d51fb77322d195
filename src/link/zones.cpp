/*
 * Computes how much link margin a receiver would have at each node of a latitude and longitude
 * grid around one transmitting station, and exports the covered nodes as GeoJSON. prepareZoneGrid
 * has to run first, because coverageZone reads the node coordinates it lays out. coverageZone
 * works out the station's terms once, hands one row of nodes to each task, and every task samples
 * and evaluates its paths through its own ZoneNodeEvaluator. The margins reach the shared grid
 * only when all rows are done.
 */
#include "link/zones.hpp"

#include <algorithm>

#include "common/error.hpp"
#include "common/json.hpp"
#include "link/analysis.hpp"
#include "link/parallel.hpp"
#include "link/profile.hpp"
#include "propagation/p2001.hpp"

namespace lks {

// Zero is not covered, since zoneCovered is strict, so a cleared grid exports no nodes. Node
// coordinates and steps stay as they are.
void ZoneGrid::clearMargins() {
    std::fill(zoneMargin1.begin(), zoneMargin1.end(), 0.0);
    std::fill(zoneMargin2.begin(), zoneMargin2.end(), 0.0);
}

// Margins already in the grid are not touched, so until they are cleared or recomputed they still
// describe the former nodes.
void prepareZoneGrid(ZoneGrid& z, const VisibleArea& a) {
    // 0.015625 is 1/64, because 65 nodes leave 64 gaps: an area 2 degrees high gets a step of
    // 0.03125 and its last row lies on the south edge.
    z.zoneLatStep = (a.visibleNorth - a.visibleSouth) * 0.015625;
    z.zoneLonStep = (a.visibleEast - a.visibleWest) * 0.015625;
    z.zoneLat[0] = a.visibleNorth;
    z.zoneLon[0] = a.visibleWest;
    for (int i = 1; i < kZoneNodes; ++i) {
        z.zoneLat[i] = z.zoneLat[i - 1] - z.zoneLatStep;
        z.zoneLon[i] = z.zoneLon[i - 1] + z.zoneLonStep;
    }
}

// Stations are indexed from 1, and any number other than 1 is taken as station 2. The
// transmitter's position and gain come first in the result.
PathEnds zoneNodeEnds(int station, const InitialData& id, double lat, double lon) {
    const StationParams& tx = id.station[station == 1 ? 1 : 2];
    const StationParams& rx = id.station[station == 1 ? 2 : 1];
    return {tx.lat, tx.lon, lat, lon, tx.antGainDbi, rx.antGainDbi};
}

ZoneStationTerms zoneStationTerms(int station, const InitialData& id, const GeoClimate& gc,
                                  const LossModel& lossModel) {
    const StationParams& tx = id.station[station == 1 ? 1 : 2];
    ZoneStationTerms t;
    // Needed with either model, because ZoneNodeEvaluator::margin hands these terms to both.
    t.subModel1 = stationTerms(tx.freqGHz, id.polarization, gc);
    if (lossModel.full()) {
        if (!lossModel.fullMaps) throw Error("Карты полной модели ITU-R P.2001 не загружены.");
        PathInput any;
        any.freqGHz = tx.freqGHz;
        any.polarization = id.polarization;
        // The receiver's position does not count: the station itself stands in for it.
        t.full = fullStationTerms(fullPathInput(any, {}, zoneNodeEnds(station, id, tx.lat, tx.lon)), gc,
                                  *lossModel.fullMaps);
    }
    return t;
}

// The grid, link data and geoclimate are held by reference and must outlive the evaluator; the
// loss model is copied.
ZoneNodeEvaluator::ZoneNodeEvaluator(int station, const HeightGrid& grid, const InitialData& id, const GeoClimate& gc,
                                     const LossModel& lossModel, const ZoneStationTerms* shared)
    : station_(station),
      tx_(station == 1 ? 1 : 2),
      rx_(station == 1 ? 2 : 1),
      grid_(grid),
      id_(id),
      gc_(gc),
      budget_(potentialDb(id, station == 1 ? kDir12 : kDir21)),
      terms_(shared),
      lossModel_(lossModel) {
    // Checked here as well, since zoneStationTerms and its own check are skipped when shared terms
    // are given.
    if (lossModel_.full() && !lossModel_.fullMaps) throw Error("Карты полной модели ITU-R P.2001 не загружены.");
    // terms_ may point into own_, inside this object, so a copied evaluator would point into the
    // original; copying is deleted in the class.
    if (!terms_) terms_ = &own_.emplace(zoneStationTerms(station, id, gc, lossModel));
}

// Overwrites the working arrays on every call, so one evaluator must not be used by two threads at
// once.
double ZoneNodeEvaluator::margin(double lat, double lon) {
    // The profile from the transmitting station, without the user's obstacles.
    profileHeights(grid_, id_, id_.station[tx_].lat, id_.station[tx_].lon, lat, lon, path_);
    // A node at exactly 1 km still counts as near, and one on the station itself leaves before the
    // model sees a path of zero length.
    if (!(path_.lengthKm > kZoneNearKm)) return kZoneNearMarginDb;

    const int n = path_.intervals;
    // n intervals have n + 1 points: 10 km in 4 intervals gives 0, 2.5, 5, 7.5 and 10. Multiplying
    // by k keeps rounding errors from adding up along the path.
    distances_.resize(static_cast<std::size_t>(n) + 1);
    const double step = path_.lengthKm / n;
    for (int k = 0; k <= n; ++k) distances_[k] = k * step;
    PathInput in;
    in.distances = distances_;
    in.heights = path_.height12;
    in.zones = path_.zone12;
    in.freqGHz = id_.station[tx_].freqGHz;
    in.txAntHeightM = id_.station[tx_].antHeightM;
    in.rxAntHeightM = id_.station[rx_].antHeightM;
    in.polarization = id_.polarization;
    in.stationTerms = &terms_->subModel1;
    if (!lossModel_.full()) return budget_ - all2001(in, gc_).totalDb;
    const FullStationTerms* full = terms_->full ? &*terms_->full : nullptr;
    return budget_ - modelLossDb(lossModel_, in, zoneNodeEnds(station_, id_, lat, lon), gc_, fullZones_, full);
}

double zoneNodeMargin(int station, const HeightGrid& grid, const InitialData& id, const GeoClimate& gc,
                      double lat, double lon, const LossModel& lossModel) {
    // Works out the station terms anew on each call; for many positions keep one evaluator
    // instead.
    return ZoneNodeEvaluator(station, grid, id, gc, lossModel).margin(lat, lon);
}

bool coverageZone(int station, const HeightGrid& grid, const InitialData& id, const GeoClimate& gc, ZoneGrid& zones,
              const ZoneOptions& options) {
    // Row i owns slots i * 65 to i * 65 + 64, so tasks write without a lock.
    std::vector<double> margins(static_cast<std::size_t>(kZoneNodes) * kZoneNodes, 0.0);
    const ZoneStationTerms terms = zoneStationTerms(station, id, gc, options.lossModel);
    // A row of nodes a task, with one evaluator.
    auto task = [&](std::size_t i) {
        ZoneNodeEvaluator node(station, grid, id, gc, options.lossModel, &terms);
        for (std::size_t j = 0; j < kZoneNodes; ++j)
            margins[i * kZoneNodes + j] = node.margin(zones.zoneLat[i], zones.zoneLon[j]);
    };
    ParallelOptions po;
    po.threads = options.threads;
    // Rows are turned into nodes for the caller: 3 finished rows are reported as 195 of 4225. The
    // caller's answer is passed back, so false stops the run.
    if (options.progress)
        po.progress = [&](std::size_t done, std::size_t) { return options.progress(done * kZoneNodes, margins.size()); };
    if (!runIndexed(kZoneNodes, task, po)) return false;
    zones.margins(station) = std::move(margins);
    return true;
}

// A node covered by both stations appears twice, once for each. With neither zone asked for, the
// feature list is empty.
std::string zonesGeoJson(const ZoneGrid& zones, bool zone1, bool zone2) {
    JsonWriter w;
    w.beginObject().field("type", "FeatureCollection").key("features").beginArray();
    for (int station = 1; station <= 2; ++station) {
        if ((station == 1 && !zone1) || (station == 2 && !zone2)) continue;
        for (int i = 0; i < kZoneNodes; ++i) {
            for (int j = 0; j < kZoneNodes; ++j) {
                const double m = zones.margin(station, i, j);
                if (!zoneCovered(m)) continue;
                w.beginObject().field("type", "Feature");
                w.key("geometry").beginObject().field("type", "Point").key("coordinates").beginArray();
                // GeoJSON puts longitude before latitude.
                w.value(zones.zoneLon[j]).value(zones.zoneLat[i]).endArray().endObject();
                w.key("properties").beginObject().field("station", station).field("marginDb", m).endObject();
                w.endObject();
            }
        }
    }
    w.endArray().endObject();
    return w.str();
}

}  // namespace lks
