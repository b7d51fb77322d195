#include "link/run.hpp"

#include <cmath>
#include <string>

#include "common/error.hpp"
#include "common/numbers.hpp"

namespace lks {

namespace {

constexpr double kObstacleHeightLimitM = 10000;

std::string rangeText(const FieldRange& r) {
    std::string s = "допустимо от " + formatGeneral(r.lo);
    if (r.loOpen) s += " (не включая)";
    s += " до " + formatGeneral(r.hi);
    if (r.hiOpen) s += " (не включая)";
    return s;
}

}  // namespace

namespace {

void checkInputs(const InitialData& id, bool coordinatesOnly) {
    std::string message;
    const auto add = [&message](const std::string& item) {
        if (!message.empty()) message += "; ";
        message += item;
    };
    for (const FieldRange& r : fieldRanges()) {
        const bool coordinate = r.id == FieldId::Lat1 || r.id == FieldId::Lat2 || r.id == FieldId::Lon1 ||
                                r.id == FieldId::Lon2;
        if (coordinatesOnly && !coordinate) continue;
        const double v = fieldValue(id, r.id);
        if (inRange(r, v)) continue;
        std::string name = r.caption;
        if (r.station != 0) name += " (ст. " + std::to_string(r.station) + ")";
        add(name + " = " + formatGeneral(v) + ": " + rangeText(r));
    }
    // A row takes effect when start < end; its height is added to the profile.
    const ObstacleTable& t = id.obstacles;
    for (int row = 0; row < ObstacleTable::kRows; ++row) {
        const std::string name = "Препятствие " + std::to_string(row + 1);
        const double values[] = {t.start[row], t.height[row], t.end[row], t.kind[row]};
        const char* const columns[] = {"начало, км", "высота, м", "конец, км", "№ типа"};
        bool finite = true;
        for (int k = 0; k < 4; ++k) {
            if (std::isfinite(values[k])) continue;
            add(name + ", " + columns[k] + " = " + formatGeneral(values[k]) + ": допустимо конечное число");
            finite = false;
        }
        if (finite && t.start[row] < t.end[row] && std::fabs(t.height[row]) > kObstacleHeightLimitM)
            add(name + ", высота, м = " + formatGeneral(t.height[row]) + ": допустимо от " +
                formatGeneral(-kObstacleHeightLimitM) + " до " + formatGeneral(kObstacleHeightLimitM));
    }
    if (!message.empty()) throw Error(message);
}

}  // namespace

void checkRunInputs(const InitialData& id) { checkInputs(id, false); }

void checkProfileInputs(const InitialData& id) { checkInputs(id, true); }

RunResult calculationRun(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid,
                         ZoneGrid& zones, const RunOptions& o) {
    checkRunInputs(id);
    RunResult run;
    // 1. Geoclimatic values at the middle of the link.
    run.geoClimate = linkGeoClimate(id, geoDataPath);
    // 2. Old results: a fresh RunResult. 3. Map or height map. 4. Path line.
    if (o.heightMap) {
        if (o.showHeightMap) o.showHeightMap();
    } else if (o.showMap) {
        o.showMap();
    }
    if (o.drawPathLine) o.drawPathLine();

    // 5. The link's profile with its azimuths and the user's obstacles.
    ProfileOptions po;
    po.computeAzimuths = true;
    po.applyObstacles = true;
    run.profile = samplePathProfile(grid, id, id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon, po);

    // 6. Both directions. 7. Margin along the path.
    run.analysis = analysePath(run.profile, id, run.geoClimate);
    if (o.analysed) o.analysed(run.analysis);
    const auto stopRequested = [&] { return o.cancel && o.cancel->load(); };
    MarginOptions mo;
    mo.threads = o.threads;
    if (o.progress || o.cancel) {
        mo.progress = [&](std::size_t done, std::size_t total) {
            if (stopRequested()) return false;
            return !o.progress || o.progress(RunStage::margin, done, total);
        };
    }
    run.margin = marginAlongPath(run.profile, id, run.geoClimate, run.analysis.results, mo);
    if (run.margin.x.empty()) {
        run.stopped = true;
        return run;
    }
    if (o.margined) o.margined(run.margin);

    // 8. Without a zone the run ends here.
    if (!o.zone1 && !o.zone2) return run;

    // 9. Zone grid over the view as it is now; station 1 first.
    prepareZoneGrid(zones, o.visibleArea ? o.visibleArea() : grid.area);
    run.zonesPrepared = true;
    for (int station = 1; station <= 2; ++station) {
        if (!(station == 1 ? o.zone1 : o.zone2)) continue;
        ZoneOptions zo;
        zo.threads = o.threads;
        zo.cancel = o.cancel;
        if (o.progress) {
            const RunStage stage = station == 1 ? RunStage::zone1 : RunStage::zone2;
            zo.progress = [&o, stage](std::size_t done, std::size_t total) { return o.progress(stage, done, total); };
        }
        if (!coverageZone(station, grid, id, run.geoClimate, zones, zo)) {
            run.stopped = true;
            return run;
        }
        run.zoneComputed[station - 1] = true;
        if (o.drawZone) o.drawZone(station);
    }
    return run;
}

}  // namespace lks
