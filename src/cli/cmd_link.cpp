// link: the whole calculation of a link, as the window's "Рассчитать" runs it.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "cli/cli_common.hpp"
#include "cli/progress_bar.hpp"
#include "cli/commands.hpp"
#include "cli/json_out.hpp"
#include "cli/radio_options.hpp"
#include "common/error.hpp"
#include "common/json.hpp"
#include "common/numbers.hpp"
#include "files/atomic_write.hpp"
#include "files/initial_data_file.hpp"
#include "files/qt/report_writer.hpp"
#include "files/report.hpp"
#include "link/availability.hpp"
#include "link/qt/availability_chart.hpp"
#include "link/qt/link_charts.hpp"
#include "link/profile.hpp"
#include "link/result_fields.hpp"
#include "link/run.hpp"
#include "terrain/hgt_map.hpp"
#include "link/qt/zone_marks.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "terrain/view_area.hpp"

#include <QtCharts/QChart>
#include <memory>
#include <optional>

namespace lks::cli {

namespace {

// Calculates a radio link from a .dat file and reports it as JSON, with optional GeoJSON and HTML
// report files. Options, input data, radio, path length and output paths are checked first, then
// the loss model and the terrain grid are loaded, and calculationRun fills both the run result and
// the zone grid. The JSON text and the bytes of the output files are built in memory from these
// two. The files are then written in one call, and the JSON reaches stdout last, so a thrown error
// leaves stdout empty. Errors leave by exception.
const char* const kLinkHelp =
    "Usage: lks-calc link FILE.dat --geodata DIR [--area S,N,W,E] [--zones 1|2|12]\n"
    "                     [--report BASE] [--zones-geojson FILE] [--progress] [--allow-long]\n"
    "                     [--radio NAME [--channel-mhz C] | --no-radio]\n"
    "                     [--catalogue FILE [--catalogue-only]] [--model 1|full]\n\n"
    "Runs the whole calculation of the link in FILE.dat, as the window's \"Рассчитать\":\n"
    "loads the terrain and land-cover tiles of the area (default: the 512 x 512 map view\n"
    "at the file's mapZoom centred between the stations), takes the geoclimatic values\n"
    "from DIR/ITU, builds the profile, analyses both directions, computes the margin\n"
    "along the path and the asked-for coverage zones, and prints JSON: area, geoClimate,\n"
    "profile, linkResults, the availability each direction achieves (margin 0 dB;\n"
    "achievedAvailabilityPct, achievedAvailabilityLimited where it is the bound 0.001\n"
    "or 99.999 %, outageMinutesPerYear of a 365.25-day year), marginByAvailability at\n"
    "50 ... 99.999 %, margin and zones.\n\n"
    "  --geodata DIR         the GeoData folder (ITU/, SRTM3/, LCV/)\n"
    "  --area S,N,W,E        visible area in degrees instead of the map view\n"
    "  --zones 1|2|12        coverage zone of station 1, of station 2, or both\n"
    "  --report BASE         write BASE.htm with BASE-0.jpg (height map with zones),\n"
    "                        BASE-1.jpg (profile chart), BASE-2.jpg (margin chart)\n"
    "                        and BASE-3.jpg (margin against availability)\n"
    "  --zones-geojson FILE  covered zone nodes as a GeoJSON FeatureCollection\n"
    "  --progress            progress bars on stderr (tiles, margin, zones)\n"
    "  --allow-long          compute paths longer than 1000 km (P.2001 is meant for\n"
    "                        paths up to about 1000 km; the margin takes minutes)\n"
    "  --radio NAME          both stations use this radio of the catalogue (see\n"
    "                        'lks-calc radios'), with adaptive modulation: adds\n"
    "                        \"modes\" (below). Each mode transmits the lower of its\n"
    "                        power and the station's entered power and is received\n"
    "                        with its own threshold; gains as entered\n"
    "  --channel-mhz C       the radio's channel width, MHz, when it has several\n"
    "                        (default: its only one whose band holds both frequencies)\n"
    "  --no-radio            ignore the radio stored in FILE.dat\n"
    "Without --radio the radio stored in FILE.dat (saved with the link) is used, if any.\n"
    "Every input value is checked against the ranges of the input fields first, and\n"
    "the output files before the calculation; the JSON is printed once every asked-for\n"
    "file is written. A link across the 180th meridian is refused. Warnings go to\n"
    "stderr, one line each: a path longer than 1000 km, profile samples outside the\n"
    "loaded area (terrain taken from its edge; counted in profile.samplesOutsideArea),\n"
    "missing tile archives. Exit status 2 on any bad input.\n\n"
    "With --radio: \"modes\": {\"radio\", \"channelMHz\", \"12\": {...}, \"21\": {...}}, per\n"
    "direction the arrays mode, capacityMbps, txPowerDbm, thresholdDbm,\n"
    "availabilityPct (margin 0 dB with the mode's budget), availabilityLimited (the\n"
    "bound 0.001 or 99.999 %), timeInModePct (% of the year in that mode: the\n"
    "fastest mode that holds), in capacity order, and unavailableMinutesPerYear (no\n"
    "mode holds), meanCapacityMbps, modeAtRequired (the fastest mode holding at the\n"
    "entered availability, or null) and capacityAtRequiredMbps (0 when none). A\n"
    "radio whose band does not hold a direction's frequency is refused.\n\n"
    "With --model full every loss, margin, availability, mode and zone node comes\n"
    "from the full model's Lb, the JSON starts with \"model\": \"full\" and the report\n"
    "names the model.\n";

// The availability each direction achieves and the margin against availability.
void writeAvailability(JsonWriter& w, const AvailabilityFigures& f) {
    // The two-element arrays below hold direction 1 to 2 first and 2 to 1 second, so a reader of
    // the JSON must go by position.
    const AchievedAvailability& a = f.achieved[kDir12];
    const AchievedAvailability& b = f.achieved[kDir21];
    w.key("achievedAvailabilityPct").beginArray().value(a.availabilityPct).value(b.availabilityPct).endArray();
    w.key("achievedAvailabilityLimited").beginArray().value(a.limited).value(b.limited).endArray();
    w.key("outageMinutesPerYear").beginArray().value(a.outageMinutesPerYear).value(b.outageMinutesPerYear).endArray();
    w.key("marginByAvailability").beginObject();
    w.key("availabilityPct").array(f.curve.availabilityPct);
    w.key("marginDb12").array(f.curve.marginDb12);
    w.key("marginDb21").array(f.curve.marginDb21);
    w.endObject();
}

// The margins are one flat vector of kZoneNodes rows with kZoneNodes values each, and row i starts
// at i * kZoneNodes. The rows come out as nested arrays. The span does not check its bounds, so m
// must hold at least kZoneNodes * kZoneNodes values.
void writeZoneMargins(JsonWriter& w, const char* key, const std::vector<double>& m) {
    w.key(key).beginArray();
    for (int i = 0; i < kZoneNodes; ++i)
        w.array(std::span<const double>(m.data() + static_cast<std::size_t>(i) * kZoneNodes, kZoneNodes));
    w.endArray();
}

// Qt's own diagnostics (e.g. about XDG_RUNTIME_DIR) stay off stderr, which
// carries only lks-calc's one-line messages and warnings.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    // A fatal message is still shown, because Qt ends the program after it and the user would
    // otherwise see no reason.
    if (type == QtFatalMsg) std::fprintf(stderr, "lks-calc: %s\n", msg.toLocal8Bit().constData());
}

}  // namespace

