// Batches over real terrain, on 2 workers: ITU maps, tile loads through the
// shared cache and the links. 1 000 links of about 30 km in one region, and
// 10 000 links of 2 to 40 km over the seven tiles N40E018 … N40E024 with the
// default cache and with none (--cache-mb 0); with radio 1 every link has a
// five-mode adaptive-modulation radio.
#include <benchmark/benchmark.h>

#include "coverage_batch_data.hpp"
#include "link/batch.hpp"
#include "terrain/view_area.hpp"

namespace {

// Five modes around the preset's sensitivity (-85 dBm) and power (30 dBm).
lks::RadioConfiguration benchRadio() {
    lks::RadioConfiguration c;
    c.radio = "Bench";
    c.minGHz = 5;
    c.maxGHz = 7;
    c.channelMHz = 28;
    c.modes = {{"QPSK", 43, 30, -88}, {"16QAM", 87, 29, -82}, {"64QAM", 130, 28, -76}, {"256QAM", 173, 27, -70},
               {"1024QAM", 217, 24, -63}};
    return c;
}

std::vector<lks::BatchLink> links(int count, bool radio) {
    std::vector<lks::BatchLink> v;
    int k = 0;
    for (const lks::benchdata::LinkEnds& e : lks::benchdata::randomLinkEnds(count)) {
        lks::BatchLink l;
        l.id = lks::benchdata::coverageLink();
        l.name = "link" + std::to_string(k++);
        l.id.station[1].lat = e.lat1;
        l.id.station[1].lon = e.lon1;
        l.id.station[2].lat = e.lat2;
        l.id.station[2].lon = e.lon2;
        l.area = lks::visibleArea(10, (e.lat1 + e.lat2) / 2, (e.lon1 + e.lon2) / 2);
        if (radio) l.radio = benchRadio();
        v.push_back(std::move(l));
    }
    return v;
}

void BM_Batch(benchmark::State& state) {
    if (!lks::testdata::haveGeoData() || !lks::testdata::haveSrtm()) {
        state.SkipWithError("GeoData not found (set LKS_GEODATA)");
        return;
    }
    const std::string path = lks::benchdata::coverageGeoData().string() + "/";
    const auto input = links(static_cast<int>(state.range(0)), state.range(3) != 0);
    std::size_t loads = 0, failed = 0, modeEvaluations = 0;
    for (auto _ : state) {
        const lks::GeoMaps maps = lks::loadGeoMaps(path);
        lks::GridCache cache(path, static_cast<std::size_t>(state.range(2)) << 20);
        lks::BatchOptions o;
        o.threads = static_cast<unsigned>(state.range(1));
        const auto out = lks::runBatch(input, maps, cache, o);
        loads = cache.loads();
        failed = modeEvaluations = 0;
        for (const auto& r : out) {
            failed += !r.ok;
            if (r.radio)
                for (const auto& d : r.radio->direction) modeEvaluations += static_cast<std::size_t>(d.evaluations);
        }
    }
    state.counters["links"] = static_cast<double>(input.size());
    state.counters["tile_loads"] = static_cast<double>(loads);
    state.counters["failed"] = static_cast<double>(failed);
    // The loss-model evaluations of the modes' searches beyond the link's own, per link.
    state.counters["mode_evals_per_link"] = static_cast<double>(modeEvaluations) / static_cast<double>(input.size());
    state.counters["us_per_link"] = benchmark::Counter(static_cast<double>(input.size()) * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_Batch)
    ->ArgNames({"links", "threads", "cache_mb", "radio"})
    ->Args({1000, 2, lks::kGridCacheDefaultMb, 0})
    ->Args({1000, 2, lks::kGridCacheDefaultMb, 1})
    ->Args({10000, 2, lks::kGridCacheDefaultMb, 0})
    ->Args({10000, 2, lks::kGridCacheDefaultMb, 1})
    ->Args({10000, 2, 0, 0})
    ->Args({10000, 1, lks::kGridCacheDefaultMb, 0})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
