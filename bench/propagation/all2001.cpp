// all2001 on trans-horizon profiles of 100, 500 and 1000 points: the library
// (Newton's method after the bracketing, exceedance with its A-independent
// parts worked out once) against the literal Attachment I search over the
// literal exceedance; the fade-depth inversion alone, Newton against
// bisection; the exponentials of the rain classes, in a batch and one by one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "propagation/literal_fade.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_detail.hpp"
#include "propagation/sample_paths.hpp"
#include "propagation/vector_exp.hpp"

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

// The fade-depth inversion alone over the fade models of many paths: Newton's
// method (arg 0) or the stopped bisection (arg 1); counter: Qtot evaluations
// per search, the bracketing's included.
void BM_FadeDepth(benchmark::State& state) {
    std::vector<std::pair<FadeModel, double>> models;
    for (const GeoMapValues& maps : {sample::wetMaps(), sample::temperateMaps(), sample::dryMaps()})
        for (double avail : {99.0, 99.9, 99.99})
            for (double f : {0.4, 6.0, 15.0, 38.0})
                for (int n : {101, 301}) {
                    const GeoClimate gc = geoClimateFrom(avail, 53.7, -4.8, maps);
                    const sample::Profile prof = sample::profile(n, n / 10.0, 150, 120, 0.4);
                    P2001Detail x;
                    all2001(prof.input(f, 30, 20, "V"), gc, &x);
                    models.emplace_back(fadeModel(x.q0caPct, x.rain), gc.pctExceeded);
                }
    const bool bisection = state.range(0) == 1;
    long evaluations = 0, searches = 0;
    for (auto _ : state) {
        for (const auto& [fm, q] : models) {
            FadeSearch info;
            benchmark::DoNotOptimize(bisection ? fadeDepthBisection(fm, q, &info) : fadeDepth(fm, q, &info));
            evaluations += info.evaluations;
            ++searches;
        }
    }
    state.counters["evaluations"] = static_cast<double>(evaluations) / static_cast<double>(searches);
    state.counters["us_per_search"] = benchmark::Counter(static_cast<double>(searches) * 1e-6,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// e^x of the exponents of a typical rain-class sum (arg: how many classes),
// expBatch (AVX2 where present) against std::exp one by one (arg2 = 1);
// counter: ns per exponential.
void BM_RainClassExp(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool scalar = state.range(1) == 1;
    std::vector<double> e(n), y(n);
    for (int i = 0; i < n; ++i) e[i] = -0.37 * i - 0.1;
    long count = 0;
    for (auto _ : state) {
        if (scalar)
            for (int i = 0; i < n; ++i) y[i] = std::exp(e[i]);
        else
            expBatch(e.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
        count += n;
    }
    state.counters["ns_per_exp"] = benchmark::Counter(static_cast<double>(count) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GeoClimReadMaps(benchmark::State& state) {
    const std::string path = std::string(LKS_DEFAULT_SHARED) + "/GeoData/";
    for (auto _ : state) benchmark::DoNotOptimize(geoClimateAt(99.99, 55.75, 37.6, path));
}

}  // namespace

BENCHMARK(BM_All2001)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_All2001Literal)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FadeDepth)->ArgName("bisection")->Arg(0)->Arg(1);
BENCHMARK(BM_RainClassExp)->ArgNames({"classes", "scalar"})->ArgsProduct({{13, 48}, {0, 1}});
BENCHMARK(BM_GeoClimReadMaps)->Unit(benchmark::kMillisecond);
