// `lks-calc link` on the 27 km real-terrain link (no zones) as one process,
// without a radio and with a five-mode adaptive-modulation radio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc_process.hpp"
#include "link_bench_data.hpp"

namespace {

namespace fs = std::filesystem;

// Five modes around the link's entered sensitivity (-85 dBm) and power (30 dBm).
fs::path benchCatalogue() {
    const fs::path p = lks::benchdata::benchFiles().dir / "radios.csv";
    std::ofstream(p) << "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n"
                        "Bench,5,7,28,QPSK,43,30,-88\n"
                        "Bench,5,7,28,16QAM,87,29,-82\n"
                        "Bench,5,7,28,64QAM,130,28,-76\n"
                        "Bench,5,7,28,256QAM,173,27,-70\n"
                        "Bench,5,7,28,1024QAM,217,24,-63\n";
    return p;
}

int runLink(const std::vector<std::string>& extra) {
    const auto& f = lks::benchdata::benchFiles();
    std::vector<std::string> args = {"link", f.realTerrain.string(), "--geodata", f.geoData.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return lks::benchdata::runCalc(args);
}

// Arg 0: no radio; 1: the five-mode radio.
void BM_LinkProcessRadio(benchmark::State& state) {
    if (!lks::testdata::haveGeoData()) {
        state.SkipWithError("GeoData not found (set LKS_GEODATA)");
        return;
    }
    std::vector<std::string> extra;
    if (state.range(0) == 1) extra = {"--radio", "Bench", "--catalogue", benchCatalogue().string(), "--catalogue-only"};
    for (auto _ : state) {
        if (runLink(extra) != 0) {
            state.SkipWithError("lks-calc link failed");
            break;
        }
    }
}
BENCHMARK(BM_LinkProcessRadio)->ArgName("radio")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
