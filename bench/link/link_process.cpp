// The whole `lks-calc link` run with both zones as one process: start,
// ITU maps, tiles, profile, analysis, margin and 8,450 zone nodes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "calc_process.hpp"
#include "link_bench_data.hpp"

namespace {

namespace fs = std::filesystem;

// The exit code comes back through runCalc, which gives -1 when the child could not start or did
// not exit normally, so any non-zero value means the run failed.
int runLink(const fs::path& dat, const fs::path& geoData) {
    return lks::benchdata::runCalc({"link", dat.string(), "--geodata", geoData.string(), "--zones", "12"});
}

// Each iteration starts a new child process, so start-up and file reading are timed every time.
// The first failing run marks the benchmark as an error and leaves the loop.
void timeLink(benchmark::State& state, const fs::path& dat, const fs::path& geoData) {
    if (!lks::testdata::haveGeoData()) {
        state.SkipWithError("GeoData not found (set LKS_GEODATA)");
        return;
    }
    for (auto _ : state) {
        if (runLink(dat, geoData) != 0) {
            state.SkipWithError("lks-calc link failed");
            break;
        }
    }
}

void BM_LinkProcessPreset(benchmark::State& state) {
    const auto& f = lks::benchdata::benchFiles();
    timeLink(state, f.presets[static_cast<std::size_t>(state.range(0))], lks::testdata::geoDataDir());
}
// DenseRange includes both ends, so presets 0 to 3 run and index f.presets unchecked. Real time is
// needed because the work is done in the child, outside this process's own CPU time.
BENCHMARK(BM_LinkProcessPreset)->ArgName("preset")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LinkProcessRealTerrain27km(benchmark::State& state) {
    const auto& f = lks::benchdata::benchFiles();
    timeLink(state, f.realTerrain, f.geoData);
}
BENCHMARK(BM_LinkProcessRealTerrain27km)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
