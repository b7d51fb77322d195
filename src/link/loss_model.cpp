/*
 * Chooses between sub-model 1 and the full ITU-R P.2001 model and prepares what the full one
 * needs. The loaders look for the map files first and then read them into a shared, read-only
 * object. For a loss, modelLossDb either calls sub-model 1 directly or reclassifies the profile's
 * zones, assembles a FullPathInput and runs the full model on the maps. The last functions compare
 * the two results and word a warning when they lie far apart.
 */
#include "link/loss_model.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "common/error.hpp"
#include "common/numbers.hpp"

namespace lks {

// The names are the ones parsePropagationModel accepts, so a name written out can be read back.
const char* propagationModelName(PropagationModel model) {
    return model == PropagationModel::full ? "full" : "1";
}

std::optional<PropagationModel> parsePropagationModel(std::string_view text) {
    if (text == "1") return PropagationModel::subModel1;
    if (text == "full") return PropagationModel::full;
    return std::nullopt;
}

// Returns the path of the first file not found, or an empty string when all are present. The
// folder and name are joined as they stand, so geoDataPath must end with a separator.
std::string missingFullModelMap(const std::string& geoDataPath) {
    std::error_code ec;
    auto missing = [&](const char* name) {
        const std::string path = geoDataPath + name;
        // With the error code argument the test does not throw on a file system error; a path that
        // cannot be examined counts as missing.
        return std::filesystem::is_regular_file(path, ec) ? std::string() : path;
    };
    for (const GridSpec& g : kSporadicEMapFiles)
        if (std::string m = missing(g.fileName); !m.empty()) return m;
    return missing(kTropoClimFile);
}

std::shared_ptr<const FullModelMaps> loadFullModel(const std::string& geoDataPath) {
    if (const std::string m = missingFullModelMap(geoDataPath); !m.empty())
        throw Error("Нет карты полной модели ITU-R P.2001: " + m);
    return std::make_shared<const FullModelMaps>(loadFullModelMaps(geoDataPath));
}

// For callers that can do without the full model: missing or unreadable maps give a null pointer
// where loadFullModel throws.
std::shared_ptr<const FullModelMaps> loadFullModelIfPresent(const std::string& geoDataPath) {
    if (!missingFullModelMap(geoDataPath).empty()) return nullptr;
    try {
        return std::make_shared<const FullModelMaps>(loadFullModelMaps(geoDataPath));
    } catch (const Error&) {
        return nullptr;  // sub-model 1 goes on without the comparison; its own maps are read apart
    }
}

// Rewrites the zone codes as 1 for sea, 3 for coastal land and 4 for inland. Distances must ascend
// along the path, since the sweeps measure the reach to the nearest water sample on either side by
// subtraction.
void fullModelZones(std::span<const double> distancesKm, std::span<const double> heightsM,
                    std::span<const std::uint8_t> zones, std::vector<std::uint8_t>& out) {
    // Only the length common to the three inputs is used; empty input gives an empty result.
    const std::size_t n = std::min({distancesKm.size(), heightsM.size(), zones.size()});
    out.resize(n);
    // A profile that knows coastal land already: as given.
    if (std::find(zones.begin(), zones.begin() + static_cast<std::ptrdiff_t>(n), 3) != zones.begin() + static_cast<std::ptrdiff_t>(n)) {
        for (std::size_t i = 0; i < n; ++i) out[i] = zones[i] == 1 || zones[i] == 3 ? zones[i] : 4;
        return;
    }
    // Land low and within reach of a water sample, looked for one sweep each way.
    const auto lowLand = [&](std::size_t i) { return zones[i] != 1 && heightsM[i] < kCoastalLandMaxM; };
    // Starting at minus infinity makes the distance to the sea infinite until a water sample is
    // met, so land before it stays 4 in this sweep.
    double lastSea = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (zones[i] == 1) lastSea = distancesKm[i];
        // With sea at 10 km, a low sample at 12 km is 2 km away and becomes 3 if that is within
        // kCoastalLandMaxKm. Higher ground in between does not matter, as only the sample's own
        // height is tested.
        out[i] = zones[i] == 1 ? 1 : lowLand(i) && distancesKm[i] - lastSea <= kCoastalLandMaxKm ? 3 : 4;
    }
    double nextSea = std::numeric_limits<double>::infinity();
    // The test decrements an unsigned index, so the sweep visits n-1 down to 0 and does not run at
    // all for n = 0.
    for (std::size_t i = n; i-- > 0;) {
        if (zones[i] == 1) nextSea = distancesKm[i];
        if (out[i] == 4 && lowLand(i) && nextSea - distancesKm[i] <= kCoastalLandMaxKm) out[i] = 3;
    }
}

