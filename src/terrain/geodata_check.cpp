// What a calculation in a GeoData folder would find there.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "propagation/full_maps.hpp"
#include "propagation/itu_maps.hpp"
#include "terrain/geodata_detail.hpp"
#include "terrain/hgt_map.hpp"

namespace lks {

using namespace geodata;

namespace {

// Grades one terrain tile through a chain of early returns: no tile gives Missing, a thrown Error
// gives Broken, a majority of voids gives MostlyVoid, and the rest stay Ok with a note on their
// voids. The Error is caught here so that one bad archive becomes an item and the check goes on to
// the next tile.
CheckItem checkTerrain(const std::string& base, const std::string& tile) {
    CheckItem item{"SRTM3", tile, DataState::Ok, ""};
    std::vector<std::uint8_t> bytes;
    try {
        if (!readTerrainTile(terrainArchivePath(base, tile), tile, bytes)) {
            item.state = DataState::Missing;
            item.detail = "taken as sea level (0 m)";
            return item;
        }
    } catch (const Error& e) {
        item.state = DataState::Broken;
        item.detail = e.what();
        return item;
    }
    // A sample is two bytes, high byte first, and 80 00 (−32768) marks a void. The bound i + 1
    // keeps an odd last byte from being read past the end.
    std::size_t voids = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == 0x80 && bytes[i + 1] == 0x00) ++voids;
    const std::size_t samples = bytes.size() / 2;
    // A strict majority: of 1442401 samples (1201 x 1201), 721200 voids still pass and 721201 do
    // not.
    if (voids * 2 > samples) {
        // The loader would fill it from the previous sample: made-up terrain.
        item.state = DataState::MostlyVoid;
        // The percentage is cut to one decimal, not rounded, so 1442400 of 1442401 shows as 99.9
        // and 100 appears only when there is no real sample left.
        item.detail = std::to_string(voids) + " of " + std::to_string(samples) + " samples are voids (" +
                      formatGeneral(std::floor(1000.0 * voids / samples) / 10) +
                      " %), filled from the previous sample by the loader: get a better tile";
        return item;
    }
    if (!voids) {
        item.detail = "1201 x 1201";
        return item;
    }
    // One flag per sample in file order, so row r, column c is at r * side + c, the layout
    // voidLinesText indexes.
    std::vector<bool> isVoid(samples);
    for (std::size_t i = 0; i < samples; ++i) isVoid[i] = bytes[2 * i] == 0x80 && bytes[2 * i + 1] == 0x00;
    const std::string lines = voidLinesText(isVoid, kTileSamples);
    // The loader takes a void as the sample before it in the file: for a
    // lone void that is its western neighbour, but a void row becomes one
    // height repeated, and a void west column the east end of the row above.
    item.detail = std::to_string(voids) + " void samples" +
                  (lines.empty() ? " (filled from the western neighbour)"
                                 : "; void throughout: " + lines +
                                       " (each void reads as the sample before it in the file: made-up heights there)");
    return item;
}

// Same ladder as checkTerrain, with one byte per sample. The reader sets n, the number of
// intervals along a side, so a side has n + 1 samples.
CheckItem checkLandCover(const std::string& base, const std::string& tile) {
    CheckItem item{"LCV", tile, DataState::Ok, ""};
    std::vector<std::uint8_t> bytes;
    int n = 0;
    try {
        if (!readLandCoverTile(landCoverArchivePath(base, tile), tile, bytes, n)) {
            item.state = DataState::Missing;
            item.detail = "taken as water";
            return item;
        }
    } catch (const Error& e) {
        item.state = DataState::Broken;
        item.detail = e.what();
        return item;
    }
    // A 121² tile may carry bytes beyond its samples, which the loader ignores.
    const std::size_t samples = std::min(bytes.size(), static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1));
    // The minimum taken above keeps this end iterator inside bytes when the data are shorter than
    // the grid, and leaves trailing bytes out of the count when they are longer.
    const auto voids = static_cast<std::size_t>(
        std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples), kNoDataClass));
    if (voids * 2 > samples) {
        item.state = DataState::MostlyVoid;
        item.detail = std::to_string(voids) + " of " + std::to_string(samples) + " samples are class 15, no data (" +
                      formatGeneral(std::floor(1000.0 * voids / samples) / 10) + " %): get a better tile";
        return item;
    }
    item.detail = std::to_string(n + 1) + " x " + std::to_string(n + 1);
    if (voids) item.detail += " (" + std::to_string(voids) + " samples class 15, no data)";
    return item;
}

