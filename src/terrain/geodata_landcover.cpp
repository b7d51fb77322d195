// Land-cover tiles (.lcv) from classified rasters: class codes mapped to the
// 16 LandCoverClass codes, the most frequent class in every target cell.
#include <gdal.h>
#include <gdal_alg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "common/error.hpp"
#include "common/input_file.hpp"
#include "common/numbers.hpp"
#include "terrain/geodata_detail.hpp"

namespace lks {

using namespace geodata;

namespace {

// Turns classified rasters into one-degree land-cover tiles of (n + 1)² class bytes, and also
// writes tiles filled with a single class. A scheme, built in or read from a code,class table,
// becomes a lookup table from pixel code to class. For each tile, importLandCover starts from the
// existing tile if there is one, then takes the inputs in order: voteTile counts classes per cell,
// the majority is stored, and nearestPixels fills cells that got no vote. Both share one counts
// array, which must hold the votes of just the raster in hand. Later inputs therefore overwrite
// earlier ones wherever they have data.
constexpr int kClasses = 16;
// Upper limit for a user's code,class table; readLandCoverTable refuses anything larger.
constexpr std::size_t kMaxTableBytes = std::size_t{16} << 20;
// A tile with fewer samples of a class other than 15 than this (per cent) is not written.
constexpr std::size_t kMinValidPct = 1;

// Class lists: ESA WorldCover Product User Manual (v100/v200); Copernicus
// Global Land Service LC100 Collection 3 Product User Manual (discrete
// classification); ESA CCI Land Cover Product User Guide v2 (LCCS legend);
// MODIS MCD12Q1 v6 User Guide, LC_Type1 (IGBP). LKS classes: 0 water,
// 1-5 forests, 6 woodland, 7 wooded grassland, 8/9 closed/open shrubland,
// 10 grassland, 11 cropland, 12 bare ground, 13 built-up, 15 no data.
std::vector<LandCoverScheme> makeSchemes() {
    // Each entry is source code, label, LKS class. The class is used as an index into 16 counters
    // per cell, so it has to stay within 0-15; a larger value would add votes to a neighbouring
    // cell.
    std::vector<LandCoverScheme> s;
    s.push_back({"worldcover", "ESA WorldCover 10 m (v100, v200)",
                 {{0, "No data", 15},
                  {10, "Tree cover", 5},
                  {20, "Shrubland", 8},
                  {30, "Grassland", 10},
                  {40, "Cropland", 11},
                  {50, "Built-up", 13},
                  {60, "Bare / sparse vegetation", 12},
                  {70, "Snow and ice", 12},
                  {80, "Permanent water bodies", 0},
                  {90, "Herbaceous wetland", 10},
                  {95, "Mangroves", 2},
                  {100, "Moss and lichen", 10}}});
    // This legend separates closed forest (111-116, kept as forest classes 1-5) from open forest
    // (121-126), which all becomes woodland 6 whatever the leaf type.
    s.push_back({"cgls-lc100", "Copernicus Global Land Cover 100 m (LC100, discrete classification)",
                 {{0, "Unknown", 15},
                  {20, "Shrubs", 8},
                  {30, "Herbaceous vegetation", 10},
                  {40, "Cultivated and managed vegetation / agriculture", 11},
                  {50, "Urban / built up", 13},
                  {60, "Bare / sparse vegetation", 12},
                  {70, "Snow and ice", 12},
                  {80, "Permanent water bodies", 0},
                  {90, "Herbaceous wetland", 10},
                  {100, "Moss and lichen", 10},
                  {111, "Closed forest, evergreen needle leaf", 1},
                  {112, "Closed forest, evergreen broad leaf", 2},
                  {113, "Closed forest, deciduous needle leaf", 3},
                  {114, "Closed forest, deciduous broad leaf", 4},
                  {115, "Closed forest, mixed", 5},
                  {116, "Closed forest, not matching any of the other definitions", 5},
                  {121, "Open forest, evergreen needle leaf", 6},
                  {122, "Open forest, evergreen broad leaf", 6},
                  {123, "Open forest, deciduous needle leaf", 6},
                  {124, "Open forest, deciduous broad leaf", 6},
                  {125, "Open forest, mixed", 6},
                  {126, "Open forest, not matching any of the other definitions", 6},
                  {200, "Oceans, seas", 0}}});
    // Open tree cover of 15-40% (62, 72, 82) goes to woodland 6, while the closed and the "closed
    // to open" variants keep their forest class. Mosaics with mostly natural or herbaceous cover
    // go to wooded grassland 7.
    s.push_back({"esa-cci", "ESA CCI Land Cover 300 m (LCCS legend)",
                 {{0, "No data", 15},
                  {10, "Cropland, rainfed", 11},
                  {11, "Cropland, rainfed, herbaceous cover", 11},
                  {12, "Cropland, rainfed, tree or shrub cover", 11},
                  {20, "Cropland, irrigated or post-flooding", 11},
                  {30, "Mosaic cropland (>50%) / natural vegetation (<50%)", 11},
                  {40, "Mosaic natural vegetation (>50%) / cropland (<50%)", 7},
                  {50, "Tree cover, broadleaved, evergreen, closed to open (>15%)", 2},
                  {60, "Tree cover, broadleaved, deciduous, closed to open (>15%)", 4},
                  {61, "Tree cover, broadleaved, deciduous, closed (>40%)", 4},
                  {62, "Tree cover, broadleaved, deciduous, open (15-40%)", 6},
                  {70, "Tree cover, needleleaved, evergreen, closed to open (>15%)", 1},
                  {71, "Tree cover, needleleaved, evergreen, closed (>40%)", 1},
                  {72, "Tree cover, needleleaved, evergreen, open (15-40%)", 6},
                  {80, "Tree cover, needleleaved, deciduous, closed to open (>15%)", 3},
                  {81, "Tree cover, needleleaved, deciduous, closed (>40%)", 3},
                  {82, "Tree cover, needleleaved, deciduous, open (15-40%)", 6},
                  {90, "Tree cover, mixed leaf type", 5},
                  {100, "Mosaic tree and shrub (>50%) / herbaceous cover (<50%)", 6},
                  {110, "Mosaic herbaceous cover (>50%) / tree and shrub (<50%)", 7},
                  {120, "Shrubland", 8},
                  {121, "Shrubland, evergreen", 8},
                  {122, "Shrubland, deciduous", 8},
                  {130, "Grassland", 10},
                  {140, "Lichens and mosses", 10},
                  {150, "Sparse vegetation (<15%)", 12},
                  {151, "Sparse tree (<15%)", 12},
                  {152, "Sparse shrub (<15%)", 9},
                  {153, "Sparse herbaceous cover (<15%)", 12},
                  {160, "Tree cover, flooded, fresh or brackish water", 5},
                  {170, "Tree cover, flooded, saline water", 2},
                  {180, "Shrub or herbaceous cover, flooded", 10},
                  {190, "Urban areas", 13},
                  {200, "Bare areas", 12},
                  {201, "Consolidated bare areas", 12},
                  {202, "Unconsolidated bare areas", 12},
                  {210, "Water bodies", 0},
                  {220, "Permanent snow and ice", 12}}});
    // Code 0 is not listed here, so lookup() gives it the no-data class like every other unlisted
    // code.
    s.push_back({"modis-igbp", "MODIS MCD12Q1 LC_Type1 (IGBP)",
                 {{1, "Evergreen Needleleaf Forests", 1},
                  {2, "Evergreen Broadleaf Forests", 2},
                  {3, "Deciduous Needleleaf Forests", 3},
                  {4, "Deciduous Broadleaf Forests", 4},
                  {5, "Mixed Forests", 5},
                  {6, "Closed Shrublands", 8},
                  {7, "Open Shrublands", 9},
                  {8, "Woody Savannas", 6},
                  {9, "Savannas", 7},
                  {10, "Grasslands", 10},
                  {11, "Permanent Wetlands", 10},
                  {12, "Croplands", 11},
                  {13, "Urban and Built-up Lands", 13},
                  {14, "Cropland/Natural Vegetation Mosaics", 11},
                  {15, "Permanent Snow and Ice", 12},
                  {16, "Barren", 12},
                  {17, "Water Bodies", 0},
                  {255, "Unclassified", 15}}});
    return s;
}

// Nearest sample of an (m + 1)² tile at the samples of an (n + 1)² tile.
std::vector<std::uint8_t> resampleNearest(const std::vector<std::uint8_t>& t, int m, int n) {
    // Same resolution: the samples already coincide, so the tile is returned unchanged.
    if (m == n) return t;
    std::vector<int> idx(static_cast<std::size_t>(n) + 1);
    // Index i of the new grid maps to i * m / n of the old one. From m = 1200 to n = 360, i = 1
    // gives 3.33 and takes sample 3, i = 2 gives 6.67 and takes 7. The ends map exactly to 0 and
    // m, so tile edges stay on tile edges. The grid is square, so one index table serves rows and
    // columns.
    for (int i = 0; i <= n; ++i) idx[i] = static_cast<int>(roundHalfEven(double(i) * m / n));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n + 1) * (n + 1));
    for (int k = 0; k <= n; ++k)
        for (int c = 0; c <= n; ++c)
            out[static_cast<std::size_t>(k) * (n + 1) + c] = t[static_cast<std::size_t>(idx[k]) * (m + 1) + idx[c]];
    return out;
}

