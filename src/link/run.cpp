#include "link/run.hpp"

namespace lks {

RunResult calculationRun(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid,
                         ZoneGrid& zones, const RunOptions& o) {
    RunResult run;
    // 1. Geoclimatic values at the middle of the link.
    run.geoClimate = geoClim(id, geoDataPath);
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
    run.profile = newProfile(grid, id, id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon, po);

    // 6. Both directions. 7. Margin along the path.
    run.analysis = Trace12_21(run.profile, id, run.geoClimate);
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
    run.margin = calcMargin(run.profile, id, run.geoClimate, run.analysis.results, mo);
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
        if (!commZone(station, grid, id, run.geoClimate, zones, zo)) {
            run.stopped = true;
            return run;
        }
        run.zoneComputed[station - 1] = true;
        if (o.drawZone) o.drawZone(station);
    }
    return run;
}

}  // namespace lks
