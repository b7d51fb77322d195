// Filling a GeoData folder from public data: the ITU-R P.2001 maps, terrain
// (SRTM .hgt tiles, GeoTIFF DEMs in any projection) and land cover (classified
// rasters mapped to the 16 LandCoverClass codes), and checking what a folder
// holds. Every file is handed whole to a WriteFileFn, which the caller makes
// atomic (temporary file and rename).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

using WriteFileFn = std::function<void(const std::filesystem::path& target, std::string_view bytes)>;

// One-degree tiles by the latitude and longitude of their south-west corners,
// both ranges inclusive.
struct TileRange {
    int latMin = 0, latMax = -1;
    int lonMin = 0, lonMax = -1;
    bool contains(int lat, int lon) const { return lat >= latMin && lat <= latMax && lon >= lonMin && lon <= lonMax; }
    std::size_t count() const {
        return latMax < latMin || lonMax < lonMin ? 0 : std::size_t(latMax - latMin + 1) * std::size_t(lonMax - lonMin + 1);
    }
};

// The tiles the loader reads for an area: floors of its edges. Throws
// lks::Error for edges that are not finite or out of range, south above north
// or an area across the 180th meridian (west east of east, or beyond ±180°).
TileRange tilesOfArea(const VisibleArea& area);

// Tile corner from a file or member name that starts with a tile name, in any
// case: "N55E037.hgt", "n55e037.SRTMGL3.hgt.zip" → (55, 37).
std::optional<std::pair<int, int>> tileFromName(std::string_view fileName);

// A ZIP archive (deflate) holding one member, as bytes.
std::string zipOneMember(const std::string& member, std::string_view bytes);

// ---- ITU maps ---------------------------------------------------------------

struct ItuMapFound {
    std::string name;    // as the program reads it, e.g. "ITU/ESARAIN_PR6_v5.txt"
    std::string origin;  // where it was found, e.g. "P2001.zip:data/Esarain_Pr6_v5.txt"
};

// Finds the maps by name, in any case, in `source`: a folder or a ZIP
// archive, searched with the folders and ZIP archives inside. The nine of
// sub-model 1 must be there; the five only the full model reads (foEs,
// TropoClim) are taken when they are. Every map found must parse as its grid;
// only when all do are they written to geoData/ITU/<name>, the nine first.
// Throws lks::Error naming a missing or malformed map (nothing written then).
std::vector<ItuMapFound> importItuMaps(const std::filesystem::path& source, const std::filesystem::path& geoData,
                                       const WriteFileFn& write, const ProgressFn& progress = {});

// ---- Terrain and land cover -------------------------------------------------

struct ImportOptions {
    std::optional<TileRange> only;  // write only these tiles
    ProgressFn progress;            // per tile: (done, total)
    // Tiles not written because fewer than 1 % of their samples would hold
    // data (a height; a land-cover class other than 15): the inputs barely
    // touch them.
    std::vector<std::string>* skipped = nullptr;
    // Terrain: tiles not written because an input gives them a height outside
    // kMinHeightM…kMaxHeightM (after conversion to metres), one line each
    // (Russian) naming the input, the tile and the extreme height. Without
    // this list the first such tile stops the import (lks::Error).
    std::vector<std::string>* refused = nullptr;
    // What was assumed or converted, one line each (Russian): heights in feet
    // converted, band 1 of several used, longitudes beyond 180° shifted.
    std::vector<std::string>* notes = nullptr;
};

// Heights a terrain tile may hold, metres: anything beyond is a wrong unit or
// a broken raster (the Dead Sea shore is at −430 m, Everest at 8849 m).
constexpr double kMinHeightM = -500;
constexpr double kMaxHeightM = 9000;

struct TileWritten {
    std::string tile;         // e.g. "N55E037"
    std::size_t voids = 0;    // samples still void: terrain -32768, land cover class 15
    std::size_t noData = 0;   // land cover: samples no input covered (class 15 or the old tile's code)
    std::size_t samples = 0;  // samples of the tile
    // Terrain: rows and columns void from end to end, e.g. "row 1200 (south edge)".
    std::string voidLines;
};

// Rows and columns (file order, row 0 the northern edge) in which every
// sample of a side x side tile is void, as text: "row 1200 (south edge),
// columns 0–2 (west edge)"; empty when there are none.
std::string voidLinesText(const std::vector<bool>& isVoid, int side);