// An opened input together with the tiles it touches. It owns the raster through a unique_ptr, so
// it can be moved but not copied.
struct ClassRaster {
    std::unique_ptr<Raster> raster;
    TileRange covers;
    bool hasNoData = false;
    // Compared with pixel codes only when hasNoData is set; -1 can never equal a 16-bit unsigned
    // code.
    int noData = -1;
};

// Opens one input and rejects it early if its first band cannot hold class codes. The result
// carries the no-data code and the range of tiles that importLandCover loops over.
ClassRaster openClassRaster(const fs::path& in, int n) {
    std::error_code ec;
    if (!fs::is_regular_file(in, ec)) throw Error("Нет файла " + inQuotes(in.string()) + ".");
    ClassRaster r;
    r.raster = std::make_unique<Raster>(in.string());
    GDALRasterBandH band = GDALGetRasterBand(r.raster->ds(), 1);
    const GDALDataType t = GDALGetRasterDataType(band);
    // Class codes are labels, not quantities, so floating-point bands are refused instead of being
    // rounded to some code.
    if (t != GDT_Byte && t != GDT_UInt16 && t != GDT_Int16 && t != GDT_UInt32 && t != GDT_Int32)
        throw Error("Файл " + inQuotes(in.string()) + ": коды классов должны быть целыми, а тип растра " +
                    GDALGetDataTypeName(t) + ".");
    int has = 0;
    const double nd = GDALGetRasterNoDataValue(band, &has);
    // A no-data value is used only if it is a whole number in 0-65535, the range in which pixels
    // are read later. NaN fails the comparisons and leaves hasNoData false.
    if (has && nd >= 0 && nd <= 65535 && nd == std::floor(nd)) {
        r.hasNoData = true;
        r.noData = static_cast<int>(nd);
    }
    r.covers = r.raster->tiles(1.0 / n);
    return r;
}

