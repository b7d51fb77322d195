// Reading a radio catalogue: one configuration with many modes (each row
// checked against the modes read before it), and the shipped catalogue.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "files/radio_catalogue.hpp"

namespace {

// `modes` modes of one radio at one width, capacity and threshold rising.
std::string oneConfiguration(long modes) {
    std::string text = "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n";
    for (long k = 0; k < modes; ++k)
        text += "Generic 18 GHz,17.7,19.7,28,M" + std::to_string(k) + "," + std::to_string(10 + k) + ",20," +
                std::to_string(-150 + 100.0 * static_cast<double>(k) / static_cast<double>(modes)) + "\n";
    return text;
}

void BM_ModesOfOneConfiguration(benchmark::State& state) {
    const std::string text = oneConfiguration(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(lks::parseRadioCatalogue(text, "bench"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ModesOfOneConfiguration)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ShippedCatalogue(benchmark::State& state) {
    const std::filesystem::path path = std::filesystem::path(LKS_SOURCE_DIR) / "data" / lks::kDefaultRadioCatalogueName;
    for (auto _ : state) benchmark::DoNotOptimize(lks::readRadioCatalogue(path));
}
BENCHMARK(BM_ShippedCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace
