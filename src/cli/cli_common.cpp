/*
 * Gives the commands checked values from raw option text: a map area, the GeoData folder and a
 * loss model with its maps. Bad text ends in UsageError, while softer problems, such as a zoom
 * outside the map's levels or missing tiles, become one warning line on stderr and the run goes
 * on.
 */
#include "cli/cli_common.hpp"

#include <cmath>
#include <iostream>
#include <string_view>
#include <vector>

#include "common/numbers.hpp"
#include "files/config.hpp"
#include "terrain/view_area.hpp"

namespace lks::cli {

VisibleArea parseArea(const std::string& text) {
    std::vector<double> v;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t comma = text.find(',', pos);
        // After a trailing comma pos equals the text's length, which substr accepts and answers
        // with an empty item.
        const std::string_view item =
            std::string_view(text).substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const auto d = parseStrict(item);
        if (!d) throw UsageError("option --area: four numbers S,N,W,E expected: " + text);
        v.push_back(*d);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    if (v.size() != 4) throw UsageError("option --area: four numbers S,N,W,E expected: " + text);
    VisibleArea a;
    a.visibleSouth = v[0];
    a.visibleNorth = v[1];
    a.visibleWest = v[2];
    a.visibleEast = v[3];
    // The negated comparisons also refuse equal edges and NaN, which a plain >= test would let
    // through.
    if (!(a.visibleSouth < a.visibleNorth) || !(a.visibleWest < a.visibleEast))
        throw UsageError("option --area: S must be below N and W below E: " + text);
    if (a.visibleSouth < -90 || a.visibleNorth > 90) throw UsageError("option --area: latitudes within ±90° expected: " + text);
    // Tiles run from W180 to E179: an edge beyond ±180° lies across the
    // meridian, which the loader refuses; an east edge on 180° itself is the
    // east edge of the E179 tiles.
    VisibleArea wrapped = a;
    // Wrapping only serves the check: W 175, E 185 becomes W 175, E -175, so the east edge falls
    // west of the west edge. The caller's area keeps its own values.
    if (wrapped.visibleWest < -180) wrapped.visibleWest += 360;
    if (wrapped.visibleEast > 180) wrapped.visibleEast -= 360;
    checkAreaNotAcross180(wrapped);
    // floor(180) would name a tile column 180; the largest double below it still floors to 179.
    // This comes after the check, which sees the edge as entered.
    if (a.visibleEast == 180) a.visibleEast = std::nextafter(180.0, 0.0);
    return a;
}

VisibleArea fileMapView(const InitialData& id) {
    if (const std::string warning = mapZoomWarning(id.mapZoom); !warning.empty())
        std::cerr << "lks-calc: warning: " << warning << "\n";
    // The centre is the plain mean of the two latitudes and longitudes, and the stations sit at
    // indices 1 and 2.
    return visibleArea(clampMapZoom(id.mapZoom), (id.station[1].lat + id.station[2].lat) / 2,
                       (id.station[1].lon + id.station[2].lon) / 2);
}

std::string geoDataOption(const Args& args) {
    const std::string path = args.required("--geodata");
    return path.empty() ? "/" : geoDataFolder(path);
}

PropagationModel modelOption(const Args& args) {
    const auto text = args.get(kModelOption);
    if (!text) return PropagationModel::subModel1;
    const auto model = parsePropagationModel(*text);
    if (!model) throw UsageError("--model must be 1 or full");
    return *model;
}

const char* const kModelHelp =
    "  --model 1|full        the loss model: 1 (default) ITU-R P.2001 sub-model 1\n"
    "                        alone; full: the whole Recommendation (sub-models 1 to\n"
    "                        4 combined), which needs the maps ITU/FoEs0.1.txt,\n"
    "                        FoEs01.txt, FoEs10.txt, FoEs50.txt and TropoClim.txt;\n"
    "                        the JSON then says \"model\": \"full\". With sub-model 1\n"
    "                        and those maps present, a warning names the option\n"
    "                        where the full model differs by more than 3 dB\n";

LossModel lossModelOption(const Args& args, const std::string& geoDataPath) {
    LossModel m;
    m.model = modelOption(args);
    // The model is stored first because full() picks the loader: with --model full the maps are
    // required, otherwise they are loaded only if present.
    m.fullMaps = m.full() ? loadFullModel(geoDataPath) : loadFullModelIfPresent(geoDataPath);
    return m;
}

void warnMissingTiles(const LoadReport& report) {
    if (report.missingTerrain.empty() && report.missingLandCover.empty()) return;
    std::string line = "lks-calc: warning:";
    if (!report.missingTerrain.empty()) {
        line += " no terrain tile for";
        for (const auto& t : report.missingTerrain) line += " " + t;
        line += " (taken as sea level);";
    }
    if (!report.missingLandCover.empty()) {
        line += " no land-cover tile for";
        for (const auto& t : report.missingLandCover) line += " " + t;
        line += " (taken as water);";
    }
    // Both parts above end in ';', and the last one is turned into the newline. The early return
    // guarantees that at least one part was added, so the ':' of the prefix is never overwritten.
    line.back() = '\n';
    std::cerr << line;
}

}  // namespace lks::cli
