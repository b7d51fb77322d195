// area, profile
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "cli/cli_common.hpp"
#include "cli/commands.hpp"
#include "common/json.hpp"
#include "common/numbers.hpp"
#include "files/initial_data_file.hpp"
#include "common/error.hpp"
#include "link/profile.hpp"
#include "link/run.hpp"
#include "terrain/hgt_map.hpp"
#include "terrain/view_area.hpp"

namespace lks::cli {

namespace {

const char* const kAreaHelp =
    "Usage: lks-calc area --lat DEG --lon DEG --zoom Z\n\n"
    "Prints the visible area of the 512 x 512 map view centred on (lat, lon) at\n"
    "the integer zoom Z (web mercator, 256-pixel tiles) as JSON: visibleNorth,\n"
    "visibleSouth, visibleWest, visibleEast (degrees).\n";

const char* const kProfileHelp =
    "Usage: lks-calc profile FILE.dat --geodata DIR [--area S,N,W,E]\n\n"
    "Loads the SRTM3 and land-cover tiles of the area from the GeoData folder DIR\n"
    "and prints the path profile between the file's two stations (with their\n"
    "azimuths and the file's obstacles) as JSON. Without --area the area is the\n"
    "512 x 512 map view at the file's zoom centred between the stations.\n"
    "Missing tile archives are reported on stderr (taken as sea level / water).\n";

// The option is read as a double so that a fraction can be told from an integer: 7.5 differs from
// its floor 7 and is refused, while 7.0 passes.
int parseZoom(const Args& a) {
    const double z = a.number("--zoom");
    // A NaN is refused as well, since it compares unequal to its own floor. The range check also
    // keeps the cast to int below defined, because an infinity equals its floor and is stopped
    // only by z > 30.
    if (z != std::floor(z) || z < 0 || z > 30) throw UsageError("option --zoom: an integer from 0 to 30 expected");
    return static_cast<int>(z);
}

// Adds four members to an object that the caller has already opened and will close.
void writeArea(JsonWriter& w, const VisibleArea& a) {
    w.field("visibleNorth", a.visibleNorth)
        .field("visibleSouth", a.visibleSouth)
        .field("visibleWest", a.visibleWest)
        .field("visibleEast", a.visibleEast);
}

}  // namespace

// Help is answered before the positional arguments, the zoom and the coordinates are checked.
int cmdArea(int argc, char** argv) {
    const Args a = parseArgs(argc, argv, 2, {{"--lat", "--lon", "--zoom"}, {}});
    if (a.help) {
        std::cout << kAreaHelp;
        return 0;
    }
    if (!a.positional.empty()) throw UsageError("area: unexpected argument " + a.positional.front());
    const int zoom = parseZoom(a);
    const double lat = a.number("--lat"), lon = a.number("--lon");
    // The range is tested in negated form because both comparisons are false for a NaN, which is
    // then refused too; lat < -90 || lat > 90 would let it through. The longitude check works the
    // same way.
    if (!(lat >= -90 && lat <= 90)) throw UsageError("option --lat: a latitude from -90 to 90 expected");
    if (!(lon >= -180 && lon <= 180)) throw UsageError("option --lon: a longitude from -180 to 180 expected");
    const VisibleArea area = visibleArea(zoom, lat, lon);
    JsonWriter w;
    w.beginObject();
    writeArea(w, area);
    w.endObject();
    std::cout << w.str() << "\n";
    return 0;
}

// The JSON is built in memory and written to stdout as the last step, so an exception on the way
// leaves no partial document there.
int cmdProfile(int argc, char** argv) {
    const Args a = parseArgs(argc, argv, 2, {{"--geodata", "--area"}, {}});
    if (a.help) {
        std::cout << kProfileHelp;
        return 0;
    }
    if (a.positional.size() != 1) throw UsageError("profile: one initial-data file expected (see lks-calc profile --help)");
    const std::string geoDataPath = geoDataOption(a);

    InitialData id;
    readInitialDataFile(a.positional.front(), id);
    checkProfileInputs(id);
    // The two ends of the path sit at indices 1 and 2, which matches the 12 and 21 in the output
    // names. Both are references into id, so id must outlive them.
    const StationParams& s1 = id.station[1];
    const StationParams& s2 = id.station[2];

    // Without --area: the view as "Очистить всё" centres it, between the stations.
    const VisibleArea area = a.has("--area")
                                 ? parseArea(*a.get("--area"))
                                 : fileMapView(id);
    // Handed to the loader by pointer and read by warnMissingTiles right after, so it must be
    // passed on only once the load has returned.
    LoadReport report;
    const HeightGrid grid = loadHeightGrid(area, geoDataPath, {}, &report);
    warnMissingTiles(report);

    const PathProfile p = samplePathProfile(grid, id, s1.lat, s1.lon, s2.lat, s2.lon, {true, true});
    JsonWriter w;
    w.beginObject();
    w.field("lengthKm", p.lengthKm).field("intervals", p.intervals).field("stepKm", p.stepKm);
    w.key("sampleLat").array(p.sampleLat);
    w.key("sampleLon").array(p.sampleLon);
    w.key("terrain").array(p.terrain);
    w.key("sampleCover").array(p.sampleCover);
    w.key("vegetation").array(p.vegetation);
    w.key("buildings").array(p.buildings);
    w.key("zone12").array(p.zone12);
    w.key("height12").array(p.height12);
    w.field("azimuth12", p.azimuth12).field("azimuth21", p.azimuth21);
    // The cast names the integer overload of value(); an unsigned size, for example, would be
    // ambiguous between the overloads for double, int, std::int64_t and bool.
    w.field("samplesOutsideArea", static_cast<std::int64_t>(p.samplesOutsideArea));
    w.endObject();
    // Only a warning, as these samples still have heights and the profile is printed in full.
    if (p.samplesOutsideArea > 0)
        std::cerr << "lks-calc: warning: " << p.samplesOutsideArea << " of " << p.terrain.size()
                  << " profile samples lie outside the loaded area (terrain taken from its edge)\n";
    // The writer has put null in place of each non-finite number and counted it, so the count is
    // complete only after the last array. Throwing before the output keeps stdout empty, and
    // main() reports the message.
    if (w.nonFiniteCount() > 0)
        throw Error("profile: " + std::to_string(w.nonFiniteCount()) + " non-finite values in the profile");
    std::cout << w.str() << "\n";
    return 0;
}

}  // namespace lks::cli
