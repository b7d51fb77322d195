// The stages of the 27 km real-terrain link run in process: tiles, ITU maps,
// profile with analysis and margin, and the two zones on 1 and 2 workers.
#include <benchmark/benchmark.h>

#include "files/initial_data_file.hpp"
#include "link/analysis.hpp"
#include "link/midpoint.hpp"
#include "link/margin.hpp"
#include "link/run.hpp"
#include "link_bench_data.hpp"
#include "terrain/hgt_map.hpp"
#include "terrain/view_area.hpp"
#include "link/zones.hpp"

namespace {

// What the stage benchmarks share, so that each stage can be timed without repeating the ones
// before it.
struct Link {
    lks::InitialData id;
    std::string geoDataPath;
    lks::VisibleArea area;
    lks::HeightGrid grid;
    lks::GeoClimate gc;
};

// Built on the first call and kept for the process, so the benchmarks call it before their timed
// loops and after ready(). The order matters: the file gives the stations and zoom, these give the
// area, and the area decides which heights are loaded.
const Link& realLink() {
    static const Link link = [] {
        Link l;
        const auto& f = lks::benchdata::benchFiles();
        lks::readInitialDataFile(f.realTerrain, l.id);
        l.geoDataPath = f.geoData.string() + "/";
        l.area = lks::visibleArea(l.id.mapZoom, (l.id.station[1].lat + l.id.station[2].lat) / 2,
                                  (l.id.station[1].lon + l.id.station[2].lon) / 2);
        l.grid = lks::loadHeightGrid(l.area, l.geoDataPath);
        l.gc = lks::linkGeoClimate(l.id, l.geoDataPath);
        return l;
    }();
    return link;
}

// On false the state is already marked as skipped with an error, so the caller only has to return.
bool ready(benchmark::State& state) {
    if (lks::testdata::haveGeoData() && lks::testdata::haveSrtm()) return true;
    state.SkipWithError("GeoData not found (set LKS_GEODATA)");
    return false;
}

void BM_LoadTiles(benchmark::State& state) {
    if (!ready(state)) return;
    const Link& l = realLink();
    for (auto _ : state) benchmark::DoNotOptimize(lks::loadHeightGrid(l.area, l.geoDataPath));
}
BENCHMARK(BM_LoadTiles)->Unit(benchmark::kMillisecond);

void BM_GeoClim(benchmark::State& state) {
    if (!ready(state)) return;
    const Link& l = realLink();
    for (auto _ : state) benchmark::DoNotOptimize(lks::linkGeoClimate(l.id, l.geoDataPath));
}
BENCHMARK(BM_GeoClim)->Unit(benchmark::kMillisecond);

// Profile, analysePath and marginAlongPath on `threads` workers.
void BM_LinkAndMargin(benchmark::State& state) {
    if (!ready(state)) return;
    const Link& l = realLink();
    lks::ProfileOptions po;
    po.computeAzimuths = po.applyObstacles = true;
    for (auto _ : state) {
        // The profile is sampled anew in each iteration, so its cost is part of the time. The
        // analysis then works on it, and its results go into the margin.
        lks::PathProfile p = lks::samplePathProfile(l.grid, l.id, l.id.station[1].lat, l.id.station[1].lon,
                                             l.id.station[2].lat, l.id.station[2].lon, po);
        const lks::PathAnalysis a = lks::analysePath(p, l.id, l.gc);
        lks::MarginOptions mo;
        // Only marginAlongPath receives the worker count; sampling and analysis are called the
        // same way for both arguments, which limits what a second worker can gain.
        mo.threads = static_cast<unsigned>(state.range(0));
        benchmark::DoNotOptimize(lks::marginAlongPath(p, l.id, l.gc, a.results, mo));
    }
}
BENCHMARK(BM_LinkAndMargin)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both zones, 8,450 nodes, on `threads` workers.
void BM_BothZones(benchmark::State& state) {
    if (!ready(state)) return;
    const Link& l = realLink();
    // Prepared once outside the timed loop; both zones are then computed with this same grid in
    // every iteration.
    lks::ZoneGrid zones;
    lks::prepareZoneGrid(zones, l.area);
    lks::ZoneOptions zo;
    zo.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        lks::coverageZone(1, l.grid, l.id, l.gc, zones, zo);
        lks::coverageZone(2, l.grid, l.id, l.gc, zones, zo);
    }
    // Nodes of one iteration, 2 × 65 × 65 = 8,450; the flag multiplies them by the iterations and
    // divides by the elapsed time. At 100 ms per iteration the counter shows 84,500.
    state.counters["nodes/s"] = benchmark::Counter(2.0 * lks::kZoneNodes * lks::kZoneNodes,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time shows the gain from a second worker, which the main thread's CPU time would not
// measure properly.
BENCHMARK(BM_BothZones)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