// Tile names of the archives in a folder: "<tile><suffix>".
std::vector<std::string> archivesIn(const fs::path& dir, const std::string& suffix) {
    // The set gives a sorted list, since a folder is iterated in no fixed order.
    std::set<std::string> names;
    std::error_code ec;
    // The error_code overloads make an absent folder an empty list instead of an exception.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string f = it->path().filename().string();
        // The length test comes first because compare(7, ...) throws on a shorter name, and
        // tileFromName is tested before it is dereferenced. tileFromName takes either letter case,
        // and both N00 and S00 as latitude 0, so the round trip through tileName lets just one
        // spelling of a tile through.
        if (f.size() == 7 + suffix.size() && f.compare(7, std::string::npos, suffix) == 0 && tileFromName(f) &&
            tileName(tileFromName(f)->first, tileFromName(f)->second) == f.substr(0, 7))
            names.insert(f.substr(0, 7));
    }
    return {names.begin(), names.end()};
}

}  // namespace

// With a tile range, each tile in it is checked and an absent one is reported Missing. Without
// one, the lists come from the archives in the folders, so an absent tile gets no item.
CheckReport checkGeoData(const fs::path& geoData, const std::optional<TileRange>& tiles, const ProgressFn& progress) {
    std::error_code ec;
    if (!fs::is_directory(geoData, ec)) throw Error("Нет папки " + inQuotes(geoData.string()) + ".");
    // Paths formed as the program forms them from geoDataPath.
    const std::string base = geoData.string() + "/";
    CheckReport r;
    std::vector<std::string> terrain, cover;
    if (tiles) {
        // Both ends are included: latitudes 50 to 51 and longitudes 30 to 31 give 4 terrain and 4
        // land cover tiles, 22 steps with the 14 maps.
        for (int lat = tiles->latMin; lat <= tiles->latMax; ++lat)
            for (int lon = tiles->lonMin; lon <= tiles->lonMax; ++lon) terrain.push_back(tileName(lat, lon));
        cover = terrain;
    } else {
        terrain = archivesIn(geoData / "SRTM3", ".hgt.zip");
        cover = archivesIn(geoData / "LCV", ".lcv.zip");
    }
    // The 9 and 5 stand for the maps checked below and must change with those tables, or done and
    // total will not meet.
    const std::size_t total = 9 + 5 + terrain.size() + cover.size();
    std::size_t done = 0;
    // Called after each item is stored. A false answer from progress throws, and the report
    // gathered so far is dropped with it.
    auto step = [&] {
        if (progress && !progress(++done, total)) throw Error("Проверка прервана.");
    };

    for (const GridSpec& g : kGeoMapFiles) {
        // The name shown drops the leading "ITU/", while the path below keeps it. The item starts
        // as Ok because checkGridFile reports a problem by throwing.
        CheckItem item{"ITU", std::string(g.fileName).substr(4), DataState::Ok, "well-formed"};
        const std::string path = base + g.fileName;
        if (!fs::exists(path, ec)) {
            item.state = DataState::Missing;
            item.detail = "a calculation stops: file not found";
        } else {
            try {
                checkGridFile(path, g.spacingDeg);
            } catch (const Error& e) {
                item.state = DataState::Broken;
                item.detail = e.what();
            }
        }
        r.items.push_back(item);
        step();
    }
    for (const std::string& t : terrain) {
        r.items.push_back(checkTerrain(base, t));
        step();
    }
    for (const std::string& t : cover) {
        r.items.push_back(checkLandCover(base, t));
        step();
    }
    // Last, the full model's five maps: sub-model 1 runs without them.
    auto fullModelMap = [&](const std::string& name, const std::function<void(const std::string&)>& check) {
        // The last value sets fullModelOnly, which lets exitCode pass over a Missing map here. A
        // Broken one still counts.
        CheckItem item{"ITU", name.substr(4), DataState::Ok, "well-formed (full model only)", true};
        const std::string path = base + name;
        if (!fs::exists(path, ec)) {
            item.state = DataState::Missing;
            item.detail = "only the full model (sub-models 3 and 4) stops: file not found; sub-model 1 does not need it";
        } else {
            try {
                check(path);
            } catch (const Error& e) {
                item.state = DataState::Broken;
                item.detail = e.what();
            }
        }
        r.items.push_back(item);
        step();
    };
    for (const GridSpec& g : kSporadicEMapFiles)
        fullModelMap(g.fileName, [&](const std::string& path) { checkGridFile(path, g.spacingDeg); });
    fullModelMap(kTropoClimFile, checkTropoClimFile);
    return r;
}

}  // namespace lks
