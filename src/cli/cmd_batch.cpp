// batch: many links from a CSV file, results to a CSV file.
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/args.hpp"
#include "cli/cli_common.hpp"
#include "cli/commands.hpp"
#include "cli/progress_bar.hpp"
#include "cli/radio_options.hpp"
#include "common/error.hpp"
#include "common/numbers.hpp"
#include "files/atomic_write.hpp"
#include "files/batch_csv.hpp"
#include "files/network_export.hpp"
#include "link/batch.hpp"
#include "terrain/grid_cache.hpp"

namespace lks::cli {

// Declared by hand instead of through a header, so the parameter list must be changed here and at
// the definition together; a mismatch shows up only when linking. It returns 0 when --jobs is
// absent.
unsigned parseJobs(const Args& args);  // cmd_coverage.cpp

namespace {

// The column list is typed by hand, while the real header line comes from batchResultsHeader and
// modelColumn. A renamed or added column has to be changed in both places.
const char* const kBatchHelp =
    "Usage: lks-calc batch LINKS.csv --geodata DIR -o RESULTS.csv [--jobs N]\n"
    "                      [--shard I/N] [--cache-mb MB] [--progress]\n"
    "                      [--kml OUT.kmz|OUT.kml] [--geojson OUT.geojson] [--model 1|full]\n"
    "       lks-calc batch --merge PART.csv... -o RESULTS.csv\n\n"
    "Computes many links as 'lks-calc link' computes one (geoclimatic values,\n"
    "profile with obstacles, both directions; no margin chart, no zones).\n"
    "LINKS.csv has a header and one link a row: either a column dat with the path of\n"
    "an initial-data file (relative to the CSV's folder), or the columns\n"
    "  name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,\n"
    "  gain1,gain2,sens1,sens2,availability,polarization,season[,zoom]\n"
    "(polarization V or H; season 0 summer or 1 winter; the terrain is that of the\n"
    "map view at zoom, default 10, centred between the stations; no obstacles).\n"
    "A header without commas, its columns between semicolons (a spreadsheet in a\n"
    "European locale), makes ';' the separator and decimal commas numbers. A row\n"
    "with another count of fields than the header is refused ('строка 12: 20 полей,\n"
    "в заголовке 21'). A refused link (e.g. across the 180th meridian) gets its\n"
    "message in its row and the others go on. Links run on all cores; the tiles of\n"
    "an area and the ITU maps are loaded once.\n\n"
    "Exit status: 0 every row computed; 3 every row written but some refused (each\n"
    "named on stderr by its lines in LINKS.csv, 'строка 14: <error>', the first 20);\n"
    "2 bad usage or input, nothing written.\n\n"
    "RESULTS.csv (commas, decimal points) starts with the header, then one row per\n"
    "link. Suffix 12: station 1 transmits to station 2; 21: the reverse. Numbers in\n"
    "their shortest exact form; the results of a refused link are empty.\n"
    "  row                            index among the data rows of LINKS.csv, from 0\n"
    "  name                           the name column, else the dat path\n"
    "  pathLengthKm                   path length, km\n"
    "  azimuthDeg12/21                azimuth of the other station, degrees\n"
    "  elevationDeg                   elevation angle at station 1 (at 2: negated)\n"
    "  potential12/21                 link potential, dB\n"
    "  overlapPct12/21                largest obstructed share of the first Fresnel\n"
    "                                 zone, %\n"
    "  overlapIndex12/21              profile sample of that share (0: none)\n"
    "  overlapDistKm12/21             its distance from the transmitter, km\n"
    "  freeSpaceLossDb12/21           free-space loss, dB\n"
    "  diffractionLossDb12/21         diffraction loss over the bare terrain, dB\n"
    "  diffractionWithVegDb12/21      diffraction loss with vegetation, buildings, dB\n"
    "  vegetationLossDb12/21          vegetation loss, dB\n"
    "  fadingDb12/21                  fading at the entered availability, dB\n"
    "  atmosphereDb12/21              atmospheric (gas and rain) loss, dB\n"
    "  totalLossDb12/21               total loss, dB\n"
    "  marginDb12/21                  margin, dB\n"
    "  rssiDbm12/21                   received signal level, dBm\n"
    "  achievedAvailabilityPct12/21   availability at which the margin is 0 dB, %\n"
    "  achievedAvailabilityLimited12/21  1 where that is the bound 0.001 or 99.999 %\n"
    "                                 (the true value lies beyond), else 0\n"
    "  outageMinutesPerYear12/21      minutes of a 365.25-day year the link is out at\n"
    "                                 the achieved availability\n"
    "  outageMinutesLimited12/21      1 where those minutes are a bound as the\n"
    "                                 availability is (<= at 99.999 %, >= at 0.001 %)\n"
    "  With a column radio in LINKS.csv (and channelMHz when the radio has several\n"
    "  channel widths; see 'lks-calc radios'), both ends of that row's link use the\n"
    "  radio with adaptive modulation (as 'lks-calc link --radio'); a dat row whose\n"
    "  radio cell is empty or missing takes the radio stored in its file. With any\n"
    "  radio these columns follow (empty for a row without a radio; with --shard, give\n"
    "  LINKS.csv a radio column so that every part has them):\n"
    "  modeAtRequired12/21            the fastest mode holding at the entered\n"
    "                                 availability (empty: none)\n"
    "  capacityAtRequiredMbps12/21    its capacity, Mbit/s (0: none)\n"
    "  meanCapacityMbps12/21          capacity averaged over the year, Mbit/s\n"
    "  unavailableMinutesPerYear12/21 minutes of the year no mode holds\n"
    "  unavailableMinutesLimited12/21 1 where those minutes come from a bound (the\n"
    "                                 best mode's availability 0.001 or 99.999 %)\n"
    "  samplesOutsideArea             profile samples outside the loaded area\n"
    "                                 (heights taken from its edge)\n"
    "  warnings                       the warnings 'lks-calc link' gives for the link\n"
    "  error                          why the link was refused, else empty\n"
    "  model                          only with --model full: full\n"
    "  batchInput                     the input, the same on every row:\n"
    "                                 fnv1a-HASH-rows-N (the hash of LINKS.csv's bytes\n"
    "                                 and its count of data rows; --merge checks it)\n\n"
    "  --geodata DIR        the GeoData folder (ITU/, SRTM3/, LCV/)\n"
    "  -o, --output FILE    the results CSV (written atomically)\n"
    "  --jobs N             worker threads (default: every core)\n"
    "  --shard I/N          only the rows whose index modulo N is I (0 <= I < N);\n"
    "                       the shards' rows together are the whole run\n"
    "  --cache-mb MB        terrain tiles kept in memory between areas (default 256)\n"
    "  --progress           progress bar on stderr\n"
    "  --kml FILE           the network for Google Earth: a KMZ (with a legend\n"
    "                       picture) when FILE ends in .kmz, else plain KML\n"
    "  --geojson FILE       the network as GeoJSON\n"
    "                       Both hold one line per link from station 1 to station 2\n"
    "                       (none where the row was not read), named by name, with\n"
    "                       the columns above as data and their values as in\n"
    "                       RESULTS.csv, plus grade (good: the worse direction's\n"
    "                       margin >= 10 dB, marginal: 0 to 10 dB, failing: < 0 dB,\n"
    "                       notComputed: refused; a row with a radio by its worse\n"
    "                       capacityAtRequiredMbps: noMode 0, capacityLow < 100,\n"
    "                       capacityMedium < 400, capacityHigh < 1000, capacityTop)\n"
    "                       and warned (1: warnings), and\n"
    "                       the stations as points. Written together with\n"
    "                       RESULTS.csv: all or none.\n"
    "  --merge              merge the results of shards of one LINKS.csv into one\n"
    "                       file ordered by row, the unsharded run's bytes; refuses\n"
    "                       an empty part, a part cut short or of another input,\n"
    "                       and names every row no part holds (parts written with\n"
    "                       a first line '# lks-calc batch; ...' merge as before)\n";

// "I/N": two plain decimal integers, 0 <= I < N.
void parseShard(const std::string& text, std::size_t& index, std::size_t& count) {
    // Only the first slash splits the text, so "1/2/3" leaves "2/3" as the count, which the digit
    // test refuses.
    const auto slash = text.find('/');
    const auto bad = [&] { return UsageError("--shard: I/N with integers 0 <= I < N expected, not " + text); };
    if (slash == std::string::npos) throw bad();
    auto integer = [&](const std::string& t) {
        // stoul alone would accept signs, leading spaces and trailing text, hence the digit test.
        // Nine digits give at most 999999999, which fits even a 32-bit unsigned long, so stoul
        // cannot go out of range.
        if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) throw bad();
        return static_cast<std::size_t>(std::stoul(t));
    };
    index = integer(text.substr(0, slash));
    count = integer(text.substr(slash + 1));
    // Indices start at 0: for three shards 0/3, 1/3 and 2/3 are valid and 3/3 is not. A count of 0
    // is refused here because the rows are later chosen modulo the count.
    if (count < 1 || index >= count) throw bad();
}

// Exit status of a run that wrote every row but refused some (2: bad usage
// or input, nothing computed).
constexpr int kExitRowsRefused = 3;
// Refused rows named on stderr; the rest counted.
constexpr std::size_t kRefusedShown = 20;

// Larger CSV files are refused unread.
constexpr std::size_t kMaxCsvBytes = std::size_t{1} << 30;

std::string readText(const std::filesystem::path& p) {
    // Asking for one byte more than the limit tells a file of exactly 2^30 bytes, which passes,
    // from a longer one, which would otherwise look the same after being cut.
    std::string text = readInputFile(p, kMaxCsvBytes + 1);
    if (text.size() > kMaxCsvBytes) throw Error("Файл \"" + p.string() + "\" больше 1 ГБ");
    return text;
}

// batch --merge PART... -o RESULTS.csv
int mergeParts(const Args& args) {
    // These options belong to a run that computes links. Naming one stops the merge before any
    // part is read.
    for (const char* o : {"--geodata", "--jobs", "--shard", "--cache-mb", "--progress", "--kml", "--geojson",
                          kCatalogueOption, kCatalogueOnlyFlag})
        if (args.has(o)) throw UsageError(std::string("batch --merge: ") + o + " does not apply");
    if (args.positional.empty()) throw UsageError("batch --merge: no result files to merge");
    const std::filesystem::path output = args.required("--output");
    // The last member of a RunFile marks an output. The parts and the result go into one check,
    // made before anything is read or written.
    std::vector<RunFile> files;
    for (const auto& p : args.positional) files.push_back({p, "PART.csv", false});
    files.push_back({output, "-o", true});
    checkRunFiles(files);
    // Every part is held in memory at once, in the order of args.positional, so that texts and
    // paths passed to the merge correspond by index.
    std::vector<std::string> texts;
    for (const auto& p : args.positional) texts.push_back(readText(p));
    std::vector<std::size_t> missing;
    const std::string merged = mergeBatchResults(texts, args.positional, &missing);
    // The merged file is written even when rows are missing; the gap only produces the warning
    // below and the status stays 0.
    writeFileAtomic(output, merged);
    if (!missing.empty()) {
        // Every missing row, runs of consecutive rows as ranges.
        std::string list;
        // Rows 3, 5, 6, 8, 9, 10 are listed as "3, 5, 6, 8-10": a run of two is written as two
        // numbers, and a run of three or more as a range. This relies on the row numbers being in
        // ascending order.
        for (std::size_t k = 0; k < missing.size();) {
            std::size_t end = k;
            while (end + 1 < missing.size() && missing[end + 1] == missing[end] + 1) ++end;
            list += (list.empty() ? "" : ", ") + std::to_string(missing[k]);
            if (end > k) list += (end == k + 1 ? ", " : "-") + std::to_string(missing[end]);
            // end is the last row of the run just listed, so the next run starts right after it
            // and the loop always advances.
            k = end + 1;
        }
        std::cerr << "lks-calc: warning: " << missing.size() << " rows missing from the parts (a shard not given?): "
                  << list << "\n";
    }
    return 0;
}

}  // namespace

