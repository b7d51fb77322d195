// `lks-calc link` on the 27 km real-terrain link (no zones) as one process,
// without a radio and with a five-mode adaptive-modulation radio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link_bench_data.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path calcExe() {
    if (const char* e = std::getenv("LKS_CALC"); e && *e) return e;
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "lks-calc";
}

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
    const std::string exe = calcExe().string();
    std::vector<std::string> args = {exe, "link", f.realTerrain.string(), "--geodata", f.geoData.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
