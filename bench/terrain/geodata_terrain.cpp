// Importing one GLO-90-like DEM tile (1200 x 1200 GeoTIFF, 3" pixels over one
// degree) into one SRTM3 .hgt.zip: the warp, the ZIP and the atomic write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "files/atomic_write.hpp"
#include "terrain/geodata.hpp"
#include "terrain/geodata_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// The directory is made on the first call; later calls return the same path, so the source and the
// output share one random-named folder.
fs::path scratch() {
    static const fs::path dir = [] {
        std::random_device rd;
        fs::path d = fs::temp_directory_path() / ("lks-bench-dem-" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void BM_GeoTiffDemToHgtZip(benchmark::State& state) {
    const fs::path tif = scratch() / "Copernicus_DSM_30_N55_00_E037_00_DEM.tif";
    // The north-west corner is 37° E, 56° N and 1200 pixels of 1/1200° make exactly one degree, so
    // the import should yield a single tile.
    const double gt[6] = {37, 1.0 / 1200, 0, 56, 0, -1.0 / 1200};
    lks::testgeo::writeGeoTiff(tif, 1200, 1200, gt, 4326, GDT_Float32, [](int c, int r) {
        // Waves of up to 40 m around 150 m on a slope rising southwards by 0.05 m a row: column 0
        // has no wave and goes from 150 m to 209.95 m at row 1199.
        return 150 + 40 * std::sin(c * 0.01) * std::cos(r * 0.013) + 0.05 * r;
    });
    const fs::path out = scratch() / "GeoData";
    const lks::WriteFileFn write = [](const fs::path& p, std::string_view b) { lks::writeFileAtomic(p, b); };
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        const auto w = lks::importTerrain({tif}, out, write);
        if (w.size() != 1) state.SkipWithError("one tile expected");
    }
    fs::remove_all(scratch());
}
BENCHMARK(BM_GeoTiffDemToHgtZip)->Unit(benchmark::kMillisecond);

}  // namespace
