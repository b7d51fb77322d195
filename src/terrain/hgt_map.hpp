// Loading the SRTM3 terrain tiles and the land-cover tiles that a visible
// area touches into a HeightGrid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

// Tiles whose archive was not found; they are taken as sea level / water.
struct LoadReport {
    std::vector<std::string> missingTerrain;    // tile names, e.g. "N55E037"
    std::vector<std::string> missingLandCover;
};

// What a load may ask for before it is refused.
struct LoadLimits {
    int maxTiles = 64;
    std::size_t maxBytes = std::size_t{512} << 20;  // both large rasters together
};

// Archive paths as formed from geoDataPath (which normally ends with a
// separator): geoDataPath + "/SRTM3/" + tile + ".hgt.zip" and
// geoDataPath + "LCV/" + tile + ".lcv.zip".
std::string terrainArchivePath(const std::string& geoDataPath, const std::string& tile);
std::string landCoverArchivePath(const std::string& geoDataPath, const std::string& tile);

// Land-cover tile resolution n from the member length: (n + 1)^2 bytes for
// n = 360, 1200, 3600; any other length means n = 120.
int landCoverResolution(std::size_t memberBytes);

// One tile archive read as the loader reads it, for tools that check or
// extend a GeoData folder: `bytes` receives the member's samples (terrain:
// 2 884 802 bytes of big-endian heights, voids kept; land cover: (n + 1)^2
// codes with n from the member's length). Returns false when the archive does
// not exist; throws lks::Error with the loader's message when it is broken.
bool readTerrainTile(const std::string& archive, const std::string& tile, std::vector<std::uint8_t>& bytes);
bool readLandCoverTile(const std::string& archive, const std::string& tile, std::vector<std::uint8_t>& bytes,
                       int& n);

// Throws lks::Error with the loader's message when the area crosses the
// 180th meridian (its west edge east of its east edge).
void checkAreaNotAcross180(const VisibleArea& area);

// Builds a new grid for the area: tiles, view rasters, class names. Throws
// lks::Error for an area that is too large or crosses the 180th meridian
// (before anything is allocated), for a broken archive, or when `progress`
// asks to stop; the caller's grid is then untouched. The grid and `report`
// both list the tiles whose archives are missing. `progress` is called
// after every tile of each pass (done, total = 2 * tiles).
HeightGrid loadHeightGrid(const VisibleArea& area, const std::string& geoDataPath,
                  const ProgressFn& progress = {}, LoadReport* report = nullptr,
                  const LoadLimits& limits = {});

}  // namespace lks