// Votes of one raster for the cells of tile (lat, lon), read window by window.
// counts[(cell) * 16 + class]; returns false when the raster has no pixel there.
bool voteTile(const ClassRaster& cr, const std::vector<std::uint8_t>& lut, int lat, int lon, int n,
              std::vector<std::uint32_t>& counts, GdalMessages& gdal) {
    // Cells are centred on the samples at lon + c / n and lat + 1 - k / n, so edge cells reach
    // half a cell outside the one-degree square.
    const Raster& r = *cr.raster;
    // The source window: the tile's cells, their halves beyond the edges included.
    const double half = 0.5 / n;
    std::vector<double> xs, ys;
    // Points are taken along all four edges, 33 on each, not just at the corners: in a projected
    // raster an edge may curve, and its extreme column or row can lie in the middle.
    const int steps = 32;
    for (int i = 0; i <= steps; ++i) {
        const double fx = lon - half + (1 + 2 * half) * i / steps, fy = lat - half + (1 + 2 * half) * i / steps;
        xs.insert(xs.end(), {fx, fx, lon - half, lon + 1 + half});
        ys.insert(ys.end(), {lat - half, lat + 1 + half, fy, fy});
    }
    std::vector<int> ok(xs.size());
    // With false, transform turns longitude and latitude into pixel column and row, in place; with
    // true, used further down, it goes the other way.
    r.transform(false, static_cast<int>(xs.size()), xs.data(), ys.data(), ok.data());
    double x0 = 1e18, x1 = -1e18, y0 = 1e18, y1 = -1e18;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // Points the projection cannot convert are left out, so a tile partly outside the
        // projection's domain still gets a window from the rest.
        if (!ok[i] || !std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
        x0 = std::min(x0, xs[i]);
        x1 = std::max(x1, xs[i]);
        y0 = std::min(y0, ys[i]);
        y1 = std::max(y1, ys[i]);
    }
    // The bounds still have their starting values, meaning no edge point could be converted.
    if (x0 > x1) return false;
    // One extra pixel on each side guards against rounding and slight curvature between the edge
    // points. Clamping is done in double, before the cast, so a huge coordinate cannot overflow
    // int.
    const int wx0 = static_cast<int>(std::clamp(std::floor(x0) - 1, 0.0, double(r.width)));
    const int wx1 = static_cast<int>(std::clamp(std::ceil(x1) + 1, 0.0, double(r.width)));
    const int wy0 = static_cast<int>(std::clamp(std::floor(y0) - 1, 0.0, double(r.height)));
    const int wy1 = static_cast<int>(std::clamp(std::ceil(y1) + 1, 0.0, double(r.height)));
    const int w = wx1 - wx0;
    // A window wholly beside the raster collapses here: columns -50 to -10 clamp to 0 and 0,
    // giving w = 0.
    if (w <= 0 || wy1 <= wy0) return false;

    GDALRasterBandH band = GDALGetRasterBand(r.ds(), 1);
    // Strips hold about 8 Mi pixels, or 16 MiB of 16-bit codes, which bounds memory for fine
    // rasters. A window 3600 pixels wide is read 2330 rows at a time; one wider than 8 Mi pixels
    // still gets one row.
    const int stripRows = std::max(1, (8 << 20) / w);
    std::vector<std::uint16_t> buf;
    std::vector<double> px(static_cast<std::size_t>(w)), py(static_cast<std::size_t>(w));
    std::vector<int> pok(static_cast<std::size_t>(w));
    const std::size_t side = static_cast<std::size_t>(n) + 1;
    // Set once a pixel has voted, even for class 15. A window of nothing but the raster's own
    // no-data value leaves it false.
    bool any = false;
    // A north-up raster in degrees: the target column of every window column
    // and the target row of every source row follow from the geotransform.
    std::vector<int> colCell;
    if (r.lonLatGrid) {
        colCell.resize(static_cast<std::size_t>(w));
        for (int i = 0; i < w; ++i) {
            // Rounds the pixel centre to the nearest sample column. With n = 120 and lon = 30, a
            // centre at 30.005 gives floor(0.6 + 0.5) = 1; one at 29.997 gives floor(0.14) = 0 and
            // still counts for the edge column; one at 29.99 gives -1 and is ignored.
            const double fc = std::floor((r.gt[0] + (wx0 + i + 0.5) * r.gt[1] - lon) * n + 0.5);
            colCell[i] = fc >= 0 && fc <= n ? static_cast<int>(fc) : -1;
        }
    }
    for (int y = wy0; y < wy1; y += stripRows) {
        const int rows = std::min(stripRows, wy1 - y);
        buf.resize(static_cast<std::size_t>(w) * rows);
        // Messages are cleared before the read so that the reason quoted in the error belongs to
        // this read.
        gdal.clear();
        // Pixels of every accepted type are read as UInt16, so each code is a valid index into the
        // 65536-entry lookup table.
        if (GDALRasterIO(band, GF_Read, wx0, y, w, rows, buf.data(), w, rows, GDT_UInt16, 0, 0) != CE_None)
            throw Error("Файл " + inQuotes(r.path()) + " не читается (повреждён или обрезан?): " + gdal.reason() + ".");
        if (r.lonLatGrid) {
            for (int j = 0; j < rows; ++j) {
                // Rows count down from the north edge, lat + 1. With n = 1200 and lat = 50, a
                // centre at 50.9996 gives floor(0.48 + 0.5) = 0, and one at 50.9995 gives
                // floor(0.6 + 0.5) = 1.
                const double fk = std::floor((lat + 1 - (r.gt[3] + (y + j + 0.5) * r.gt[5])) * n + 0.5);
                // Written as a negated range test so that NaN is rejected too, before the cast to
                // an index.
                if (!(fk >= 0 && fk <= n)) continue;
                std::uint32_t* rowCounts = counts.data() + static_cast<std::size_t>(fk) * side * kClasses;
                const std::uint16_t* row = buf.data() + static_cast<std::size_t>(j) * w;
                for (int i = 0; i < w; ++i) {
                    const int cc = colCell[i];
                    const int code = row[i];
                    // The raster's no-data pixels do not vote. A code that the scheme lacks is
                    // different: it votes for the no-data class and can win the cell.
                    if (cc < 0 || (cr.hasNoData && code == cr.noData)) continue;
                    ++rowCounts[static_cast<std::size_t>(cc) * kClasses + lut[code]];
                    any = true;
                }
            }
            continue;
        }
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < w; ++i) {
                // The coordinates have to be filled again for every row, because transform
                // overwrites them with longitudes and latitudes.
                px[i] = wx0 + i + 0.5;
                py[i] = y + j + 0.5;
            }
            // One call per row converts all pixel centres of the window; pok marks those that have
            // a position.
            r.transform(true, w, px.data(), py.data(), pok.data());
            const std::uint16_t* row = buf.data() + static_cast<std::size_t>(j) * w;
            for (int i = 0; i < w; ++i) {
                const int code = row[i];
                if ((cr.hasNoData && code == cr.noData) || !pok[i]) continue;
                // Same rounding to the nearest sample as in the degree-grid branch, but row and
                // column are worked out per pixel since both can change along a source row.
                const double fk = std::floor((lat + 1 - py[i]) * n + 0.5);
                const double fc = std::floor((px[i] - lon) * n + 0.5);
                if (!(fk >= 0 && fk <= n && fc >= 0 && fc <= n)) continue;
                const std::size_t cell = static_cast<std::size_t>(fk) * side + static_cast<std::size_t>(fc);
                ++counts[cell * kClasses + lut[code]];
                any = true;
            }
        }
    }
    return any;
}

