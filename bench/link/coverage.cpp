// Coverage raster over real terrain: time per pixel for radii of 10, 30 and
// 60 km (60 km at 6" so that it has about as many pixels as 30 km at 3"; the
// cost of a pixel depends on its distance, not on the pixel size).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "coverage_batch_data.hpp"
#include "link/coverage.hpp"
#include "link/midpoint.hpp"
#include "terrain/hgt_map.hpp"

namespace {

struct Setup {
    lks::InitialData id;
    lks::GeoClimate gc;
    lks::HeightGrid grid;  // the square of the largest radius
};

const Setup& setup() {
    static const Setup s = [] {
        Setup x;
        x.id = lks::benchdata::coverageLink();
        const std::string path = lks::benchdata::coverageGeoData().string() + "/";
        x.gc = lks::linkGeoClimate(x.id, path);
        x.grid = lks::loadHeightGrid(lks::coverageLayout(x.id, {1, 60, 6}).area(), path);
        return x;
    }();
    return s;
}

// Args: radius km, pixel size arc-seconds, threads.
void BM_Coverage(benchmark::State& state) {
    if (!lks::testdata::haveGeoData() || !lks::testdata::haveSrtm()) {
        state.SkipWithError("GeoData not found (set LKS_GEODATA)");
        return;
    }
    const Setup& s = setup();
    const lks::CoverageRequest rq{1, static_cast<double>(state.range(0)), static_cast<double>(state.range(1))};
    lks::CoverageOptions o;
    o.threads = static_cast<unsigned>(state.range(2));
    std::size_t pixels = 0;
    double cpuSeconds = 0;  // the process's CPU time over all threads
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        lks::CoverageRaster r = lks::coverageLayout(s.id, rq);
        lks::computeCoverage(s.grid, s.id, s.gc, r, o);
        pixels = r.pixelsInCircle;
        benchmark::DoNotOptimize(r.marginDb.data());
        cpuSeconds += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    }
    state.counters["pixels"] = static_cast<double>(pixels);
    // Wall time per pixel with all threads (shown with the unit "s": read µs),
    // and CPU time per pixel summed over the threads.
    state.counters["cpu_us_per_pixel"] =
        cpuSeconds * 1e6 / static_cast<double>(pixels) / static_cast<double>(state.iterations());
    state.counters["us_per_pixel"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_Coverage)
    ->ArgNames({"radius_km", "arcsec", "threads"})
    ->Args({10, 3, 1})
    ->Args({10, 3, 2})
    ->Args({30, 3, 1})
    ->Args({30, 3, 2})
    ->Args({60, 6, 2})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    // With --benchmark_repetitions=N: the least of the runs, the figure of a
    // machine with nothing else running (a shared one varies by a third).
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
