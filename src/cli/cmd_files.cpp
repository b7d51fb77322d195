// show, preset: initial-data files from the command line.
#include <iostream>
#include <span>

#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "common/json.hpp"
#include "files/initial_data_file.hpp"
#include "files/presets.hpp"

namespace lks::cli {

namespace {

void writeStation(JsonWriter& j, const StationParams& s) {
    j.beginObject();
    j.field("lat", s.lat);
    j.field("lon", s.lon);
    j.field("freqGHz", s.freqGHz);
    j.field("txPowerDbm", s.txPowerDbm);
    j.field("antHeightM", s.antHeightM);
    j.field("antGainDbi", s.antGainDbi);
    j.field("sensitivityDbm", s.sensitivityDbm);
    j.endObject();
}

// Writes all elements of station but only names 1 and 2, so the two arrays index differently:
// station 1 is station[1] in the JSON, while its name is stationName[0].
std::string initialDataJson(const InitialData& d) {
    JsonWriter j;
    j.setNonFiniteAsText(true);  // the file as it is: "NaN", "Infinity"
    j.beginObject();
    j.field("mapProvider", std::string_view(d.mapProvider));
    j.field("mapZoom", static_cast<std::int64_t>(d.mapZoom));
    j.key("station").beginArray();
    for (const auto& s : d.station) writeStation(j, s);
    j.endArray();
    j.field("season", static_cast<std::int64_t>(d.season));
    j.field("availabilityPct", d.availabilityPct);
    j.field("polarization", std::string_view(d.polarization));
    j.key("obstacles").beginObject();
    // The span only views the obstacle array, so the data is written straight from d without a
    // copy.
    j.key("start").array(std::span<const double>(d.obstacles.start));
    j.key("height").array(std::span<const double>(d.obstacles.height));
    j.key("end").array(std::span<const double>(d.obstacles.end));
    j.key("kind").array(std::span<const double>(d.obstacles.kind));
    j.endObject();
    j.field("bandwidthMHz", d.bandwidthMHz);
    j.field("signalBase", d.signalBase);
    j.field("spareValue", d.spareValue);
    j.key("stationName").beginArray();
    j.value(std::string_view(d.stationName[1]));
    j.value(std::string_view(d.stationName[2]));
    j.endArray();
    // Without a stored radio the key is left out altogether, not written as null, so a reader must
    // test for its presence.
    if (d.radio) {
        j.key("radio").beginObject();
        j.field("radio", std::string_view(d.radio->radio)).field("channelMHz", d.radio->channelMHz);
        j.endObject();
    }
    j.endObject();
    return j.str();
}

const char* kShowHelp =
    "Usage: lks-calc show FILE.dat\n\n"
    "Reads an initial-data file (or lks.cfg) and prints it as JSON: mapProvider, mapZoom,\n"
    "station (3 objects, [0] the spare slot), season, availabilityPct, polarization,\n"
    "obstacles (start, height, end, kind), bandwidthMHz, signalBase, spareValue,\n"
    "stationName, and radio {radio, channelMHz} when the file stores one. Numbers\n"
    "read back to the same double.\n"
    "Exit status 2 when the file cannot be opened or holds an invalid number.\n";

const char* kPresetHelp =
    "Usage: lks-calc preset NAME -o FILE.dat\n\n"
    "Writes a typical preset as an initial-data file (69 lines). NAME is one of\n"
    "МВ, ДМВ, СМВ, ММВ (or its index 0-3). Fields the preset does not set are 0 or empty.\n\n"
    "Options:\n"
    "  -o, --output FILE   the file to write (replaced through a temporary file)\n";

}  // namespace

// Help is tested before the argument count, so show --help works without a file. The JSON goes to
// stdout only after the whole file has been read; when reading throws an Error, stdout stays empty
// and the exit status is the one fail returns.
int cmdShow(int argc, char** argv) {
    Args a = parseArgs(argc, argv, 2, ArgSpec{});
    if (a.help) {
        std::cout << kShowHelp;
        return 0;
    }
    if (a.positional.size() != 1) return fail("show: expected one FILE.dat (see lks-calc show --help)");
    InitialData d;
    try {
        readInitialDataFile(a.positional[0], d);
    } catch (const Error& e) {
        return fail(e.what());
    }
    std::cout << initialDataJson(d) << "\n";
    return 0;
}

int cmdPreset(int argc, char** argv) {
    ArgSpec spec;
    // The alias maps -o to --output, so the code below looks the option up under its long name
    // only.
    spec.valued = {"--output"};
    spec.aliases = {{"-o", "--output"}};
    Args a = parseArgs(argc, argv, 2, spec);
    if (a.help) {
        std::cout << kPresetHelp;
        return 0;
    }
    if (a.positional.size() != 1) return fail("preset: expected one NAME (see lks-calc preset --help)");
    std::string out = a.required("--output");
    const std::string& name = a.positional[0];
    // The name is tried first and the index is a fallback, so presetIndex decides whenever it
    // knows the text.
    std::optional<int> index = presetIndex(name);
    // Accepts exactly one digit below kPresetCount: "2" becomes '2' - '0' = 2, while "02" fails on
    // its length and goes on to the error below.
    if (!index && name.size() == 1 && name[0] >= '0' && name[0] < '0' + kPresetCount) index = name[0] - '0';
    if (!index) return fail("preset: unknown preset '" + name + "' (МВ, ДМВ, СМВ or ММВ)");
    // The preset is laid over a freshly constructed InitialData, so whatever applyPreset leaves
    // alone is written with its initial value.
    InitialData d;
    applyPreset(d, *index);
    // By now the name is known to be valid, so a mistyped preset never touches the output file.
    try {
        writeInitialDataFile(out, d);
    } catch (const Error& e) {
        return fail(e.what());
    }
    return 0;
}

}  // namespace lks::cli