// Cells no pixel centre fell in (a source coarser than the cells, or a cell on
// the source's edge) take the class of the source pixel that contains their
// sample point, when there is one with data. Returns the cells so filled.
std::size_t nearestPixels(const ClassRaster& cr, const std::vector<std::uint8_t>& lut, int lat, int lon, int n,
                          const std::vector<std::uint32_t>& counts, std::vector<std::uint8_t>& tile,
                          std::vector<std::uint8_t>& covered, GdalMessages& gdal) {
    const Raster& r = *cr.raster;
    const std::size_t side = static_cast<std::size_t>(n) + 1;
    // A source pixel to be read and the tile cell that will receive its class.
    struct Want {
        int y, x;
        std::size_t cell;
    };
    std::vector<Want> wants;
    std::vector<double> xs, ys;
    std::vector<std::size_t> cellsOfRow;
    std::vector<int> ok;
    for (std::size_t k = 0; k < side; ++k) {
        xs.clear();
        ys.clear();
        cellsOfRow.clear();
        for (std::size_t c = 0; c < side; ++c) {
            const std::size_t cell = k * side + c;
            const std::uint32_t* v = counts.data() + cell * kClasses;
            // Any vote, class 15 included, means the majority step has already settled this cell.
            // This is why counts must still hold the votes of this same raster.
            if (std::any_of(v, v + kClasses, [](std::uint32_t x) { return x != 0; })) continue;
            xs.push_back(lon + double(c) / n);
            ys.push_back(lat + 1 - double(k) / n);
            cellsOfRow.push_back(cell);
        }
        // Transforming row by row keeps the batches small, and rows with no empty cell cost no
        // transform at all.
        if (xs.empty()) continue;
        ok.assign(xs.size(), 0);
        r.transform(false, static_cast<int>(xs.size()), xs.data(), ys.data(), ok.data());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            // A sample on the raster's east or south edge takes the last pixel.
            constexpr double tol = 1e-6;
            // A sample exactly on the east edge has x = width, whose floor is one past the last
            // pixel; the clamp below brings it back to width - 1. Likewise -1e-6 floors to -1 and
            // becomes 0. Samples further out are dropped.
            if (!ok[i] || !(xs[i] >= -tol && xs[i] <= r.width + tol && ys[i] >= -tol && ys[i] <= r.height + tol)) continue;
            wants.push_back({std::clamp(static_cast<int>(std::floor(ys[i])), 0, r.height - 1),
                             std::clamp(static_cast<int>(std::floor(xs[i])), 0, r.width - 1), cellsOfRow[i]});
        }
    }
    // Sorted by source row, then column, so that each needed row is read once and x0 and x1 below
    // are simply the first and last of the group.
    std::sort(wants.begin(), wants.end(), [](const Want& a, const Want& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    GDALRasterBandH band = GDALGetRasterBand(r.ds(), 1);
    std::vector<std::uint16_t> row;
    std::size_t filled = 0;
    for (std::size_t i = 0; i < wants.size();) {
        std::size_t j = i;
        while (j < wants.size() && wants[j].y == wants[i].y) ++j;
        // Only the span between the outermost wanted columns is read. Wanted columns 12, 15 and 40
        // lead to a read of 29 pixels from column 12, used at offsets 0, 3 and 28.
        const int x0 = wants[i].x, x1 = wants[j - 1].x;
        row.resize(static_cast<std::size_t>(x1 - x0 + 1));
        gdal.clear();
        if (GDALRasterIO(band, GF_Read, x0, wants[i].y, x1 - x0 + 1, 1, row.data(), x1 - x0 + 1, 1, GDT_UInt16, 0, 0) !=
            CE_None)
            throw Error("Файл " + inQuotes(r.path()) + " не читается (повреждён или обрезан?): " + gdal.reason() + ".");
        for (; i < j; ++i) {
            const int code = row[static_cast<std::size_t>(wants[i].x - x0)];
            // The cell keeps what it had before, from an earlier input or the existing tile.
            if (cr.hasNoData && code == cr.noData) continue;
            tile[wants[i].cell] = lut[code];
            covered[wants[i].cell] = 1;
            ++filled;
        }
    }
    return filled;
}

}  // namespace