// Steps run from cheap to expensive, so a wrong option or an unusable output path is reported
// before tiles are loaded or margins computed.
int cmdLink(int argc, char** argv) {
    ArgSpec spec;
    spec.valued = {"--geodata", "--area", "--zones", "--report", "--zones-geojson", "--radio", "--channel-mhz",
                   kCatalogueOption, kModelOption};
    spec.flags = {"--progress", "--allow-long", "--no-radio", kCatalogueOnlyFlag};
    const Args args = parseArgs(argc, argv, 2, spec);
    // Help is answered before the other options are looked at, so it works without FILE.dat or
    // --geodata.
    if (args.help) {
        std::cout << kLinkHelp << "\n" << kCatalogueHelp << kModelHelp;
        return 0;
    }
    const PropagationModel model = modelOption(args);
    // The channel width is read only in the --radio branch below. Without this test it would be
    // ignored silently, also when the file's stored radio is used.
    if (!args.has("--radio") && args.has("--channel-mhz")) throw UsageError("--channel-mhz needs --radio NAME");
    if (args.has("--radio") && args.has("--no-radio")) throw UsageError("--radio and --no-radio exclude each other");
    if (args.positional.size() != 1) throw UsageError("link: expected one FILE.dat (see lks-calc link --help)");
    const std::string geoDataPath = geoDataOption(args);

    // Without --zones both stay false and no zone is asked for. "21" is taken as the same request
    // as "12".
    bool zone1 = false, zone2 = false;
    if (auto z = args.get("--zones")) {
        if (*z == "1") zone1 = true;
        else if (*z == "2") zone2 = true;
        else if (*z == "12" || *z == "21") zone1 = zone2 = true;
        else throw UsageError("--zones must be 1, 2 or 12");
    }
    const auto reportBase = args.get("--report");
    const auto geoJsonPath = args.get("--zones-geojson");

    InitialData id;
    readInitialDataFile(args.positional[0], id);
    checkRunInputs(id);
    // The stored radio is dropped before the next test, so --no-radio together with a catalogue
    // option is refused like a file that has no radio.
    if (args.has("--no-radio")) id.radio.reset();
    if (!args.has("--radio") && !id.radio && (args.has(kCatalogueOption) || args.has(kCatalogueOnlyFlag)))
        throw UsageError("--catalogue and --catalogue-only need --radio NAME or a radio stored in FILE.dat");
    // Stays empty when neither the command line nor the file names a radio. --radio wins over the
    // stored one, because the stored one is looked at only in the else branch.
    std::optional<RadioConfiguration> radio;
    if (const auto name = args.get("--radio")) {
        // An empty channel leaves the choice of the width to findRadioConfiguration. Both
        // stations' frequencies go along because the radio has to serve both directions. The
        // stations are indexed 1 and 2, not from 0.
        const std::optional<double> channel =
            args.has("--channel-mhz") ? std::optional<double>(args.number("--channel-mhz")) : std::nullopt;
        const RadioCatalogue catalogue = catalogueOption(args);
        radio = findRadioConfiguration(catalogue, *name, channel, {id.station[1].freqGHz, id.station[2].freqGHz});
        checkRadioConfiguration(*radio, id);
    } else if (id.radio) {
        radio = storedRadioConfiguration(catalogueOption(args), id, args.positional[0]);
    }
    // The length comes from the coordinates alone, so a path that is too long is refused before
    // the terrain is read. --allow-long skips the refusal.
    const double pathKm = greatCircleKm(id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon);
    if (longPathWarning(pathKm) && !args.has("--allow-long"))
        throw Error("длина трассы " + formatGeneral(pathKm, 6) + " км больше " + formatGeneral(kLongPathKm) +
                    " км, предела модели ITU-R P.2001 (--allow-long: считать всё же)");

    // Output files are checked before anything is computed: none is the
    // input or another output, every folder takes files.
    std::string reportAbsolute;
    // The input is listed with false and the outputs below with true. It has to be in the list so
    // that an output naming the same file as FILE.dat can be found.
    std::vector<RunFile> runFiles = {{args.positional[0], "FILE.dat", false}};
    if (reportBase) {
        if (reportBase->empty()) throw UsageError("--report: an empty base name");
        // With an error code, absolute() reports a failure through ec and does not throw, so ec is
        // tested right after and turned into the program's own error.
        std::error_code ec;
        reportAbsolute = std::filesystem::absolute(*reportBase, ec).string();  // the links need the full path
        if (ec) throw Error("Не удалось записать отчет \"" + *reportBase + "\": " + ec.message());
        checkReportTargets(reportAbsolute);
        // The indices 0 to 3 give the four pictures BASE-0.jpg to BASE-3.jpg. A report with
        // another number of pictures needs this bound changed too, or the new file escapes the
        // check.
        for (int picture = 0; picture < 4; ++picture) runFiles.push_back({reportPicturePath(reportAbsolute, picture), "--report", true});
        runFiles.push_back({reportHtmlPath(reportAbsolute), "--report", true});
    }
    if (geoJsonPath) {
        if (geoJsonPath->empty()) throw UsageError("--zones-geojson: an empty file name");
        runFiles.push_back({*geoJsonPath, "--zones-geojson", true});
    }
    checkRunFiles(runFiles);
    // The model's maps before the terrain: a missing one stops the run at once.
    LossModel lossModel = lossModelOption(args, geoDataPath);

    // One area serves both the terrain grid and, through options.zoneArea, the coverage zones, so
    // the zones are asked for over the terrain that was loaded.
    const VisibleArea area = args.has("--area")
                                 ? parseArea(*args.get("--area"))
                                 : fileMapView(id);

    // The same bar serves the tile loading and the calculation stages. finish() closes the first
    // use before the second starts and also comes before the warnings, which go to stderr as well.
    StderrProgress bar(args.has("--progress"));
    HeightGrid grid = loadHeightGrid(
        area, geoDataPath,
        [&](std::size_t done, std::size_t total) { return bar.update("Загрузка рельефа", done, total); });
    bar.finish();

    // The caller owns the zone grid. calculationRun gets it as an argument, and the JSON, the
    // GeoJSON and the map picture read it afterwards.
    ZoneGrid zones;
    RunOptions options;
    options.zone1 = zone1;
    options.zone2 = zone2;
    options.zoneArea = area;
    options.radio = radio;
    // lossModel must not be used after this move. The separate variable model still tells which
    // model was chosen.
    options.lossModel = std::move(lossModel);
    // Without --progress the callback stays unset. The lambda refers to bar, which lives until the
    // end of the function and so outlasts the run.
    if (args.has("--progress"))
        options.progress = [&](const RunProgress& p) { return bar.update(runStageName(p.stage), p.done, p.total); };
    const RunResult run = calculationRun(id, geoDataPath, grid, zones, options);
    bar.finish();
    // Warnings go to stderr so that stdout carries nothing but the JSON.
    for (const LinkWarning& warning : run.warnings) std::cerr << "lks-calc: warning: " << warning.text << "\n";

    // The writer collects the text in memory. That allows the count of non-finite values to be
    // tested before a file is written or a line printed.
    JsonWriter w;
    w.beginObject();
    // The key is left out for sub-model 1, so a reader should take a missing "model" as sub-model
    // 1.
    if (model == PropagationModel::full) w.field("model", propagationModelName(model));
    w.key("area").beginObject();
    w.field("visibleNorth", area.visibleNorth).field("visibleSouth", area.visibleSouth);
    w.field("visibleWest", area.visibleWest).field("visibleEast", area.visibleEast);
    w.endObject();
    w.key("geoClimate");
    writeGeoClimate(w, run.geoClimate);
    w.key("profile").beginObject().field("lengthKm", run.profile.lengthKm).field("intervals", run.profile.intervals);
    w.field("samplesOutsideArea", static_cast<std::int64_t>(run.profile.samplesOutsideArea)).endObject();
    writeLinkResultsJson(w, run.analysis.results);
    writeAvailability(w, run.availability);
    if (run.radio) writeRadioModesJson(w, *run.radio);
    w.key("margin").beginObject();
    w.key("x").array(run.margin.x);
    w.key("m12").array(run.margin.m12);
    w.key("m21").array(run.margin.m21);
    w.endObject();
    // The "zones" object is absent when no zones were prepared. Inside it, the margins appear just
    // for the stations that were asked for, while the node coordinates are common to both.
    if (run.zonesPrepared) {
        w.key("zones").beginObject();
        w.key("zoneLat").array(zones.zoneLat);
        w.key("zoneLon").array(zones.zoneLon);
        if (zone1) writeZoneMargins(w, "zoneMargin1", zones.zoneMargin1);
        if (zone2) writeZoneMargins(w, "zoneMargin2", zones.zoneMargin2);
        w.endObject();
    }
    w.endObject();
    // One non-finite value is enough to stop the run. The test must stay after the last value put
    // into w and before the files are written.
    if (w.nonFiniteCount() > 0)
        throw Error("расчет дал " + std::to_string(w.nonFiniteCount()) +
                    " нечисловых значений: исходные данные вне области модели");

    // Every asked-for file is written together: on a failure none changes.
    std::vector<std::pair<std::string, std::string>> outputs;
    if (geoJsonPath) outputs.emplace_back(*geoJsonPath, zonesGeoJson(zones, zone1, zone2) + "\n");

    // The report's files are encoded into outputs here and not yet put on disk, so a failure while
    // drawing leaves earlier files as they were.
    if (reportBase) {
        // The pictures are drawn offscreen; no window is opened.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform variable and the message handler must both be set before QApplication is
        // constructed, since Qt picks its platform and may print diagnostics in the constructor. A
        // platform already set by the user is kept.
        qInstallMessageHandler(quietQtMessages);
        // QApplication keeps references to these two, so they must outlive app and are declared
        // before it. Qt gets just the program name and does not try to read the command's own
        // options.
        int qargc = 1;
        char* qargv[] = {argv[0], nullptr};
        QApplication app(qargc, qargv);
        const std::string& base = reportAbsolute;
        ReportPictures pictures;
        // The map is drawn first and the zone marks are painted over it, so this order matters.
        pictures.map = heightMapImage(grid, stationPosition(id, 1), stationPosition(id, 2));
        // Stations count from 1 but zoneComputed counts from 0: station 2 reads zoneComputed[1].
        for (int station = 1; station <= 2; ++station)
            if (run.zoneComputed[station - 1]) drawZoneMarks(pictures.map, zones, station);
        // The charts are owned here. Being declared after app, they are destroyed before it, as Qt
        // objects of this kind require.
        std::unique_ptr<QChart> profileChart(makeProfileChart(run.analysis.chart));
        std::unique_ptr<QChart> marginChart(makeMarginChart(run.margin));
        pictures.profile = renderChart(profileChart.get());
        pictures.margin = renderChart(marginChart.get());
        std::unique_ptr<QChart> availabilityChart(makeAvailabilityChart(run.availability, id.availabilityPct));
        pictures.availability = renderChart(availabilityChart.get());
        for (auto& f : encodeReport(base, id, run.analysis.results, pictures, todayReportDate(), nullptr, run.model)) outputs.push_back(std::move(f));
    }
    // Without --report and --zones-geojson the list is empty, and the JSON on stdout is the sole
    // result.
    std::vector<FileToWrite> files;
    for (const auto& [path, bytes] : outputs) files.push_back({path, bytes});
    writeFilesAtomic(files);
    // Printed only once every asked-for file is written.
    std::cout << w.str() << "\n";
    return 0;
}

}  // namespace lks::cli
