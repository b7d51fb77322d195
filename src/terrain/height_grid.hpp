// Loaded terrain and land cover at 3 arc-seconds, with the 513 x 513 copies
// at the pixels of the 512 x 512 map view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lks {

// Edges of the 512 x 512 map view, degrees.
struct VisibleArea {
    double visibleNorth = 0;
    double visibleSouth = 0;
    double visibleWest = 0;
    double visibleEast = 0;
};

// A position on the map, degrees.
struct GeoPosition {
    double lat = 0;
    double lon = 0;
};

constexpr int kViewSize = 513;           // view raster samples per side
constexpr int kGridStepsPerDegree = 1200;  // 3 arc-seconds
constexpr int kTileSamples = 1201;       // samples per tile side, edges shared

// LandCoverClass name as the read-outs show it: 0 and 16..255 are "Вода".
std::string_view landCoverName(std::uint8_t code);

// Tile name of the one-degree tile with south-west corner (lat, lon):
// N55E037, S05W007, N00E137.
std::string tileName(int latDeg, int lonDeg);

struct HeightGrid {
    std::int32_t gridSouth = 0;  // latitude of row 0
    std::int32_t gridNorth = 0;
    std::int32_t gridWest = 0;   // longitude of column 0
    std::int32_t gridEast = 0;
    std::int32_t rowSpan = 0;    // index of the last row
    std::int32_t colSpan = 0;    // index of the last column
    // (rowSpan + 1) x (colSpan + 1), row-major, rows northwards, 1/1200 degree apart.
    std::vector<std::int16_t> terrainHeight;
    std::vector<std::uint8_t> landCover;

    VisibleArea area;
    // 513 x 513, indexed [x][y] as x * kViewSize + y.
    std::vector<std::int16_t> viewHeight;
    std::vector<std::uint8_t> viewLandCover;
    bool viewNamesValid = false;  // false: the class names read as empty text
    // Tiles whose archive was missing at loading: sea level, water.
    std::vector<std::string> missingTerrain;
    std::vector<std::string> missingLandCover;

    bool empty() const { return terrainHeight.empty(); }
    std::int16_t height(int row, int col) const { return terrainHeight[static_cast<std::size_t>(row) * (colSpan + 1) + col]; }
    std::uint8_t cover(int row, int col) const { return landCover[static_cast<std::size_t>(row) * (colSpan + 1) + col]; }

    // View raster samples at map pixel (x, y), 0..512 each.
    std::int16_t viewHeightAt(int x, int y) const {
        return viewHeight.empty() ? 0 : viewHeight[static_cast<std::size_t>(x) * kViewSize + y];
    }
    std::uint8_t viewLandCoverAt(int x, int y) const {
        return viewLandCover.empty() ? 0 : viewLandCover[static_cast<std::size_t>(x) * kViewSize + y];
    }
    // Class name at map pixel (x, y); empty text after the view was moved.
    std::string_view viewLandCoverName(int x, int y) const {
        return viewNamesValid && !viewLandCover.empty() ? landCoverName(viewLandCoverAt(x, y)) : std::string_view{};
    }

    // Any move of the map view: heights read 0 and names empty until the next
    // load; the land-cover codes and the large rasters stay.
    void clearViewReadouts() {
        std::fill(viewHeight.begin(), viewHeight.end(), std::int16_t{0});
        viewNamesValid = false;
    }
    // A change of zoom: heights read 0; the names stay.
    void clearViewHeights() { std::fill(viewHeight.begin(), viewHeight.end(), std::int16_t{0}); }
};

}  // namespace lks