// Checks usage and reads all inputs first, then computes every link, builds each output completely
// in memory and writes them together. An exception at any point before the write therefore leaves
// no results behind. Warnings and the closing count come after the write and go to stderr; stdout
// is used only for the help.
int cmdBatch(int argc, char** argv) {
    ArgSpec spec;
    spec.valued = {"--geodata", "--output", "--jobs", "--shard", "--cache-mb", "--kml", "--geojson", kCatalogueOption,
                   kModelOption};
    spec.flags = {"--progress", "--merge", kCatalogueOnlyFlag};
    spec.aliases = {{"-o", "--output"}};
    // Parsing starts at 2 because argv[0] is the program and argv[1] the command name.
    const Args args = parseArgs(argc, argv, 2, spec);
    // Help is answered before any required option is asked for, so "batch --help" works alone, but
    // an unknown option beside it has already been refused by parseArgs.
    if (args.help) {
        std::cout << kBatchHelp << kCatalogueHelp << kModelHelp;
        return 0;
    }
    // The merge takes any number of positional files and no --geodata, so it must branch off
    // before the checks below.
    if (args.has("--merge")) return mergeParts(args);
    if (args.positional.size() != 1) throw UsageError("batch: expected one LINKS.csv (see lks-calc batch --help)");
    const std::string geoDataPath = geoDataOption(args);
    const std::filesystem::path output = args.required("--output");
    // The results never replace the links file; the folder takes files.
    std::vector<RunFile> files = {{args.positional[0], "LINKS.csv", false}, {output, "-o", true}};
    const auto kml = args.get("--kml");
    const auto geoJson = args.get("--geojson");
    if (kml) files.push_back({*kml, "--kml", true});
    if (geoJson) files.push_back({*geoJson, "--geojson", true});
    checkRunFiles(files);
    const unsigned jobs = parseJobs(args);
    // Shard 0 of 1 is the whole run, since every index modulo 1 is 0.
    std::size_t shardIndex = 0, shardCount = 1;
    if (auto s = args.get("--shard")) parseShard(*s, shardIndex, shardCount);
    double cacheMb = kGridCacheDefaultMb;
    if (args.has("--cache-mb")) {
        cacheMb = args.number("--cache-mb");
        // Written as a negated range so that NaN is refused too. The upper bound keeps the product
        // with 1048576, about 1.05e13 bytes, within a 64-bit size_t when it is converted for the
        // cache.
        if (!(cacheMb >= 0 && cacheMb <= 1e7)) throw UsageError("--cache-mb: a size in MB from 0 expected");
    }

    // The links and the ITU maps before any work.
    const std::filesystem::path csv = args.positional[0];
    // The text is kept as read until the end: batchResultsInput later takes its bytes for the
    // identity that --merge compares, so it must not be normalised in between.
    const std::string linksText = readText(csv);
    // The path is made absolute first because a bare "links.csv" has an empty parent path, and
    // relative dat paths are resolved against this folder. The shard is applied while reading, so
    // input.links holds only this run's rows and input.rows their indices in the whole file.
    BatchInput input = readBatchCsv(linksText, std::filesystem::absolute(csv).parent_path(), shardIndex, shardCount);
    // The catalogue when a row names a radio or one is given (then checked even if unused).
    if (namesRadios(input) || args.has(kCatalogueOption) || args.has(kCatalogueOnlyFlag))
        resolveBatchRadios(input, catalogueOption(args));
    // Nor any initial-data file a row reads.
    for (const auto& dat : input.datFiles)
        for (const RunFile& f : files)
            if (f.output && sameFile(dat, f.path))
                throw Error(f.option + " \"" + f.path.string() + "\" is the same file as \"" + dat.string() +
                            "\", read by a row of LINKS.csv: a run never writes over its own files");
    // Loaded once here and passed to runBatch for all links, so a missing map stops the run before
    // any link is computed.
    const GeoMaps maps = loadGeoMaps(geoDataPath);
    LossModel lossModel = lossModelOption(args, geoDataPath);
    // Remembered now because lossModel is moved into the batch options below and must not be asked
    // afterwards.
    const bool full = lossModel.full();

    // The option counts megabytes of 1048576 bytes: the value 256 becomes 268435456 bytes.
    GridCache cache(geoDataPath, static_cast<std::size_t>(cacheMb * 1048576.0));
    StderrProgress bar(args.has("--progress"));
    BatchOptions bo;
    bo.threads = jobs;
    bo.lossModel = std::move(lossModel);
    // The callback holds bar by reference, so bar has to outlive runBatch. The result of update is
    // handed back to the caller of the callback, and the return must stay.
    if (args.has("--progress"))
        bo.progress = [&](std::size_t done, std::size_t total) { return bar.update("Трассы", done, total); };
    BatchSummary summary;
    // Outcome k belongs to input.links[k] and input.rows[k]; the loop that writes the rows depends
    // on this shared order. A refused link still has its outcome, with ok false.
    const std::vector<BatchOutcome> outcomes = runBatch(input.links, maps, cache, bo, &summary);
    // The bar is ended before any warning is printed, as both write to stderr.
    bar.finish();

    // Built from the whole CSV and its total row count, not from the shard's share, so every shard
    // of one LINKS.csv carries the same cell.
    const std::string inputCell = batchResultsInput(linksText, input.totalRows);
    // With the full model a column `model` says so, just before batchInput.
    auto modelColumn = [full](std::string line, std::string_view last, const char* cell) {
        // The line must end with a comma, the cell last and a two-character line end; the position
        // computed is that of the comma. For "a,b,batchInput" plus its line end, 16 - 2 - 10 - 1 =
        // 3, and inserting ",model" there gives "a,b,model,batchInput". Passing a last that is not
        // exactly the final cell would split another cell.
        if (full) line.insert(line.size() - 2 - last.size() - 1, std::string(",") + cell);
        return line;
    };
    // The header goes through the same insertion as the rows, which keeps both at the same number
    // of columns.
    std::string text = modelColumn(batchResultsHeader(input.radioColumn, true), kBatchInputColumn, "model");
    std::size_t failed = 0, warned = 0, outside = 0;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        text += modelColumn(
            batchResultsRow(input.rows[k], input.links[k].name, outcomes[k], input.radioColumn, inputCell), inputCell,
            "full");
        // The three counters are independent: one link may be counted both as warned and as
        // outside the area.
        if (!outcomes[k].ok) ++failed;
        if (!outcomes[k].warnings.empty()) ++warned;
        if (outcomes[k].samplesOutsideArea > 0) ++outside;
    }
    // The network files from the results as written, so that their values
    // are the file's texts.
    std::string kmlBytes, geoJsonBytes;
    if (kml || geoJson) {
        // Parsing happens after modelColumn has been applied, so the network files see the model
        // column as well.
        const Network network = networkOf(readBatchResults(text), input);
        if (kml) {
            std::string ext = std::filesystem::path(*kml).extension().string();
            // Lower-casing makes "NET.KMZ" a KMZ too. The cast to unsigned char is needed because
            // tolower is undefined for negative char values, which non-ASCII names can hold.
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            kmlBytes = ext == ".kmz" ? networkKmz(network) : networkKml(network, false);
        }
        if (geoJson) geoJsonBytes = networkGeoJson(network);
    }
    // The CSV, KML and GeoJSON go to one writeFilesAtomic call instead of one write each;
    // splitting the call would let a failure leave a new CSV beside an old network file.
    std::vector<FileToWrite> outputs = {{output, text}};
    if (kml) outputs.push_back({*kml, kmlBytes});
    if (geoJson) outputs.push_back({*geoJson, geoJsonBytes});
    writeFilesAtomic(outputs);

    // The same wording as warnMissingTiles, built from the batch summary instead of a LoadReport;
    // a change of text belongs in both.
    if (!summary.missingTerrain.empty() || !summary.missingLandCover.empty()) {
        std::string line = "lks-calc: warning:";
        if (!summary.missingTerrain.empty()) {
            line += " no terrain tile for";
            for (const auto& t : summary.missingTerrain) line += " " + t;
            line += " (taken as sea level);";
        }
        if (!summary.missingLandCover.empty()) {
            line += " no land-cover tile for";
            for (const auto& t : summary.missingLandCover) line += " " + t;
            line += " (taken as water);";
        }
        // Replaces the ';' that ends the last part, so each part has to keep ending in one.
        line.back() = '\n';
        std::cerr << line;
    }
    // Counts links, not samples: a link with 40 samples outside adds one.
    if (outside > 0)
        std::cerr << "lks-calc: warning: " << outside << " of " << outcomes.size()
                  << " links have profile samples outside the loaded area (terrain taken from its edge; see the "
                     "columns samplesOutsideArea and warnings)\n";
    // The refused rows by their lines in LINKS.csv, the first ones.
    for (std::size_t k = 0; k < summary.refused.size() && k < kRefusedShown; ++k)
        std::cerr << "lks-calc: " << refusedLinkText(summary.refused[k]) << "\n";
    // With 25 refused rows the loop names 20 and this line reports the other 5.
    if (summary.refused.size() > kRefusedShown)
        std::cerr << "lks-calc: and " << summary.refused.size() - kRefusedShown
                  << " more refused rows (see the column error)\n";
    std::cerr << "lks-calc: " << outcomes.size() << " links, " << failed << " refused, " << warned
              << " with warnings, " << cache.loads() << " terrain loads\n";
    // Status 3 lets a script tell a complete file with refused rows from a run where every row was
    // computed.
    return summary.refused.empty() ? 0 : kExitRowsRefused;
}

}  // namespace lks::cli