FullPathInput fullPathInput(const PathInput& path, std::span<const std::uint8_t> zones, const PathEnds& ends) {
    FullPathInput in;
    in.path = path;
    // Must follow the copy of `path`, which would otherwise overwrite it. Only a view is stored,
    // so the zone buffer has to outlive the returned input.
    in.path.zones = zones;
    in.txLatDeg = ends.txLatDeg;
    in.txLonDeg = ends.txLonDeg;
    in.rxLatDeg = ends.rxLatDeg;
    in.rxLonDeg = ends.rxLonDeg;
    in.txGainDbi = ends.txGainDbi;
    in.rxGainDbi = ends.rxGainDbi;
    return in;
}

// The input is taken by value, so setting lbOnly does not change the caller's copy.
double fullModelLbDb(FullPathInput in, const GeoClimate& gc, const FullModelMaps& maps) {
    in.lbOnly = true;
    return p2001Full(in, gc, maps).Lb;
}

// `zones` is a work buffer owned by the caller, which can be reused between calls; it, `ends` and
// `fullTerms` play no part for sub-model 1.
double modelLossDb(const LossModel& model, const PathInput& path, const PathEnds& ends, const GeoClimate& gc,
                   std::vector<std::uint8_t>& zones, const FullStationTerms* fullTerms) {
    if (!model.full()) return all2001(path, gc).totalDb;
    if (!model.fullMaps) throw Error("Карты полной модели ITU-R P.2001 не загружены.");
    // Fills the buffer before fullPathInput takes a view of it, because resizing it afterwards
    // could leave that view dangling.
    fullModelZones(path.distances, path.heights, path.zones, zones);
    FullPathInput in = fullPathInput(path, zones, ends);
    in.stationTerms = fullTerms;
    return fullModelLbDb(in, gc, *model.fullMaps);
}

bool subModel1FarFromFull(double subModel1Db, double fullDb) {
    // The sign does not matter and the threshold itself is not yet far; a NaN loss counts as not
    // far.
    return std::fabs(subModel1Db - fullDb) > kSubModel1WarnDb;
}

std::optional<LinkWarning> subModel1Warning(const std::array<double, 2>& subModel1Db,
                                            const std::array<double, 2>& fullDb) {
    // One direction over the threshold is enough, and the text then gives both. Index 0 is the
    // direction 1->2 and index 1 is 2->1.
    if (!subModel1FarFromFull(subModel1Db[0], fullDb[0]) && !subModel1FarFromFull(subModel1Db[1], fullDb[1]))
        return std::nullopt;
    // The differences keep their sign: 182.0 dB against 170.5 dB for the full model shows as 11.5,
    // so a negative number means sub-model 1 gives the smaller loss.
    return LinkWarning{LinkWarningKind::subModel1Only,
                       "Потери по подмодели 1 ITU-R P.2001 отличаются от полной модели на " +
                           formatFixed(subModel1Db[0] - fullDb[0], 1) + " дБ (1->2) и " +
                           formatFixed(subModel1Db[1] - fullDb[1], 1) +
                           " дБ (2->1) при заданной доступности: трасса за горизонтом, рассчитайте по полной "
                           "модели (--model full; в окне: «Настройки», «Модель распространения»)."};
}

}  // namespace lks
