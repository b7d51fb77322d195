// Loading real SRTM3 tiles: should be bound by inflate, not by per-sample work.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>

#include "link/profile.hpp"
#include "terrain/hgt_map.hpp"
#include "terrain/tile_fixture.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

lks::VisibleArea areaOf(double s, double n, double w, double e) {
    lks::VisibleArea a;
    a.visibleSouth = s;
    a.visibleNorth = n;
    a.visibleWest = w;
    a.visibleEast = e;
    return a;
}

std::vector<std::uint8_t> readMember(const fs::path& archive, const std::string& member) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!za) return {};
    std::vector<std::uint8_t> b(2884802);
    zip_file_t* zf = zip_fopen(za, member.c_str(), 0);
    const bool ok = zf && zip_fread(zf, b.data(), b.size()) == static_cast<zip_int64_t>(b.size());
    if (zf) zip_fclose(zf);
    zip_discard(za);
    return ok ? b : std::vector<std::uint8_t>{};
}

// The side-by-side pair N53E027 + N53E028 as stored.
void BM_HgtMapRealPair(benchmark::State& state) {
    const fs::path srtm = lks::testdata::geoDataDir() / "SRTM3";
    if (!fs::exists(srtm / "N53E027.hgt.zip") || !fs::exists(srtm / "N53E028.hgt.zip")) {
        state.SkipWithError("SRTM3 tiles N53E027/N53E028 not found (set LKS_GEODATA)");
        return;
    }
    for (auto _ : state) {
        lks::HeightGrid g = lks::loadHeightGrid(areaOf(53.1, 53.9, 27.3, 28.7), lks::testdata::geoDataPath());
        benchmark::DoNotOptimize(g.terrainHeight.data());
    }
}
BENCHMARK(BM_HgtMapRealPair)->Unit(benchmark::kMillisecond);

// Inflating the same two members and nothing else: the floor of the load.
void BM_InflateOnlyRealPair(benchmark::State& state) {
    const fs::path srtm = lks::testdata::geoDataDir() / "SRTM3";
    for (auto _ : state) {
        for (const char* t : {"N53E027", "N53E028"}) {
            const auto b = readMember(srtm / (std::string(t) + ".hgt.zip"), std::string(t) + ".hgt");
            if (b.empty()) {
                state.SkipWithError("SRTM3 tiles N53E027/N53E028 not found (set LKS_GEODATA)");
                return;
            }
            benchmark::DoNotOptimize(b.data());
        }
    }
}
BENCHMARK(BM_InflateOnlyRealPair)->Unit(benchmark::kMillisecond);

// 2 x 2 tiles of real SRTM3 samples: no real 2 x 2 block is at hand, so four
// real tiles are re-zipped under the names of a 2 x 2 block in a temp folder.
void BM_HgtMapReal2x2(benchmark::State& state) {
    const fs::path srtm = lks::testdata::geoDataDir() / "SRTM3";
    const std::pair<const char*, const char*> tiles[] = {
        {"N53E027", "N53E027"}, {"N53E028", "N53E028"}, {"N51E000", "N54E027"}, {"N51W001", "N54E028"}};
    lks::testtiles::GeoDataDir dir;
    for (auto [from, to] : tiles) {
        const auto bytes = readMember(srtm / (std::string(from) + ".hgt.zip"), std::string(from) + ".hgt");
        if (bytes.empty()) {
            state.SkipWithError("SRTM3 tiles not found (set LKS_GEODATA)");
            return;
        }
        dir.addTerrain(to, bytes);
    }
    for (auto _ : state) {
        lks::HeightGrid g = lks::loadHeightGrid(areaOf(53.1, 54.9, 27.3, 28.7), dir.path());
        benchmark::DoNotOptimize(g.terrainHeight.data());
        state.counters["northEastMetres"] = g.height(2000, 2000);
    }
}
BENCHMARK(BM_HgtMapReal2x2)->Unit(benchmark::kMillisecond);

// One path profile of the zone computation: 30 km over a loaded 2 x 2 grid.
void BM_NewProfile30km(benchmark::State& state) {
    lks::testtiles::GeoDataDir dir;
    const lks::HeightGrid g = lks::loadHeightGrid(areaOf(53.1, 54.9, 27.3, 28.7), dir.path());
    const lks::InitialData id;
    for (auto _ : state) {
        lks::PathProfile p = lks::samplePathProfile(g, id, 53.3, 27.5, 53.5, 27.9, {false, false});
        benchmark::DoNotOptimize(p.height12.data());
    }
}
BENCHMARK(BM_NewProfile30km)->Unit(benchmark::kMicrosecond);

}  // namespace
