// The whole `lks-calc link` run with both zones as one process: start,
// ITU maps, tiles, profile, analysis, margin and 8,450 zone nodes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "link_bench_data.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// lks-calc beside the benchmarks in the build tree, or $LKS_CALC.
fs::path calcExe() {
    if (const char* e = std::getenv("LKS_CALC"); e && *e) return e;
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "lks-calc";
}

int runLink(const fs::path& dat, const fs::path& geoData) {
    const std::string exe = calcExe().string();
    std::vector<std::string> args = {exe, "link", dat.string(), "--geodata", geoData.string(), "--zones", "12"};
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
BENCHMARK(BM_LinkProcessPreset)->ArgName("preset")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LinkProcessRealTerrain27km(benchmark::State& state) {
    const auto& f = lks::benchdata::benchFiles();
    timeLink(state, f.realTerrain, f.geoData);
}
BENCHMARK(BM_LinkProcessRealTerrain27km)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
