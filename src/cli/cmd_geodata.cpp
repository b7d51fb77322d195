// geodata: filling and checking a GeoData folder (ITU maps, terrain, land cover).
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "cli/cli_common.hpp"
#include "cli/commands.hpp"
#include "common/numbers.hpp"
#include "files/atomic_write.hpp"
#include "files/initial_data_file.hpp"
#include "propagation/p2001_full.hpp"
#include "terrain/geodata.hpp"
#include "terrain/hgt_map.hpp"
#include "terrain/view_area.hpp"

namespace lks::cli {

namespace {

namespace fs = std::filesystem;

const char* const kHelp =
    "Usage: lks-calc geodata SUBCOMMAND ...\n\n"
    "Fills a GeoData folder from public downloads and checks it.\n\n"
    "  itu SOURCE -o GEODATA\n"
    "      the nine ITU-R P.2001 maps of sub-model 1 and, when the package has\n"
    "      them, the five of the full model (FoEs*.txt, TropoClim.txt) from the\n"
    "      ITU's package (a ZIP, with ZIPs or folders inside, or a folder),\n"
    "      checked and written to GEODATA/ITU/\n"
    "  terrain INPUT... -o GEODATA [--area S,N,W,E]\n"
    "      SRTM .hgt tiles (1201² or 3601²), ZIPs holding them, or DEM GeoTIFFs in\n"
    "      any projection, to GEODATA/SRTM3/<tile>.hgt.zip; rasters are sampled at\n"
    "      the 3\" nodes (a node on a pixel centre takes that pixel, others the\n"
    "      bilinear value of the four around it; nodata and -32768 are voids); a\n"
    "      tile the inputs would give fewer than 1 % heights is skipped and named;\n"
    "      heights in feet (band unit or vertical CRS) become metres, undeclared\n"
    "      units are metres; a tile given a height outside -500..9000 m is not\n"
    "      written (named, exit status 2)\n"
    "  landcover INPUT... --scheme NAME|--table FILE.csv -o GEODATA\n"
    "            [--resolution 1200|360|120] [--area S,N,W,E]\n"
    "      land-cover GeoTIFFs mapped to the LKS classes 0-15, to\n"
    "      GEODATA/LCV/<tile>.lcv.zip (most frequent class per cell); a tile\n"
    "      under 1 % classes other than 15 (no data) is skipped and named;\n"
    "      --table lines are code,class (a third column is an error)\n"
    "  landcover --constant CODE --area S,N,W,E -o GEODATA [--resolution N] [--overwrite]\n"
    "      uniform tiles of one class; existing tiles are kept unless --overwrite\n"
    "  landcover --list-schemes\n"
    "      the built-in schemes with their tables\n"
    "  check GEODATA [--area S,N,W,E | --dat LINK.dat]\n"
    "      what a calculation would use: exit 0 complete, 1 missing (or a tile\n"
    "      mostly voids: terrain voids, land-cover class 15), 2 broken\n\n"
    "--area selects tiles as the loader does: from floor(S) to floor(N) and from\n"
    "floor(W) to floor(E). --progress shows progress on stderr. Files are written\n"
    "through a temporary file and renamed, so no half-written file is left. Band 1\n"
    "of a raster is read; a raster wholly east of 180 deg (0-360 longitudes) is\n"
    "read as the western hemisphere, one across 180 deg is refused.\n";

// Indexed by the numeric value of DataState in runCheck, so the order must follow that enum; a new
// state needs its word here at the same position.
const char* const kStateName[] = {"ok", "missing", "broken", "voids"};

// An empty result means no --area was given. The imports hand it on as opt.only, runCheck reports
// that only present archives were checked, and runLandCover refuses it for --constant.
std::optional<TileRange> areaOption(const Args& a) {
    if (!a.has("--area")) return std::nullopt;
    return tilesOfArea(parseArea(*a.get("--area")));
}

// Returns an empty function without --progress. The label is captured by value because the lambda
// is called after this function has returned. Each call redraws the same stderr line through the
// carriage return, and the newline comes only when done equals total, so later messages start on a
// fresh line.
ProgressFn progressOption(const Args& a, const std::string& label) {
    if (!a.has("--progress")) return {};
    return [label](std::size_t done, std::size_t total) {
        std::cerr << "\r" << label << ": " << done << "/" << total << (done == total ? "\n" : "") << std::flush;
        return true;
    };
}

// The importers take the writing function as a parameter; passing this one to each of them keeps
// every file they write on the atomic path.
WriteFileFn atomicWriter() {
    return [](const fs::path& target, std::string_view bytes) { writeFileAtomic(target, bytes); };
}

fs::path outputOption(const Args& a) {
    const std::string out = a.required("--output");
    // An empty path would make out / "SRTM3" the relative path SRTM3, and the tiles would land in
    // the current directory.
    if (out.empty()) throw UsageError("option -o: a GeoData folder expected");
    return out;
}

// The first positional is the subcommand itself, so two are needed for one input. For terrain
// a.hgt b.zip the result holds a.hgt and b.zip.
std::vector<fs::path> inputs(const Args& a, const char* what) {
    if (a.positional.size() < 2) throw UsageError(std::string("geodata ") + what + ": no input files (see lks-calc geodata --help)");
    return {a.positional.begin() + 1, a.positional.end()};
}

// Lists the tiles on stdout, then warns on stderr about those with more than half of their samples
// void. Exactly half gives no warning, as 50 * 2 > 100 is false, and a tile with zero samples is
// passed over before the division. The percentage is cut, not rounded, to one decimal: 2 voids in
// 3 samples give 666.67, floored to 666, shown as 66.6.
void printWritten(const std::vector<TileWritten>& w, const fs::path& dir, const char* suffix, bool terrain) {
    for (const auto& t : w) {
        std::cout << "wrote " << (dir / (t.tile + suffix)).string();
        if (terrain && t.voids)
            std::cout << " (" << t.voids << " void samples" << (t.voidLines.empty() ? "" : "; void throughout: ")
                      << t.voidLines << ")";
        if (!terrain && t.noData) std::cout << " (" << t.noData << " samples without input data)";
        std::cout << "\n";
    }
    // The loader fills a terrain void from the previous sample: a tile of
    // more voids than data reads as made-up terrain, and check calls it so.
    for (const auto& t : w)
        if (t.samples && t.voids * 2 > t.samples)
            std::cerr << "lks-calc: warning: " << t.tile << " is "
                      << formatGeneral(std::floor(1000.0 * t.voids / t.samples) / 10) << " % "
                      << (terrain ? "voids (filled from the previous sample by the loader)"
                                  : "class 15 (no data)")
                      << ": 'geodata check' reports it as voids\n";
    if (w.empty()) std::cout << "no tile written: the inputs hold no data for the tiles asked for\n";
}

void printNotes(const std::vector<std::string>& notes) {
    for (const auto& n : notes) std::cerr << "lks-calc: warning: " << n << "\n";
}

// Lists what importItuMaps wrote, then names the full-model maps it did not find. Their absence is
// only a note and the status stays 0, because sub-model 1 does not use them.
int runItu(const Args& a) {
    if (a.positional.size() != 2) throw UsageError("geodata itu: one SOURCE expected (a ZIP or a folder)");
    const fs::path out = outputOption(a);
    const auto found = importItuMaps(a.positional[1], out, atomicWriter(), progressOption(a, "ITU maps"));
    for (const auto& f : found) std::cout << "wrote " << (out / f.name).string() << " from " << f.origin << "\n";
    std::string absent;
    // Adds a name to absent unless it is among the maps found. The names are paths relative to the
    // GeoData folder, and substr(4) cuts the leading ITU/ for display, so a name passed here must
    // have at least those four characters.
    auto note = [&](const std::string& name) {
        for (const auto& f : found)
            if (f.name == name) return;
        absent += (absent.empty() ? "" : ", ") + name.substr(4);
    };
    for (const GridSpec& g : kSporadicEMapFiles) note(g.fileName);
    note(kTropoClimFile);
    if (!absent.empty())
        std::cout << "not in the package: " << absent << " (only the full model needs them; sub-model 1 runs without)\n";
    return 0;
}

int runTerrain(const Args& a) {
    const auto in = inputs(a, "terrain");
    const fs::path out = outputOption(a);
    ImportOptions opt;
    opt.only = areaOption(a);
    opt.progress = progressOption(a, "terrain tiles");
    // importTerrain reports through pointers to these vectors, so they have to live until the call
    // is over and are read only after it.
    std::vector<std::string> skipped, refused, notes;
    opt.skipped = &skipped;
    opt.refused = &refused;
    opt.notes = &notes;
    const auto written = importTerrain(in, out, atomicWriter(), opt);
    printNotes(notes);
    for (const auto& t : skipped)
        std::cout << "skipped " << t << ": the inputs give fewer than 1 % of its samples (not written)\n";
    // With nothing written, printWritten says that the inputs hold no data. That would contradict
    // the skipped or refused tiles named here, so it is called for an empty list only when both of
    // those are empty too.
    if (!written.empty() || (skipped.empty() && refused.empty())) printWritten(written, out / "SRTM3", ".hgt.zip", true);
    for (const auto& r : refused) std::cerr << "lks-calc: " << r << "\n";
    // A refused tile makes the run fail even if others were written; a skipped one does not.
    return refused.empty() ? 0 : 2;
}

// The class is cast to int so that it prints as a number even if it is stored in a byte type,
// which a stream would show as a character.
void listSchemes() {
    for (const auto& s : landCoverSchemes()) {
        std::cout << s.name << ": " << s.product << "\n";
        for (const auto& e : s.entries)
            std::cout << "  " << e.code << " " << e.sourceName << " -> " << int(e.lksClass) << " "
                      << landCoverName(e.lksClass) << "\n";
        // Codes absent from a scheme's table count as no data, so the listing closes with that
        // rule for each scheme.
        std::cout << "  other codes -> 15 " << landCoverName(kNoDataClass) << "\n";
    }
}

int resolutionOption(const Args& a) {
    if (!a.has("--resolution")) return 1200;
    const double r = a.number("--resolution");
    // The comparison is made on the double, before the cast, so 1200.5 is refused instead of being
    // cut to 1200.
    if (r != 1200 && r != 360 && r != 120) throw UsageError("option --resolution: 1200, 360 or 120 expected");
    return static_cast<int>(r);
}

// Has three modes: listing the schemes, uniform tiles of one class, and import from rasters. The
// listing comes first because it needs neither an output folder nor inputs. Options that belong to
// another mode are mostly refused with a usage error, so a mistaken command stops before any tile
// is written.
int runLandCover(const Args& a) {
    if (a.has("--list-schemes")) {
        listSchemes();
        return 0;
    }
    const fs::path out = outputOption(a);
    const int n = resolutionOption(a);
    if (a.has("--constant")) {
        if (a.positional.size() > 1) throw UsageError("geodata landcover --constant: no input files expected");
        if (a.has("--scheme") || a.has("--table")) throw UsageError("geodata landcover: --constant excludes --scheme and --table");
        const double code = a.number("--constant");
        // The floor test refuses fractions such as 3.5 and also NaN, which is unequal to itself.
        // The range test refuses infinity and keeps the later cast to uint8_t exact. Class 15, no
        // data, is allowed.
        if (code != std::floor(code) || code < 0 || code > 15) throw UsageError("option --constant: a class 0-15 expected");
        const auto area = areaOption(a);
        // Without input rasters nothing else says which tiles to make, so the area is mandatory
        // here.
        if (!area) throw UsageError("geodata landcover --constant: --area S,N,W,E is required");
        const auto written = writeConstantLandCover(static_cast<std::uint8_t>(code), *area, n, a.has("--overwrite"), out,
                                                    atomicWriter(), progressOption(a, "land-cover tiles"));
        for (const auto& t : written) std::cout << "wrote " << (out / "LCV" / (t + ".lcv.zip")).string() << "\n";
        // Tiles of the area that were not written are the ones already there: an area of 6 tiles
        // with 4 written leaves 2 kept. The subtraction is unsigned and relies on written holding
        // no more tiles than the area.
        const std::size_t kept = area->count() - written.size();
        if (kept) std::cout << kept << " existing tiles kept (--overwrite replaces them)\n";
        return 0;
    }
    if (a.has("--overwrite")) throw UsageError("geodata landcover: --overwrite goes with --constant");
    // The two flags are equal when both or neither is given, so this one test catches both
    // mistakes.
    if (a.has("--scheme") == a.has("--table")) throw UsageError("geodata landcover: give either --scheme NAME or --table FILE.csv");
    // Declared outside the branches because scheme may point to it until importLandCover has
    // returned.
    LandCoverScheme table;
    const LandCoverScheme* scheme = nullptr;
    if (a.has("--scheme")) {
        scheme = findLandCoverScheme(*a.get("--scheme"));
        // A null pointer means an unknown name; the message then lists the valid ones.
        if (!scheme) {
            std::string names;
            for (const auto& s : landCoverSchemes()) names += (names.empty() ? "" : ", ") + s.name;
            throw UsageError("unknown land-cover scheme '" + *a.get("--scheme") + "' (known: " + names + ")");
        }
    } else {
        table = readLandCoverTable(*a.get("--table"));
        scheme = &table;
    }
    const auto in = inputs(a, "landcover");
    ImportOptions opt;
    opt.only = areaOption(a);
    opt.progress = progressOption(a, "land-cover tiles");
    std::vector<std::string> skipped, notes;
    opt.skipped = &skipped;
    opt.notes = &notes;
    const auto written = importLandCover(in, *scheme, n, out, atomicWriter(), opt);
    printNotes(notes);
    for (const auto& t : skipped)
        std::cout << "skipped " << t
                  << ": the inputs leave more than 99 % of its samples class 15 (no data) (not written)\n";
    // As for terrain, the message about no data is left out when skipped tiles already explain the
    // empty result.
    if (!written.empty() || skipped.empty()) printWritten(written, out / "LCV", ".lcv.zip", false);
    return 0;
}

// Prints one line per item checked, then a summary. The exit status comes from the report itself;
// the counters here only choose the words and numbers of the summary.
int runCheck(const Args& a) {
    if (a.positional.size() != 2) throw UsageError("geodata check: one GEODATA folder expected");
    if (a.has("--area") && a.has("--dat")) throw UsageError("geodata check: give --area or --dat, not both");
    const fs::path dir = a.positional[1];
    std::optional<TileRange> tiles = areaOption(a);
    if (a.has("--dat")) {
        InitialData id;
        readInitialDataFile(*a.get("--dat"), id);
        // The tiles are those of the link file's map view, the same area lks-calc heights loads
        // when it gets no --area.
        tiles = tilesOfArea(fileMapView(id));
    }
    const CheckReport r = checkGeoData(dir, tiles, progressOption(a, "checked"));
    std::size_t missing = 0, broken = 0, fullOnly = 0;
    for (const auto& i : r.items) {
        std::string name = i.name;
        // Pads the name to 22 characters; taking the larger of the two sizes keeps resize from
        // cutting a longer name.
        name.resize(std::max<std::size_t>(name.size(), 22), ' ');
        std::cout << i.kind << std::string(6 - i.kind.size(), ' ') << name << " "
                  << kStateName[static_cast<int>(i.state)] << ": " << i.detail << "\n";
        // The comparisons add 0 or 1. A missing map that only the full model needs is counted
        // apart, so it does not make the folder incomplete, while a mostly void tile counts as
        // missing because the loader would have to make up its data.
        fullOnly += i.state == DataState::Missing && i.fullModelOnly;
        missing += (i.state == DataState::Missing && !i.fullModelOnly) || i.state == DataState::MostlyVoid;
        broken += i.state == DataState::Broken;
    }
    if (!tiles) std::cout << "(no --area or --dat: only the tile archives present were checked)\n";
    // A status of 0 can still hide absent full-model maps, so this case is tested before the plain
    // "complete".
    if (r.exitCode() == 0 && fullOnly)
        std::cout << "complete for sub-model 1; the full model lacks " << fullOnly << " map(s)\n";
    else if (r.exitCode() == 0)
        std::cout << "complete\n";
    else
        std::cout << (broken ? "broken: " : "incomplete: ") << broken << " broken, " << missing << " missing\n";
    return r.exitCode();
}

}  // namespace

int cmdGeodata(int argc, char** argv) {
    // One spec serves all four subcommands, so the parser cannot tell which option fits which.
    // Rules between options, such as --area against --dat, are therefore checked in the run
    // functions.
    const ArgSpec spec{{"--output", "--area", "--scheme", "--table", "--resolution", "--constant", "--dat"},
                       {"--progress", "--overwrite", "--list-schemes"},
                       {{"-o", "--output"}}};
    const Args a = parseArgs(argc, argv, 2, spec);
    // Without a subcommand, only --help is accepted.
    if (a.positional.empty()) {
        if (a.help) {
            std::cout << kHelp;
            return 0;
        }
        throw UsageError("geodata: a subcommand expected: itu, terrain, landcover or check (see lks-calc geodata --help)");
    }
    const std::string& sub = a.positional.front();
    // Only picks the function; it is called at the end, after the unknown name and the help
    // request are dealt with. Thus geodata terrain --help prints the help without asking for
    // inputs or -o, while an unknown subcommand is an error even with --help.
    int (*run)(const Args&) = sub == "itu"         ? runItu
                              : sub == "terrain"   ? runTerrain
                              : sub == "landcover" ? runLandCover
                              : sub == "check"     ? runCheck
                                                   : nullptr;
    if (!run) throw UsageError("geodata: unknown subcommand '" + sub + "' (itu, terrain, landcover, check)");
    if (a.help) {
        std::cout << kHelp;
        return 0;
    }
    return run(a);
}

}  // namespace lks::cli