// Terrain inputs: .hgt files (1201² or 3601² samples; a 3601² tile keeps
// every third sample), ZIP archives with .hgt members (the tile from the
// member's name), or georeferenced rasters (GeoTIFF) in any projection,
// sampled at the 1201 x 1201 nodes of every tile they cover: a node on a
// source pixel centre takes that pixel, any other node the bilinear value of
// the four pixels around it (so a raster on the 3" grid, or a 1" raster whose
// pixels include the nodes, imports exactly); a node beyond the outermost
// pixel centres takes the edge pixels, which only fills a void, never
// replaces a height. Source nodata and -32768 are
// voids. Each tile starts from the tile already in geoData/SRTM3 (or all
// void); the inputs then replace its samples in order where they have data,
// so the later input wins and a void never overwrites a height. Writes
// geoData/SRTM3/<tile>.hgt.zip for every tile with data from the inputs,
// except a tile that would hold fewer than 1 % heights (ImportOptions::skipped)
// and a tile an input gives a height beyond kMinHeightM…kMaxHeightM
// (ImportOptions::refused). Heights are converted to metres from the unit the
// raster declares (its band's unit or its vertical coordinate system: metre,
// foot, US survey foot); undeclared units are metres. Only band 1 is read.
// Throws lks::Error for an input that is not a tile, not readable, not
// georeferenced or in another unit (before writing), and for a raster that
// fails while it is read (GDAL's reason in the message). The SRTM3 folder is
// made when the first tile is written.
std::vector<TileWritten> importTerrain(const std::vector<std::filesystem::path>& inputs,
                                       const std::filesystem::path& geoData, const WriteFileFn& write,
                                       const ImportOptions& options = {});

// Source class code → LandCoverClass; codes without a mapping give 15.
struct LandCoverScheme {
    std::string name;      // on the command line, e.g. "worldcover"
    std::string product;   // e.g. "ESA WorldCover 10 m"
    struct Entry {
        int code;
        const char* sourceName;
        std::uint8_t lksClass;
    };
    std::vector<Entry> entries;

    std::vector<std::uint8_t> lookup() const;  // 65536 codes → class
};

constexpr std::uint8_t kNoDataClass = 15;

const std::vector<LandCoverScheme>& landCoverSchemes();
const LandCoverScheme* findLandCoverScheme(std::string_view name);

// A user's table: lines "code,class" (code 0–65535, class 0–15); an optional
// header line, blank lines and lines starting with "#" are skipped. Throws
// lks::Error naming the line of a bad entry or a code given twice.
LandCoverScheme readLandCoverTable(const std::filesystem::path& csv);

// Land-cover inputs: georeferenced rasters of integer class codes in any
// projection. Each sample of a tile at resolution n (1200, 360 or 120) takes
// the most frequent class among the source pixels whose centres fall in its
// 1/n-degree cell (a tie goes to the lower class code); source nodata pixels
// do not count. A cell that no pixel centre falls in (a source coarser than
// the cells) takes the class of the pixel containing its sample. The source is read window by window, tile by tile, so memory
// stays bounded whatever its size. A tile starts from the tile already in
// geoData/LCV (resampled to n by the nearest sample) or all 15; each input
// replaces the cells it has pixels in, the later input winning. Writes
// geoData/LCV/<tile>.lcv.zip for every tile with data from the inputs, except
// a tile in which fewer than 1 % of the samples would hold a class other than
// 15 (ImportOptions::skipped). Only band 1 is read.
std::vector<TileWritten> importLandCover(const std::vector<std::filesystem::path>& inputs,
                                         const LandCoverScheme& scheme, int resolution,
                                         const std::filesystem::path& geoData, const WriteFileFn& write,
                                         const ImportOptions& options = {});

// Uniform tiles of one class for every tile of `tiles`; a tile that exists
// is kept unless `overwrite`. Returns the tiles written.
std::vector<std::string> writeConstantLandCover(std::uint8_t lksClass, const TileRange& tiles, int resolution,
                                                bool overwrite, const std::filesystem::path& geoData,
                                                const WriteFileFn& write, const ProgressFn& progress = {});

// ---- Check -----------------------------------------------------------------

// MostlyVoid: a terrain tile with more voids than heights, which the loader
// fills from the previous sample, or a land-cover tile more than half class
// 15 "no data" (counts as missing data).
enum class DataState { Ok, Missing, Broken, MostlyVoid };

struct CheckItem {
    std::string kind;    // "ITU", "SRTM3" or "LCV"
    std::string name;    // map file or tile name
    DataState state = DataState::Ok;
    std::string detail;  // the loader's message, or what was found
    bool fullModelOnly = false;  // a map sub-model 1 never reads: missing, it leaves the folder complete
};

struct CheckReport {
    std::vector<CheckItem> items;
    // 0 complete, 1 something missing or mostly voids, 2 something broken
    // (the full model's own maps count only when broken).
    int exitCode() const;
};

// The nine ITU maps and, with `tiles`, every terrain and land-cover tile of
// the range in the loader's order; without it, the tile archives that are
// there; last the five ITU maps only the full model reads. `progress` counts
// the items.
CheckReport checkGeoData(const std::filesystem::path& geoData, const std::optional<TileRange>& tiles,
                         const ProgressFn& progress = {});

}  // namespace lks
