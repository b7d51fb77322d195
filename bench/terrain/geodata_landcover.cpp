// A 3° x 3° land-cover region at 12000 x 12000 pixels (WorldCover codes,
// tiled GeoTIFF) into nine .lcv.zip tiles at 3": the per-pixel rate and the
// peak memory of the process (the source is written by a child process so that
// only the import counts).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <random>

#include "files/atomic_write.hpp"
#include "terrain/geodata.hpp"

namespace {

namespace fs = std::filesystem;

// Three degrees over 12000 pixels is 0.00025° or 0.9" a pixel, 4000 pixels to a degree, so a 3"
// output cell spans about 3.3 source pixels each way.
constexpr int kSide = 12000;

// Blocks of classes some hundred metres across, with single odd pixels.
void writeRegion(const fs::path& path) {
    GDALAllRegister();
    GDALSetCacheMax64(std::int64_t{64} << 20);
    char** opts = nullptr;
    opts = CSLSetNameValue(opts, "TILED", "YES");
    opts = CSLSetNameValue(opts, "COMPRESS", "DEFLATE");
    opts = CSLSetNameValue(opts, "BIGTIFF", "YES");
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kSide, kSide, 1, GDT_Byte, opts);
    CSLDestroy(opts);
    // The origin is the north-west corner and the row step is negative because rows run south: the
    // raster covers 37..40° E and 55..58° N, whole degrees, hence the nine tiles checked after the
    // import.
    double gt[6] = {37, 3.0 / kSide, 0, 58, 0, -3.0 / kSide};
    GDALSetGeoTransform(ds, gt);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 4326);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(ds, wkt);
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(b, 0);
    const unsigned char codes[] = {10, 20, 30, 40, 50, 60, 80, 90};
    std::vector<unsigned char> row(kSide);
    for (int r = 0; r < kSide; ++r) {
        // Blocks are 37 x 29 pixels. At c = 37, r = 29 the index is 7 + 3 = 10, mod 8 = 2, code
        // 30. Where c * r is a multiple of 101 (also all of row 0 and column 0) the index moves on
        // by one, giving the odd pixels. The product stays below 144 million, within int.
        for (int c = 0; c < kSide; ++c) row[c] = codes[((c / 37) * 7 + (r / 29) * 3 + ((c * r) % 101 == 0)) % 8];
        if (GDALRasterIO(b, GF_Write, 0, r, kSide, 1, row.data(), kSide, 1, GDT_Byte, 0, 0) != CE_None) _exit(1);
    }
    // Closing flushes the cached blocks and the TIFF directory; it has to come before the child's
    // _exit, which runs no cleanup.
    GDALClose(ds);
}

void BM_LandCoverRegionToLcvZip(benchmark::State& state) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("lks-bench-lcv-" + std::to_string(rd()));
    fs::create_directories(dir);
    const fs::path tif = dir / "ESA_WorldCover_10m_synthetic.tif";
    const pid_t pid = fork();
    if (pid == 0) {
        writeRegion(tif);
        // _exit keeps the child from returning into the benchmark run and from flushing stdio
        // buffers copied from the parent.
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        state.SkipWithError("could not write the synthetic region");
        return;
    }
    const lks::WriteFileFn write = [](const fs::path& p, std::string_view b) { lks::writeFileAtomic(p, b); };
    const lks::LandCoverScheme& scheme = *lks::findLandCoverScheme("worldcover");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir / "GeoData");
        state.ResumeTiming();
        const auto w = lks::importLandCover({tif}, scheme, 1200, dir / "GeoData", write);
        if (w.size() != 9) state.SkipWithError("nine tiles expected");
    }
    // Items are source pixels, 144 million an iteration, so the reported rate is pixels per
    // second.
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    // Linux gives ru_maxrss in KiB. It is the peak over the whole life of the process, so
    // benchmarks run earlier in it count too.
    state.counters["peakRssMiB"] = ru.ru_maxrss / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_LandCoverRegionToLcvZip)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
