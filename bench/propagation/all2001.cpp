// all2001 on trans-horizon profiles of 100, 500 and 1000 points: the library
// (bisection stopped once the bracket can no longer change, exceedance with
// its A-independent parts worked out once) against the literal Attachment I
// search over the literal exceedance.
#include <benchmark/benchmark.h>

#include "propagation/literal_fade.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_detail.hpp"
#include "propagation/sample_paths.hpp"

namespace {

using namespace lks;

const GeoClimate& climate() {
    static const GeoClimate gc = geoClimateFrom(99.99, 53.7, -4.8, sample::wetMaps());
    return gc;
}

void BM_All2001(benchmark::State& state) {
    const sample::Profile prof = sample::profile(static_cast<int>(state.range(0)), 50, 150, 180, 0.45, 0.7);
    const PathInput in = prof.input(11, 30, 20, "V");
    for (auto _ : state) benchmark::DoNotOptimize(all2001(in, climate()));
}

void BM_All2001Literal(benchmark::State& state) {
    const sample::Profile prof = sample::profile(static_cast<int>(state.range(0)), 50, 150, 180, 0.45, 0.7);
    const PathInput in = prof.input(11, 30, 20, "V");
    for (auto _ : state) benchmark::DoNotOptimize(all2001With(in, climate(), nullptr, literal::fadeDepthModel));
}

void BM_GeoClimReadMaps(benchmark::State& state) {
    const std::string path = std::string(LKS_DEFAULT_SHARED) + "/GeoData/";
    for (auto _ : state) benchmark::DoNotOptimize(geoClimateAt(99.99, 55.75, 37.6, path));
}

}  // namespace

BENCHMARK(BM_All2001)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_All2001Literal)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeoClimReadMaps)->Unit(benchmark::kMillisecond);
