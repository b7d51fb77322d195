// Loaded terrain and land cover at 3 arc-seconds, with the 513 x 513 copies
// at the pixels of the 512 x 512 map view.
#pragma once
#include <cstdint>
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

constexpr int kViewSize = 513;  // view raster samples per side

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

    bool empty() const { return terrainHeight.empty(); }
    std::int16_t height(int row, int col) const { return terrainHeight[static_cast<std::size_t>(row) * (colSpan + 1) + col]; }
    std::uint8_t cover(int row, int col) const { return landCover[static_cast<std::size_t>(row) * (colSpan + 1) + col]; }
};

}  // namespace lks
