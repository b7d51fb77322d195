// coverage: the margin raster of one station as a GeoTIFF, optionally a KMZ.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "cli/cli_common.hpp"
#include "cli/commands.hpp"
#include "cli/progress_bar.hpp"
#include "common/error.hpp"
#include "common/json.hpp"
#include "common/numbers.hpp"
#include "files/atomic_write.hpp"
#include "files/coverage_files.hpp"
#include "files/initial_data_file.hpp"
#include "link/run.hpp"
#include "link/coverage.hpp"
#include "link/link_checks.hpp"
#include "terrain/hgt_map.hpp"

namespace lks::cli {

namespace {

// The defaults of 30 km and 3 arc-seconds are repeated as fallbacks in cmdCoverage; change them
// together.
const char* const kCoverageHelp =
    "Usage: lks-calc coverage FILE.dat --station 1|2 --geodata DIR -o OUT.tif\n"
    "                         [--radius-km R] [--resolution-arcsec S] [--kmz OUT.kmz]\n"
    "                         [--jobs N] [--progress] [--model 1|full]\n\n"
    "Computes the margin in dB of the coverage of one station of FILE.dat at every\n"
    "pixel centre of a WGS 84 grid (EPSG:4326, north-up, S arc-seconds a pixel,\n"
    "default 3) over the square holding the circle of radius R km (default 30)\n"
    "around the station, as a coverage-zone node is computed: the station transmits\n"
    "with its frequency, power, gain and antenna height, the receiver has the other\n"
    "station's gain, sensitivity and antenna height, the geoclimatic values are the\n"
    "link's, 10 dB within 1 km. Pixels outside the circle are nodata (-9999).\n"
    "Writes a Float32 DEFLATE GeoTIFF with the parameters in its metadata and prints\n"
    "a JSON summary. Tiles whose archives are missing (terrain taken as sea level,\n"
    "land cover as water) are named in the GeoTIFF metadata (LKS_MISSING_TILES,\n"
    "LKS_MISSING_LANDCOVER_TILES), in the KMZ description and in the summary's\n"
    "\"warnings\" (the texts 'lks-calc link' warns with), besides a line on stderr.\n\n"
    "  --station 1|2           the transmitting station\n"
    "  --geodata DIR           the GeoData folder (ITU/, SRTM3/, LCV/)\n"
    "  -o, --output OUT.tif    the GeoTIFF\n"
    "  --radius-km R           radius of the circle, 0 < R <= 300 (default 30)\n"
    "  --resolution-arcsec S   pixel size, 0.1 to 3600 arc-seconds (default 3)\n"
    "  --kmz OUT.kmz           also a KMZ for Google Earth: ground overlay (margin > 0\n"
    "                          in a colour ramp, transparent elsewhere) and a legend\n"
    "  --jobs N                worker threads (default: every core)\n"
    "  --progress              progress bars on stderr\n"
    "  --model 1|full          the loss model (below); with full every pixel is the\n"
    "                          full model's margin of that point, the summary starts\n"
    "                          with \"model\": \"full\" and the metadata hold\n"
    "                          LKS_MODEL=full\n";

// The fallback covers only an absent option. One that is present but not a number throws from
// number() and is not replaced by the default.
double optionNumber(const Args& a, const std::string& name, double fallback) {
    return a.has(name) ? a.number(name) : fallback;
}

// The loader's limits, told in the terms of this command.
void checkCircleLoadable(const VisibleArea& a, double radiusKm) {
    // Default limits, which match the loadHeightGrid call below as long as that call passes none
    // of its own.
    const LoadLimits limits;
    // Counts the one-degree tiles touched, not the degrees spanned: from 54.7 to 56.2 the floors
    // are 54 and 56, giving 3 rows.
    const double rows = std::floor(a.visibleNorth) - std::floor(a.visibleSouth) + 1;
    const double cols = std::floor(a.visibleEast) - std::floor(a.visibleWest) + 1;
    // Neighbouring tiles share their edge samples, so the extra 1 is added once per axis and not
    // once per tile. The product is kept in double, where a huge circle cannot overflow it.
    const double samples = (rows * kGridStepsPerDegree + 1) * (cols * kGridStepsPerDegree + 1);
    if (rows * cols > limits.maxTiles || samples * 3 > static_cast<double>(limits.maxBytes))
        throw Error("Круг покрытия радиусом " + formatGeneral(radiusKm) + " км задевает " +
                    std::to_string(static_cast<long long>(rows * cols)) + " тайлов рельефа, а загружается не более " +
                    std::to_string(limits.maxTiles) + " (и не более " + std::to_string(limits.maxBytes >> 20) +
                    " МБ): уменьшите --radius-km.");
}

}  // namespace

// Returns 0 for an absent option, which the help describes as every core. A fraction or NaN
// differs from its floor and is refused, infinity fails the upper bound, and the range is tested
// before the cast because converting an out-of-range double to unsigned is undefined. The batch
// command uses this function too.
unsigned parseJobs(const Args& args) {
    if (!args.has("--jobs")) return 0;
    const double j = args.number("--jobs");
    if (j != std::floor(j) || j < 1 || j > 1024) throw UsageError("--jobs: an integer from 1 to 1024 expected");
    return static_cast<unsigned>(j);
}

// Runs in stages: options, file checks, station data, layout of the raster, terrain, margins,
// files, and last the JSON summary. The raster made by coverageLayout is the thread through them:
// it gives the terrain area, is filled by computeCoverage and is then written out.
int cmdCoverage(int argc, char** argv) {
    ArgSpec spec;
    spec.valued = {"--station", "--geodata", "--output", "--radius-km", "--resolution-arcsec", "--kmz", "--jobs",
                   kModelOption};
    spec.flags = {"--progress"};
    spec.aliases = {{"-o", "--output"}};
    const Args args = parseArgs(argc, argv, 2, spec);
    if (args.help) {
        std::cout << kCoverageHelp << "\n" << kModelHelp;
        return 0;
    }
    LossModel lossModel;
    // Only the choice is read here, so a bad --model is refused early; the maps follow after the
    // cheaper checks. Unlike lossModelOption in the batch command, nothing is loaded for sub-model
    // 1.
    lossModel.model = modelOption(args);
    if (args.positional.size() != 1) throw UsageError("coverage: expected one FILE.dat (see lks-calc coverage --help)");
    const std::string stationText = args.required("--station");
    // Compared as text, so "1.0" or "01" is refused although it is a number.
    if (stationText != "1" && stationText != "2") throw UsageError("--station must be 1 or 2");
    const std::string geoDataPath = geoDataOption(args);
    const std::filesystem::path output = args.required("--output");
    const auto kmz = args.get("--kmz");
    // No output over an input or over the other output; every output folder
    // writable: all before any work.
    std::vector<RunFile> files = {{args.positional[0], "FILE.dat", false}, {output, "-o", true}};
    if (kmz) files.push_back({*kmz, "--kmz", true});
    checkRunFiles(files);
    const unsigned jobs = parseJobs(args);

    CoverageRequest rq;
    rq.station = stationText == "1" ? 1 : 2;
    rq.radiusKm = optionNumber(args, "--radius-km", 30);
    rq.resolutionArcsec = optionNumber(args, "--resolution-arcsec", 3);

    // Every input checked before the work: the file, its ranges, the grid,
    // the ITU maps and the terrain (whose loader refuses areas over its limits).
    InitialData id;
    readInitialDataFile(args.positional[0], id);
    // Runs on the data just read and before coverageLayout, which builds the grid from the same
    // station values.
    checkStationInputs(id);
    CoverageRaster raster = coverageLayout(id, rq);
    // The terrain of the circle: refused across the 180th meridian as the
    // loader refuses it, and within the loader's limits.
    const VisibleArea area = coverageTerrainArea(raster);
    checkAreaNotAcross180(area);
    // Has to follow the meridian check: its column count subtracts the floors of west from east
    // and makes sense only for an unbroken area. Refusing here also lets the message name
    // --radius-km.
    checkCircleLoadable(area, raster.radiusKm);
    // The climate values and the full model's maps are read before the terrain, so a missing map
    // file is reported without waiting for the tiles.
    const GeoClimate gc = linkGeoClimate(id, geoDataPath);
    if (lossModel.full()) lossModel.fullMaps = loadFullModel(geoDataPath);

    StderrProgress bar(args.has("--progress"));
    LoadReport report;
    // The callback is passed even without --progress, since bar was told at construction whether
    // progress is wanted. The report collects the missing tiles for the warning after the bar has
    // ended.
    const HeightGrid grid = loadHeightGrid(
        area, geoDataPath,
        [&](std::size_t done, std::size_t total) { return bar.update("Загрузка рельефа", done, total); }, &report);
    bar.finish();
    warnMissingTiles(report);

    // Started after the terrain is loaded, so computeSeconds covers the margins and not the
    // loading. The steady clock is unaffected by changes of the system time.
    const auto t0 = std::chrono::steady_clock::now();
    CoverageOptions co;
    co.threads = jobs;
    co.lossModel = lossModel;
    if (args.has("--progress"))
        co.progress = [&](std::size_t done, std::size_t total) { return bar.update("Покрытие", done, total); };
    computeCoverage(grid, id, gc, raster, co);
    bar.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // Tiles taken as sea level or water: in the files and the summary, in the
    // words of the link's warnings.
    MetadataList meta = coverageMetadata(raster, id, grid);
    if (lossModel.full()) meta.emplace_back("LKS_MODEL", propagationModelName(lossModel.model));
    // These texts are collected once and given both to the files and to the summary, so the two
    // cannot differ.
    std::vector<std::string> warnings;
    for (const LinkWarning& w : missingTileWarnings(grid)) warnings.push_back(w.text);
    writeCoverageFiles(output, kmz ? std::optional<std::filesystem::path>(*kmz) : std::nullopt, raster, id, meta,
                       warnings);

    // The summary is printed only after the files are written, so its presence on stdout means
    // they exist. Progress and warnings go to stderr, which keeps stdout a single JSON object.
    JsonWriter w;
    w.beginObject();
    // Written only for the full model and ahead of the other fields, as the help promises; without
    // it the reader should assume sub-model 1.
    if (lossModel.full()) w.field("model", propagationModelName(lossModel.model));
    w.field("output", output.string());
    if (kmz) w.field("kmz", *kmz);
    w.field("station", rq.station).field("radiusKm", raster.radiusKm).field("resolutionArcsec", raster.resolutionArcsec);
    w.field("width", raster.width).field("height", raster.height);
    w.field("west", raster.west()).field("north", raster.north()).field("east", raster.east()).field("south", raster.south());
    w.field("pixelsInCircle", static_cast<std::int64_t>(raster.pixelsInCircle));
    w.field("computeSeconds", seconds);
    // The array is written even when empty, so a reader need not test for the key.
    w.key("warnings").beginArray();
    for (const std::string& text : warnings) w.value(std::string_view(text));
    w.endArray();
    w.endObject();
    std::cout << w.str() << "\n";
    return 0;
}

}  // namespace lks::cli
