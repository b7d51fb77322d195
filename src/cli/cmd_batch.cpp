// batch: many links from a CSV file, results to a CSV file.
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
#include "common/error.hpp"
#include "common/numbers.hpp"
#include "files/atomic_write.hpp"
#include "files/batch_csv.hpp"
#include "link/batch.hpp"
#include "terrain/grid_cache.hpp"

namespace lks::cli {

unsigned parseJobs(const Args& args);  // cmd_coverage.cpp

namespace {

const char* const kBatchHelp =
    "Usage: lks-calc batch LINKS.csv --geodata DIR -o RESULTS.csv [--jobs N]\n"
    "                      [--shard I/N] [--cache-mb MB] [--progress]\n\n"
    "Computes many links as 'lks-calc link' computes one (geoclimatic values,\n"
    "profile with obstacles, both directions; no margin chart, no zones).\n"
    "LINKS.csv has a header and one link a row: either a column dat with the path of\n"
    "an initial-data file (relative to the CSV's folder), or the columns\n"
    "  name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,\n"
    "  gain1,gain2,sens1,sens2,availability,polarization,season[,zoom]\n"
    "(polarization V or H; season 0 summer or 1 winter; the terrain is that of the\n"
    "map view at zoom, default 10, centred between the stations; no obstacles).\n"
    "RESULTS.csv has one row per link: row (index among the data rows, from 0), name,\n"
    "every LinkResults field of both directions (suffixes 12 and 21) and error; a\n"
    "refused link gets its message there and the others go on. Links run on all\n"
    "cores; the tiles of an area and the ITU maps are loaded once.\n\n"
    "  --geodata DIR        the GeoData folder (ITU/, SRTM3/, LCV/)\n"
    "  -o, --output FILE    the results CSV (written atomically)\n"
    "  --jobs N             worker threads (default: every core)\n"
    "  --shard I/N          only the rows whose index modulo N is I (0 <= I < N);\n"
    "                       the shards' rows together are the whole run\n"
    "  --cache-mb MB        terrain tiles kept in memory between areas (default 256)\n"
    "  --progress           progress bar on stderr\n";

void parseShard(const std::string& text, std::size_t& index, std::size_t& count) {
    const auto slash = text.find('/');
    const auto bad = [&] { return UsageError("--shard: I/N with integers 0 <= I < N expected, not " + text); };
    if (slash == std::string::npos) throw bad();
    const auto i = parseStrict(text.substr(0, slash));
    const auto n = parseStrict(text.substr(slash + 1));
    if (!i || !n || *i != std::floor(*i) || *n != std::floor(*n) || *i < 0 || *n < 1 || *i >= *n || *n > 1e9)
        throw bad();
    index = static_cast<std::size_t>(*i);
    count = static_cast<std::size_t>(*n);
}

std::string readText(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) throw Error("Не удается открыть файл " + p.string());
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) throw Error("Ошибка чтения файла " + p.string());
    return ss.str();
}

}  // namespace

int cmdBatch(int argc, char** argv) {
    ArgSpec spec;
    spec.valued = {"--geodata", "--output", "--jobs", "--shard", "--cache-mb"};
    spec.flags = {"--progress"};
    spec.aliases = {{"-o", "--output"}};
    const Args args = parseArgs(argc, argv, 2, spec);
    if (args.help) {
        std::cout << kBatchHelp;
        return 0;
    }
    if (args.positional.size() != 1) throw UsageError("batch: expected one LINKS.csv (see lks-calc batch --help)");
    const std::string geoDataPath = geoDataOption(args);
    const std::filesystem::path output = args.required("--output");
    {
        const auto dir = std::filesystem::absolute(output).parent_path();
        if (!std::filesystem::is_directory(dir)) throw UsageError("-o: folder does not exist: " + dir.string());
    }
    const unsigned jobs = parseJobs(args);
    std::size_t shardIndex = 0, shardCount = 1;
    if (auto s = args.get("--shard")) parseShard(*s, shardIndex, shardCount);
    double cacheMb = kGridCacheDefaultMb;
    if (args.has("--cache-mb")) {
        cacheMb = args.number("--cache-mb");
        if (!(cacheMb >= 0 && cacheMb <= 1e7)) throw UsageError("--cache-mb: a size in MB from 0 expected");
    }

    // The links and the ITU maps before any work.
    const std::filesystem::path csv = args.positional[0];
    const BatchInput input = readBatchCsv(readText(csv), std::filesystem::absolute(csv).parent_path(), shardIndex,
                                          shardCount);
    const GeoMaps maps = loadGeoMaps(geoDataPath);

    GridCache cache(geoDataPath, static_cast<std::size_t>(cacheMb * 1048576.0));
    StderrProgress bar(args.has("--progress"));
    BatchOptions bo;
    bo.threads = jobs;
    if (args.has("--progress"))
        bo.progress = [&](std::size_t done, std::size_t total) { return bar.update("Трассы", done, total); };
    BatchSummary summary;
    const std::vector<BatchOutcome> outcomes = runBatch(input.links, maps, cache, bo, &summary);
    bar.finish();

    std::string text = batchResultsHeader();
    std::size_t failed = 0;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        text += batchResultsRow(input.rows[k], input.links[k].name, outcomes[k]);
        if (!outcomes[k].ok) ++failed;
    }
    writeFileAtomic(output, text);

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
        line.back() = '\n';
        std::cerr << line;
    }
    std::cerr << "lks-calc: " << outcomes.size() << " links, " << failed << " refused, "
              << cache.loads() << " terrain loads\n";
    return 0;
}

}  // namespace lks::cli