// Builds a table with an entry for every 16-bit code, so pixel loops can index it without a range
// check. Unlisted codes get kNoDataClass, and if a code were listed twice the later entry would
// win. Entry codes must lie in 0-65535, which readLandCoverTable enforces for user tables.
std::vector<std::uint8_t> LandCoverScheme::lookup() const {
    std::vector<std::uint8_t> lut(65536, kNoDataClass);
    for (const Entry& e : entries) lut[static_cast<std::size_t>(e.code)] = e.lksClass;
    return lut;
}

// Built on first use and kept until the program ends, so pointers from findLandCoverScheme stay
// valid.
const std::vector<LandCoverScheme>& landCoverSchemes() {
    static const std::vector<LandCoverScheme> schemes = makeSchemes();
    return schemes;
}

// Only the argument is passed through lower(), so the names in makeSchemes have to be written in
// lower case to be found. Returns null for an unknown name.
const LandCoverScheme* findLandCoverScheme(std::string_view name) {
    for (const auto& s : landCoverSchemes())
        if (s.name == lower(std::string(name))) return &s;
    return nullptr;
}

namespace {

// A header names its columns: both fields hold a letter and neither is a number.
bool headerLine(const std::string& first, const std::string& second) {
    auto word = [](const std::string& f) {
        const bool letter = std::any_of(f.begin(), f.end(), [](char c) {
            // Bytes from 0x80 up count as letters so that headers in UTF-8 Cyrillic are
            // recognised. The cast is needed because isalpha is undefined for negative char
            // values.
            return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
        });
        // A field that contains a letter but still parses as a number is data, not a column name.
        return letter && !parseStrict(f);
    };
    return word(first) && word(second);
}

// Strips spaces and tabs at both ends. The early return matters: for a blank field both searches
// would yield npos.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

// Reads a user's table into a scheme, stopping with the line number at the first bad line. The
// checks guarantee what lookup() and the vote counters rely on: codes in 0-65535 without
// duplicates, and classes in 0-15.
LandCoverScheme readLandCoverTable(const fs::path& csv) {
    std::string text;
    try {
        // Asking for one byte more than allowed lets an oversized file show up in the size check
        // below.
        text = readInputFile(csv, kMaxTableBytes + 1);
    } catch (const Error&) {
        throw Error("Нет файла " + inQuotes(csv.string()) + " или это не обычный файл.");
    }
    if (text.size() > kMaxTableBytes) throw Error("Таблица " + inQuotes(csv.string()) + " больше 16 МБ.");
    std::istringstream f(text);
    LandCoverScheme s;
    s.name = csv.filename().string();
    s.product = csv.string();
    // Maps each code to the line that defined it, for the duplicate message.
    std::map<int, int> seen;
    std::string line;
    int lineNo = 0;
    bool firstContent = true;
    while (std::getline(f, line)) {
        ++lineNo;
        // getline removes only the line feed, so files with CRLF endings leave a carriage return
        // that would spoil the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A UTF-8 byte order mark would otherwise stick to the first code, or hide a leading '#'.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const auto lead = line.find_first_not_of(" \t");
        // Blank and comment lines are skipped before firstContent is touched, so a header may
        // still follow them.
        if (lead == std::string::npos || line[lead] == '#') continue;
        // Comma, semicolon and tab all separate. "10;5;;" splits into "10", "5" and ";", and the
        // leftover separator is erased below; "10,5,7" leaves "7" and is refused. Without a
        // separator, second is empty and the line fails as not being two numbers.
        const auto sep = line.find_first_of(",;\t");
        const std::string first = trimmed(line.substr(0, sep));
        const std::string rest = sep == std::string::npos ? "" : line.substr(sep + 1);
        const auto sep2 = rest.find_first_of(",;\t");
        const std::string second = trimmed(rest.substr(0, sep2));
        // Columns after the class: only empty ones (a spreadsheet's trailing
        // separators) are allowed, so that a third number is never ignored.
        std::string extra = sep2 == std::string::npos ? "" : rest.substr(sep2 + 1);
        extra.erase(std::remove_if(extra.begin(), extra.end(), [](char c) { return c == ',' || c == ';' || c == '\t' || c == ' '; }),
                    extra.end());
        const bool isFirst = firstContent;
        firstContent = false;
        // Only the first content line may be a header. This comes before the check for extra
        // columns, so a header may name more than two.
        if (isFirst && headerLine(first, second)) continue;
        if (!extra.empty())
            throw Error("Таблица " + inQuotes(csv.string()) + ", строка " + std::to_string(lineNo) +
                        ": лишние столбцы после «код,класс» (ожидаются два): " + line.substr(0, 80));
        const auto code = parseStrict(first);
        const auto cls = parseStrict(second);
        if (!code || !cls)
            throw Error("Таблица " + inQuotes(csv.string()) + ", строка " + std::to_string(lineNo) +
                        ": ожидается «код,класс» (два целых числа): " + line.substr(0, 80));
        // Numbers written like 10.0 pass, 10.5 does not. NaN differs from its own floor and is
        // caught as well, so the casts below are always in range.
        if (*code != std::floor(*code) || *code < 0 || *code > 65535 || *cls != std::floor(*cls) || *cls < 0 || *cls > 15)
            throw Error("Таблица " + inQuotes(csv.string()) + ", строка " + std::to_string(lineNo) +
                        ": код 0–65535 и класс 0–15 ожидаются: " + line.substr(0, 80));
        const int c = static_cast<int>(*code);
        // A repeated code is an error even if its class is the same.
        if (auto it = seen.find(c); it != seen.end())
            throw Error("Таблица " + inQuotes(csv.string()) + ", строка " + std::to_string(lineNo) + ": код " +
                        std::to_string(c) + " уже задан в строке " + std::to_string(it->second) + ".");
        seen[c] = lineNo;
        s.entries.push_back({c, "", static_cast<std::uint8_t>(*cls)});
    }
    if (s.entries.empty()) throw Error("Таблица " + inQuotes(csv.string()) + " пуста: нет ни одной строки «код,класс».");
    return s;
}

// Imports all inputs into tiles and returns a record for each one written. Tiles are handled one
// at a time, with all inputs touching a tile merged before it is written.
std::vector<TileWritten> importLandCover(const std::vector<fs::path>& inputs, const LandCoverScheme& scheme,
                                         int n, const fs::path& geoData, const WriteFileFn& write,
                                         const ImportOptions& options) {
    if (n != 1200 && n != 360 && n != 120) throw Error("Разрешение тайлов растительности: 1200, 360 или 120.");
    if (inputs.empty()) throw Error("Не заданы входные файлы растительности.");
    initGdal();
    GdalMessages gdal;
    std::vector<ClassRaster> rasters;
    // Every input is opened and checked before any tile is written, so a bad file late in the list
    // stops the import early.
    for (const fs::path& in : inputs) {
        rasters.push_back(openClassRaster(in, n));
        const Raster& r = *rasters.back().raster;
        if (!options.notes) continue;
        if (r.bands > 1)
            options.notes->push_back("Файл " + inQuotes(in.string()) + ": каналов " + std::to_string(r.bands) +
                                     ", классы взяты из первого.");
        if (r.lonShift != 0)
            options.notes->push_back("Файл " + inQuotes(in.string()) + ": долготы " + formatGeneral(r.west - r.lonShift) +
                                     "…" + formatGeneral(r.east - r.lonShift) + "° прочитаны как " +
                                     formatGeneral(r.west) + "…" + formatGeneral(r.east) + "°.");
    }
    OutputFolder dir(geoData, "LCV");
    const std::vector<std::uint8_t> lut = scheme.lookup();

    // Lists the inputs of each tile in the order given, which decides who overwrites whom. The
    // pointers refer into rasters, so that vector must not grow from here on.
    std::map<std::pair<int, int>, std::vector<const ClassRaster*>> tiles;
    for (const ClassRaster& r : rasters)
        for (int lat = r.covers.latMin; lat <= r.covers.latMax; ++lat)
            for (int lon = r.covers.lonMin; lon <= r.covers.lonMax; ++lon)
                if (!options.only || options.only->contains(lat, lon)) tiles[{lat, lon}].push_back(&r);

    const std::size_t side = static_cast<std::size_t>(n) + 1, cells = side * side;
    // Allocated once and reused: at n = 1200 this is 1201² cells of 16 four-byte counters, about
    // 92 MB.
    std::vector<std::uint32_t> counts(cells * kClasses);
    std::vector<std::uint8_t> covered(cells);
    std::vector<TileWritten> written;
    std::size_t done = 0;
    for (const auto& [corner, srcs] : tiles) {
        const std::string name = tileName(corner.first, corner.second);
        int oldN = 1200;
        std::vector<std::uint8_t> tile = existingTile(geoData, false, name, &oldN);
        // Starting from the existing tile, resampled if its resolution differs, lets cells that
        // the inputs do not cover keep their old class.
        tile = tile.empty() ? std::vector<std::uint8_t>(cells, kNoDataClass) : resampleNearest(tile, oldN, n);
        std::fill(covered.begin(), covered.end(), 0);
        bool any = false;
        for (const ClassRaster* r : srcs) {
            // Votes are never pooled between inputs; each raster decides its cells alone,
            // regardless of how many pixels a finer one contributed.
            std::fill(counts.begin(), counts.end(), 0u);
            if (voteTile(*r, lut, corner.first, corner.second, n, counts, gdal)) any = true;
            for (std::size_t cell = 0; cell < cells; ++cell) {
                const std::uint32_t* v = counts.data() + cell * kClasses;
                int best = -1;
                std::uint32_t bestCount = 0;
                for (int k = 0; k < kClasses; ++k)  // a tie keeps the lower class code
                    if (v[k] > bestCount) {
                        bestCount = v[k];
                        best = k;
                    }
                // No votes: the cell is left for nearestPixels or keeps its earlier class.
                if (best < 0) continue;
                tile[cell] = static_cast<std::uint8_t>(best);
                covered[cell] = 1;
            }
            // Has to run before counts is cleared for the next input, since it finds the empty
            // cells there.
            if (nearestPixels(*r, lut, corner.first, corner.second, n, counts, tile, covered, gdal)) any = true;
        }
        // Class 15 is the void of land cover: a tile the inputs leave almost
        // all "no data" is not written, as a terrain tile of voids is not.
        const auto voids = static_cast<std::size_t>(std::count(tile.begin(), tile.end(), kNoDataClass));
        // The share is measured on the merged tile, old cells included. At n = 120 there are 14641
        // cells, so 147 cells with a class are enough and 146 are not. If no input had data here,
        // the tile is neither written nor reported as skipped.
        if (any && (cells - voids) * 100 < cells * kMinValidPct) {
            if (options.skipped) options.skipped->push_back(name);
        } else if (any) {
            TileWritten w{name, voids, 0, cells, {}};
            // Cells that no input covered in this run. This differs from voids: a cell kept from
            // the old tile counts here even if it has a class, and a cell covered by class 15
            // counts only in voids.
            w.noData = static_cast<std::size_t>(std::count(covered.begin(), covered.end(), 0));
            write(dir.get() / (name + ".lcv.zip"),
                  zipOneMember(name + ".lcv", std::string_view(reinterpret_cast<const char*>(tile.data()), tile.size())));
            written.push_back(w);
        }
        // Called after each tile, skipped ones included. Returning false aborts by exception, and
        // tiles already handed to write are not taken back.
        if (options.progress && !options.progress(++done, tiles.size())) throw Error("Импорт растительности прерван.");
    }
    return written;
}

// Fills a range of tiles with one class and returns the names of those actually written, so tiles
// left alone are absent from the result.
std::vector<std::string> writeConstantLandCover(std::uint8_t lksClass, const TileRange& tiles, int n, bool overwrite,
                                                const fs::path& geoData, const WriteFileFn& write,
                                                const ProgressFn& progress) {
    if (n != 1200 && n != 360 && n != 120) throw Error("Разрешение тайлов растительности: 1200, 360 или 120.");
    if (lksClass > 15) throw Error("Класс растительности: от 0 до 15.");
    const fs::path dir = prepareFolder(geoData, "LCV");
    const std::size_t side = static_cast<std::size_t>(n) + 1;
    std::vector<std::string> written;
    std::size_t done = 0;
    for (int lat = tiles.latMin; lat <= tiles.latMax; ++lat) {
        for (int lon = tiles.lonMin; lon <= tiles.lonMax; ++lon) {
            const std::string name = tileName(lat, lon);
            const fs::path target = dir / (name + ".lcv.zip");
            std::error_code ec;
            // Without overwrite, a tile that is already there is kept. The error_code overload
            // makes a failed check count as "not there" instead of throwing.
            if (overwrite || !fs::exists(target, ec)) {
                // A tile is one byte per sample, so a constant one is just (n + 1)² equal bytes,
                // 14641 at n = 120.
                write(target, zipOneMember(name + ".lcv", std::string(side * side, static_cast<char>(lksClass))));
                written.push_back(name);
            }
            // Progress counts tiles that were kept as well, so done reaches the total even if
            // nothing is written.
            if (progress && !progress(++done, tiles.count())) throw Error("Запись тайлов растительности прервана.");
        }
    }
    return written;
}

}  // namespace lks
