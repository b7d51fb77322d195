// The nine ITU digital maps of ITU-R P.2001 (rain, 0 °C isotherm, surface
// water vapour, refractivity gradients): reading and checking the grid files
// and interpolating them at a position (ITU-R P.1144).
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lks {

// The nine map values at one position, in the order they are read.
struct GeoMapValues {
    double rainPr6 = 0;        // ESARAIN_PR6_v5
    double rainMt = 0;         // ESARAIN_MT_v5
    double rainBeta = 0;       // ESARAIN_BETA_v5
    double isotherm0Km = 0;    // h0
    double surfVapourGm3 = 0;  // surfwv_50_fixed
    double dNMedian = 0;       // ΔN, DN_Median
    double supSlope = 0;       // DN_SupSlope
    double subSlope = 0;       // DN_SubSlope
    double dNdz01 = 0;         // dndz_01
};

// One ITU grid file: the numbers of a (180/Δ + 1) x (360/Δ + 1) grid,
// row 0 at +90°, column 0 at 0° E.
struct GridSpec {
    const char* fileName;  // relative to geoDataPath, e.g. "ITU/h0.txt"
    double spacingDeg;
};

// Value of the grid file `path` (a full path) at a position, bilinear
// between the four surrounding nodes (P.1144). Throws lks::Error when the file
// is missing, unreadable or over 64 MiB, when a token of the grid is not a
// number, or when the file holds fewer numbers than its grid. `buffer` holds the
// file's text and may be reused between calls to save allocations.
double gridValue(const std::string& path, double spacingDeg, double latDeg, double lonDeg,
                 std::string& buffer);
double gridValue(const std::string& path, double spacingDeg, double latDeg, double lonDeg);

// The four nodes around a position on a grid of one spacing and their
// bilinear weights' factors (P.1144): found once, read from every grid of
// that spacing.
struct GridCell {
    bool finite = false;         // false for a position that is not finite
    std::size_t n00 = 0, n10 = 0, n01 = 0, n11 = 0;  // (r0, c0), (r1, c0), (r0, c1), (r1, c1)
    double toR1 = 0, fromR0 = 0;  // r1 - R, R - r0
    double toC1 = 0, fromC0 = 0;  // c1 - C, C - c0
};

// One ITU grid file held in memory, in file order.
struct ItuGrid {
    double spacingDeg = 0;
    int lastRow = 0;  // 180/Δ
    int lastCol = 0;  // 360/Δ
    std::vector<double> values;
    // Bilinear between the four surrounding nodes (P.1144); NaN for a
    // position that is not finite.
    double at(double latDeg, double lonDeg) const;
    GridCell cell(double latDeg, double lonDeg) const;
    // at() of the cell's position, for a cell of a grid of the same layout.
    double at(const GridCell& c) const;
    bool sameLayout(const ItuGrid& o) const {
        return spacingDeg == o.spacingDeg && lastRow == o.lastRow && lastCol == o.lastCol;
    }
};

// Reads a whole grid file with the checks of gridValue.
ItuGrid readItuGrid(const std::string& path, double spacingDeg, std::string& buffer);

// The first `count` numbers of a grid file of any layout, in file order,
// with the checks of gridValue.
std::vector<double> readGridNumbers(const std::string& path, long count, std::string& buffer);

// The nine files in the order they are read.
inline constexpr std::array<GridSpec, 9> kGeoMapFiles = {{
    {"ITU/ESARAIN_PR6_v5.txt", 1.125}, {"ITU/ESARAIN_MT_v5.txt", 1.125}, {"ITU/ESARAIN_BETA_v5.txt", 1.125},
    {"ITU/h0.txt", 1.5}, {"ITU/surfwv_50_fixed.txt", 1.5}, {"ITU/DN_Median.txt", 1.5},
    {"ITU/DN_SupSlope.txt", 1.5}, {"ITU/DN_SubSlope.txt", 1.5}, {"ITU/dndz_01.txt", 1.5},
}};

// The nine maps read once, for many positions (many links of a batch); the
// values equal those of readGeoMaps.
struct GeoMaps {
    std::array<ItuGrid, 9> grids;  // in the order of kGeoMapFiles
    GeoMapValues at(double latDeg, double lonDeg) const;
    // Only the rain maps and h0 (rainPr6 … isotherm0Km), the rest left 0:
    // the same values as at().
    GeoMapValues rainAt(double latDeg, double lonDeg) const;
    // Only ρsur, as at().
    double surfVapourAt(double latDeg, double lonDeg) const;
};
GeoMaps loadGeoMaps(const std::string& geoDataPath);

// Checks that `text` is a whole grid of spacing Δ: exactly
// (180/Δ + 1) x (360/Δ + 1) tokens, every one a number. Throws lks::Error
// naming `name` (and the line of a bad token) otherwise.
void checkGridText(std::string_view text, double spacingDeg, const std::string& name);
// The same for a grid of rows x cols numbers.
void checkGridText(std::string_view text, long rows, long cols, const std::string& name);
// The same for a file; a missing or unreadable file throws too.
void checkGridFile(const std::string& path, double spacingDeg);

// Reads the nine maps at a position (geoDataPath ends with its separator).
GeoMapValues readGeoMaps(double latDeg, double lonDeg, const std::string& geoDataPath);

}  // namespace lks
