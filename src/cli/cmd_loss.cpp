// loss: ITU-R P.2001 sub-model 1 (or the full model) on a profile given as CSV
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "cli/json_out.hpp"
#include "common/error.hpp"
#include "common/input_file.hpp"
#include "common/json.hpp"
#include "common/numbers.hpp"
#include "link/initial_data.hpp"
#include "link/loss_model.hpp"
#include "propagation/geoclimate.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_detail.hpp"

namespace lks::cli {

namespace {

// Computes the transmission loss of one path from a CSV ground profile and prints the loss terms
// with the intermediate values as JSON. The options are parsed and range-checked first, then the
// profile, the geoclimatic values and, for the full model, its maps are read. Sub-model 1 runs in
// both modes; the full model is added to it and does not replace it. Bad values found here go
// through fail(), whose result becomes the exit status, while errors thrown by the readers are
// caught and take the same way. Nothing but the help text is printed to stdout before the final
// check of the numbers.
const char* kLossHelp =
    "Usage: lks-calc loss PROFILE.csv --freq GHZ --htx M --hrx M --pol V|H\n"
    "                     --availability PCT --lat DEG --lon DEG --geodata DIR\n"
    "                     [--tx LAT,LON --rx LAT,LON] [--gtx DBI --grx DBI]\n"
    "                     [--model 1|full]\n\n"
    "Basic transmission loss of one path by ITU-R P.2001 sub-model 1.\n"
    "PROFILE.csv starts with the header 'distance_km,height_m,zone' and has one\n"
    "point a line: distance from the transmitter (km, not decreasing), ground\n"
    "height (m above sea level) and zone (1 water, anything else land); at least\n"
    "3 points. The transmitter stands at the first point, the receiver at the last.\n\n"
    "Options:\n"
    "  --freq GHZ            frequency, GHz\n"
    "  --htx M, --hrx M      antenna heights above ground, m\n"
    "  --pol V|H             polarisation\n"
    "  --availability PCT    time percentage the loss is not exceeded, %\n"
    "  --lat DEG, --lon DEG  middle of the path, where the ITU maps are read\n"
    "                        (default: the middle of the great circle --tx to --rx)\n"
    "  --geodata DIR         the GeoData folder (holding ITU/)\n"
    "  --tx LAT,LON          the transmitter's position, degrees\n"
    "  --rx LAT,LON          the receiver's position, degrees\n"
    "  --gtx DBI, --grx DBI  the antennas' gains towards each other (default 0)\n"
    "  --model 1|full        1 (default): sub-model 1; full: the whole\n"
    "                        Recommendation, which needs --tx, --rx and the maps\n"
    "                        ITU/FoEs*.txt and ITU/TropoClim.txt; the JSON then\n"
    "                        holds \"fullModel\": Lb (the sub-models combined), Lbm1\n"
    "                        ... Lbm4 (sub-models 1 to 4), Lba (ducting and layer\n"
    "                        reflection), Lbs (troposcatter), Lbes1, Lbes2 (sporadic-E\n"
    "                        of one and two hops), dB, null where a sub-model gives\n"
    "                        no finite loss. Zones: a profile with a point of zone 3\n"
    "                        (coastal land) is taken as given (1 sea, 3 coastal, other\n"
    "                        land inland); otherwise land below 100 m within 50 km of\n"
    "                        a water point is coastal, other land inland.\n\n"
    "Prints JSON: the loss terms, geoClimate and intermediate values.\n"
    "Exit status 2 on bad options, a bad CSV line or a missing map file.\n";

// P.2001 is a model for paths up to about 1000 km.
constexpr double kMaxPathKm = 1000;
// Bounds the ground height in both directions, so -10000 and 10000 m are still accepted.
constexpr double kMaxTerrainM = 10000;

// Three parallel vectors: index i is the same profile point in each. After readProfileCsv they
// have equal length, at least 3 points, and distances that never decrease.
struct ProfileCsv {
    std::vector<double> distances, heights;
    std::vector<std::uint8_t> zones;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The result points into the caller's text and is valid only as long as that text is. Cutting
    // '\r' at the end lets files with Windows line ends pass.
    return s;
}

// Reads line by line and throws an Error naming the file and line at the first bad cell, so a
// caller gets either a fully checked profile or none. The size limit passed to the file reader is
// 64 * 2^20 = 67108864 bytes.
ProfileCsv readProfileCsv(const std::string& path) {
    // Only a plain file is read (a FIFO would block); profiles are small.
    std::istringstream in(readInputFile(path, std::size_t{64} << 20));
    ProfileCsv p;
    std::string line;
    long lineNo = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string_view s = trimmed(line);
        // Some editors put a UTF-8 byte order mark at the start of the file. It is cut off on the
        // first line, as the header comparison below is exact and would fail on it.
        if (lineNo == 1 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
        if (!header) {
            if (s != "distance_km,height_m,zone")
                throw Error(path + " line " + std::to_string(lineNo) +
                            ": expected the header 'distance_km,height_m,zone'");
            header = true;
            continue;
        }
        // Blank lines are skipped between points and at the end, but lineNo has already counted
        // them, so messages match what an editor shows.
        if (s.empty()) continue;
        // The cells are views into line, so they must be used up before the next getline
        // overwrites it.
        std::vector<std::string_view> cells;
        // Splits at every comma and keeps empty cells: "1.5,200," gives "1.5", "200" and "". That
        // passes the count of three, and the empty cell is left to the number parser.
        for (std::size_t start = 0;;) {
            std::size_t comma = s.find(',', start);
            cells.push_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        const std::string where = path + " line " + std::to_string(lineNo) + ": ";
        if (cells.size() != 3) throw Error(where + "expected 3 cells, found " + std::to_string(cells.size()));
        static const char* const names[3] = {"distance_km", "height_m", "zone"};
        double v[3];
        for (int k = 0; k < 3; ++k) {
            auto num = parseStrict(cells[k]);
            if (!num) throw Error(where + names[k] + " '" + std::string(trimmed(cells[k])) + "' is not a number");
            v[k] = *num;
        }
        // The range tests are written as a negated "inside" condition because comparisons with NaN
        // are false. In this form a NaN is refused, while "v < 0 || v > max" would let it through.
        if (!(v[0] >= 0 && v[0] <= kMaxPathKm))
            throw Error(where + "distance_km must lie between 0 and " + formatGeneral(kMaxPathKm));
        if (!(std::fabs(v[1]) <= kMaxTerrainM))
            throw Error(where + "height_m must lie between -" + formatGeneral(kMaxTerrainM) + " and " +
                        formatGeneral(kMaxTerrainM));
        // The range is tested before the cast to int, which would be undefined for a huge value.
        // 2.5 is refused because its cast gives 2, and what passes fits the 8-bit zone.
        if (!(v[2] >= 0 && v[2] <= 255 && v[2] == static_cast<int>(v[2])))
            throw Error(where + "zone must be a whole number from 0 to 255");
        // Equal distances are allowed, so two points may share a position, as at a vertical step
        // in the ground.
        if (!p.distances.empty() && v[0] < p.distances.back())
            throw Error(where + "distance " + formatGeneral(v[0]) + " is smaller than the one before");
        p.distances.push_back(v[0]);
        p.heights.push_back(v[1]);
        p.zones.push_back(static_cast<std::uint8_t>(v[2]));
    }
    // Reached without a header only when the file has no lines at all, since a wrong first line
    // has already thrown.
    if (!header) throw Error(path + " line 1: expected the header 'distance_km,height_m,zone'");
    if (p.distances.size() < 3)
        throw Error(path + " line " + std::to_string(lineNo) + ": at least 3 profile points are needed, found " +
                    std::to_string(p.distances.size()));
    return p;
}

// Writes a complete object as a value, so the caller must have written its key just before. The
// figures come from the detail record that all2001 filled for sub-model 1, also when the full
// model was asked for.
void writeIntermediate(JsonWriter& w, const P2001Detail& x) {
    const PathGeometry& g = x.geometry;
    w.beginObject();
    w.key("geometry").beginObject()
        .field("n", static_cast<int>(g.n))
        .field("pathKm", g.pathKm)
        .field("freqGHz", g.freqGHz)
        .field("polarization", g.polarization)
        .field("wavelengthM", g.wavelengthM)
        .field("seaFraction", g.seaFraction)
        .field("midGroundM", g.midGroundM)
        .field("txAltM", g.txAltM)
        .field("rxAltM", g.rxAltM)
        .field("hiAltM", g.hiAltM)
        .field("loAltM", g.loAltM)
        .field("inclination", g.inclination)
        .field("losPath", g.losPath)
        .field("txHorizonIdx", static_cast<int>(g.txHorizonIdx))
        .field("rxHorizonIdx", static_cast<int>(g.rxHorizonIdx))
        .field("txHorizonKm", g.txHorizonKm)
        .field("rxHorizonKm", g.rxHorizonKm)
        .field("txElevMrad", g.txElevMrad)
        .field("rxElevMrad", g.rxElevMrad)
        .field("txEffHeightM", g.txEffHeightM)
        .field("rxEffHeightM", g.rxEffHeightM)
        .endObject();
    w.field("Ldsph", x.ldsphDb).field("Lbulla", x.lbullaDb).field("Lbulls", x.lbullsDb);
    w.field("P0", x.rain.rainProbPct).field("Q0ca", x.q0caPct);
    const RainState& r = x.rain;
    w.key("rain").beginObject()
        .field("rainPossible", r.rainPossible)
        .field("effK", r.effK)
        .field("effAlpha", r.effAlpha)
        .field("classCount", static_cast<int>(r.classCount));
    // The class arrays are filled up to classCount, and just that part is printed. The two lists
    // have equal length and belong together index by index.
    w.key("classG").array(std::span<const double>(r.classG.data(), static_cast<std::size_t>(r.classCount)));
    w.key("classP").array(std::span<const double>(r.classP.data(), static_cast<std::size_t>(r.classCount)));
    w.endObject();
    w.endObject();
}

// "LAT,LON" in degrees.
bool parsePosition(const std::string& text, double& lat, double& lon) {
    // The first comma splits the text, and what follows it goes to the number parser as one piece.
    // lat and lon are written only after both numbers pass, so a failure leaves the caller's
    // values unchanged.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    const auto a = parseStrict(std::string_view(text).substr(0, comma));
    const auto b = parseStrict(std::string_view(text).substr(comma + 1));
    if (!a || !b || !(*a >= -90 && *a <= 90) || !(*b >= -180 && *b <= 180)) return false;
    lat = *a;
    lon = *b;
    return true;
}

// The middle of the great-circle arc between two positions, degrees.
void greatCircleMiddle(double lat1, double lon1, double lat2, double lon2, double& lat, double& lon) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    double x = 0, y = 0, z = 0;
    // Adds the unit vectors of the two points; the sum points at the middle of the shorter arc.
    // For (0, 0) and (0, 90) it is (1, 1, 0), which gives latitude 0 and longitude 45. Averaging
    // the degrees would go wrong across the 180th meridian: 170 and -170 would give 0 instead of
    // 180.
    for (const auto& [la, lo] : {std::pair{lat1, lon1}, std::pair{lat2, lon2}}) {
        x += std::cos(la * kRad) * std::cos(lo * kRad);
        y += std::cos(la * kRad) * std::sin(lo * kRad);
        z += std::sin(la * kRad);
    }
    // atan2 needs just the direction, so the sum does not have to be scaled back to length 1.
    lat = std::atan2(z, std::hypot(x, y)) / kRad;
    lon = std::atan2(y, x) / kRad;
}

// A sub-model may have no finite loss on a path, which is a valid outcome. Such a value is written
// as null and never handed to value(), so it does not trip the non-finite check at the end of
// cmdLoss.
void writeFullModel(JsonWriter& w, const FullLoss& f) {
    w.key("fullModel").beginObject();
    const std::pair<const char*, double> values[] = {{"Lb", f.Lb},       {"Lbm1", f.Lbm1}, {"Lbm2", f.Lbm2},
                                                     {"Lbm3", f.Lbm3},   {"Lbm4", f.Lbm4}, {"Lba", f.Lba},
                                                     {"Lbs", f.Lbs},     {"Lbes1", f.Lbes1}, {"Lbes2", f.Lbes2}};
    for (const auto& [key, v] : values) {
        w.key(key);
        if (std::isfinite(v))
            w.value(v);
        else
            w.null();
    }
    w.endObject();
}

}  // namespace

int cmdLoss(int argc, char** argv) {
    ArgSpec spec;
    spec.valued = {"--freq", "--htx", "--hrx", "--pol", "--availability", "--lat", "--lon", "--geodata",
                   "--tx", "--rx", "--gtx", "--grx", "--model"};
    Args a = parseArgs(argc, argv, 2, spec);
    if (a.help) {
        std::cout << kLossHelp;
        return 0;
    }
    if (a.positional.size() != 1) return fail("loss: expected one PROFILE.csv (see lks-calc loss --help)");
    PropagationModel model = PropagationModel::subModel1;
    if (const auto m = a.get("--model")) {
        const auto parsed = parsePropagationModel(*m);
        if (!parsed) return fail("loss: --model must be 1 or full");
        model = *parsed;
    }
    const bool full = model == PropagationModel::full;
    // One of --tx and --rx is enough to set this, and both are then asked for through required(),
    // so half a pair is not ignored.
    const bool ends = a.has("--tx") || a.has("--rx");
    if (full && !(a.has("--tx") && a.has("--rx"))) return fail("loss: --model full needs --tx LAT,LON and --rx LAT,LON");
    PathEnds pathEnds;
    if (ends) {
        if (!parsePosition(a.required("--tx"), pathEnds.txLatDeg, pathEnds.txLonDeg))
            return fail("loss: --tx must be LAT,LON in degrees (latitude -90 ... 90, longitude -180 ... 180)");
        if (!parsePosition(a.required("--rx"), pathEnds.rxLatDeg, pathEnds.rxLonDeg))
            return fail("loss: --rx must be LAT,LON in degrees (latitude -90 ... 90, longitude -180 ... 180)");
    }
    // The gains travel in pathEnds, which only the full model reads. They are range-checked in
    // both modes all the same.
    pathEnds.txGainDbi = a.has("--gtx") ? a.number("--gtx") : 0;
    pathEnds.rxGainDbi = a.has("--grx") ? a.number("--grx") : 0;
    if (!(std::fabs(pathEnds.txGainDbi) <= 100) || !(std::fabs(pathEnds.rxGainDbi) <= 100))
        return fail("loss: --gtx and --grx must lie between -100 and 100 dBi");
    const double freq = a.number("--freq");
    const double htx = a.number("--htx"), hrx = a.number("--hrx");
    const double avail = a.number("--availability");
    double lat = 0, lon = 0;
    // Giving either --lat or --lon means both are read, and they win over the computed middle. The
    // middle is used when both are absent and the two ends are known.
    if (a.has("--lat") || a.has("--lon") || !ends) {
        lat = a.number("--lat");
        lon = a.number("--lon");
    } else {
        greatCircleMiddle(pathEnds.txLatDeg, pathEnds.txLonDeg, pathEnds.rxLatDeg, pathEnds.rxLonDeg, lat, lon);
    }
    const std::string pol = a.required("--pol");
    std::string geoData = a.required("--geodata");
    // The ranges of the window's input fields.
    if (!inRange(FieldId::Freq1, freq)) return fail("loss: --freq must lie between 0.03 and 50 GHz");
    // The field range of the first antenna serves for both heights.
    if (!inRange(FieldId::AntHeight1, htx) || !inRange(FieldId::AntHeight1, hrx))
        return fail("loss: --htx and --hrx must lie above 0 and at most 8000 m");
    if (pol != "V" && pol != "H") return fail("loss: --pol must be V or H");
    if (!inRange(FieldId::Availability, avail)) return fail("loss: --availability must lie between 0.001 and 99.999 %");
    if (!(lat >= -90 && lat <= 90)) return fail("loss: --lat must lie between -90 and 90");
    if (!(lon >= -180 && lon <= 180)) return fail("loss: --lon must lie between -180 and 180");
    // The path is handed on with a separator at its end. Both kinds of slash count as one, and an
    // empty path stays empty, since adding '/' would turn it into the root folder.
    if (!geoData.empty() && geoData.back() != '/' && geoData.back() != '\\') geoData += '/';

    // These are declared outside the try block because the calculation after it needs them. The
    // block covers the reading steps, and only errors of type Error become a message here.
    ProfileCsv prof;
    GeoClimate gc;
    std::shared_ptr<const FullModelMaps> fullMaps;
    try {
        prof = readProfileCsv(a.positional[0]);
        gc = geoClimateAt(avail, lat, lon, geoData);
        if (full) fullMaps = loadFullModel(geoData);
    } catch (const Error& e) {
        return fail(e.what());
    }
    PathInput in{prof.distances, prof.heights, prof.zones, freq, htx, hrx, pol};
    P2001Detail x;
    // This runs for --model full too: the top-level terms and "intermediate" in the JSON are
    // always those of sub-model 1, and the full model's figures stand apart in "fullModel".
    const LossTerms t = all2001(in, gc, &x);
    FullLoss fullLoss;
    // fullMaps was loaded under the same condition, so the two tests must stay in step. The
    // adapted zone codes go into a vector of their own, apart from the codes used for sub-model 1.
    if (full) {
        std::vector<std::uint8_t> zones;
        fullModelZones(in.distances, in.heights, in.zones, zones);
        fullLoss = p2001Full(fullPathInput(in, zones, pathEnds), gc, *fullMaps);
    }

    JsonWriter w;
    w.beginObject()
        .field("totalDb", t.totalDb)
        .field("freeSpaceDb", t.freeSpaceDb)
        .field("diffractionDb", t.diffractionDb)
        .field("fadeDb", t.fadeDb)
        .field("rainVapourWeight", t.rainVapourWeight)
        .field("vapourRainDb", t.vapourRainDb)
        .field("vapourDb", t.vapourDb)
        .field("gasDb", t.gasDb);
    if (full) writeFullModel(w, fullLoss);
    w.key("geoClimate");
    writeGeoClimate(w, gc);
    w.key("intermediate");
    writeIntermediate(w, x);
    w.endObject();
    // The check comes after the last value is written, so one non-finite number anywhere outside
    // "fullModel" stops the output.
    if (w.nonFiniteCount() > 0)
        return fail("loss: the model gave " + std::to_string(w.nonFiniteCount()) +
                    " non-finite values: the input lies outside the model's range");
    std::cout << w.str() << "\n";
    return 0;
}

}  // namespace lks::cli
