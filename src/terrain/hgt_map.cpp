/*
 * Builds a HeightGrid from zipped one-degree tiles. loadHeightGrid checks the area, sizes a raster
 * of whole tiles, then makes two passes over the same tiles, terrain first and land cover second,
 * and finally samples both rasters into the view copies. Both passes read through readMember into
 * one reused buffer, and a missing archive becomes zeros plus an entry in the report, while a
 * broken one throws. Tiles are written from south to north and west to east, and this order
 * decides which tile owns a shared edge.
 */
#include "terrain/hgt_map.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "common/error.hpp"
#include "common/numbers.hpp"

namespace lks {

namespace {

constexpr std::size_t kHgtBytes = std::size_t{2} * kTileSamples * kTileSamples;  // 2 884 802
constexpr std::int16_t kVoid = -32768;
// 64 MiB; readMember applies this limit both to the size the archive declares and to the bytes
// actually unpacked.
constexpr std::size_t kMaxMemberBytes = std::size_t{64} << 20;

const char* const kTooLarge = "Слишком большая область для загрузки рельефа: уменьшите масштаб карты.";
const char* const kCrosses180 = "Область пересекает меридиан 180°: загрузка рельефа невозможна.";

std::string quoted(const std::string& s) { return "«" + s + "»"; }

struct ZipCloser {
    // Discarding closes the archive without writing anything back, which suits a handle opened
    // read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Reads member `member` of `archive` into `buf`: its first `wanted(size)`
// bytes. Returns false when the archive does not exist.
template <class Wanted>
bool readMember(const std::string& archive, const std::string& member, Wanted wanted,
                std::vector<std::uint8_t>& buf) {
    std::error_code ec;
    // The error_code overload does not throw; a failed lookup also yields false, so the tile
    // counts as missing.
    if (!std::filesystem::exists(archive, ec)) return false;

    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (!za) {
        // An archive that disappears between the check above and the open is still reported as
        // missing, not as broken.
        if (err == ZIP_ER_NOENT) return false;
        zip_error_t ze;
        // No archive handle exists after a failed open, so the text is built from the bare code.
        // It is copied into msg before zip_error_fini releases the error's storage.
        zip_error_init_with_code(&ze, err);
        std::string msg = "Архив " + quoted(archive) + " не читается или повреждён: " + zip_error_strerror(&ze) + ".";
        zip_error_fini(&ze);
        throw Error(msg);
    }
    const zip_int64_t index = zip_name_locate(za.get(), member.c_str(), 0);
    if (index < 0) throw Error("В архиве " + quoted(archive) + " нет файла " + quoted(member) + ".");

    zip_stat_t st;
    zip_stat_init(&st);
    // The size may be used only when its valid flag is set; need and both length checks below
    // depend on it.
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw Error("Архив " + quoted(archive) + " повреждён: " + zip_strerror(za.get()) + ".");
    // The largest real member is about 13 MB: a much larger one is broken,
    // and is not read.
    if (st.size > kMaxMemberBytes)
        throw Error("Файл " + quoted(member) + " в архиве " + quoted(archive) + " повреждён: " +
                    std::to_string(st.size) + " байт, допустимо не более " + std::to_string(kMaxMemberBytes) + ".");
    // The callback picks the byte count from the declared length. For land cover it also stores n
    // in the caller, so n is set before any sample is read.
    const std::size_t need = wanted(static_cast<std::size_t>(st.size));
    if (st.size < need)
        throw Error("Файл " + quoted(member) + " в архиве " + quoted(archive) + " слишком короткий: " +
                    std::to_string(st.size) + " байт вместо " + std::to_string(need) + ".");

    // Declared after za, so it is destroyed first and the member is closed while its archive is
    // still open.
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), 0));
    if (!zf) throw Error("Архив " + quoted(archive) + ": не открывается файл " + quoted(member) + ": " + zip_strerror(za.get()) + ".");
    const auto broken = [&] {
        return Error("Архив " + quoted(archive) + " повреждён: " + zip_file_strerror(zf.get()) + ".");
    };
    buf.resize(need);
    std::size_t got = 0;
    // zip_fread may deliver fewer bytes than asked for, so reading goes on until need is reached
    // or the member ends.
    while (got < need) {
        const zip_int64_t n = zip_fread(zf.get(), buf.data() + got, need - got);
        if (n < 0) throw broken();
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // The declared size passed the earlier check, but the unpacked data can still end sooner.
    if (got < need)
        throw Error("Файл " + quoted(member) + " в архиве " + quoted(archive) + " слишком короткий: " +
                    std::to_string(got) + " байт вместо " + std::to_string(need) + ".");
    // The member is read to its end, which makes the reader check its CRC;
    // the bytes past those used are dropped.
    std::array<std::uint8_t, 1 << 16> rest;
    // Counting starts from the bytes already kept, so the limit covers the whole member even if it
    // unpacks to more than its declared size.
    for (std::size_t total = got;;) {
        const zip_int64_t n = zip_fread(zf.get(), rest.data(), rest.size());
        if (n < 0) throw broken();
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        if (total > kMaxMemberBytes)
            throw Error("Файл " + quoted(member) + " в архиве " + quoted(archive) + " повреждён: больше " +
                        std::to_string(kMaxMemberBytes) + " байт.");
    }
    return true;
}

// Index of grid row for file row k of the tile at tile row `tileRow`.
inline std::size_t gridRow(int tileRow, int k) {
    // File rows run from north to south and grid rows northwards, hence the reversal. In tile row
    // 0, k = 0 gives row 1200 and k = 1200 gives row 0. In tile row 1, k = 1200 gives row 1200
    // again, the edge shared by both tiles.
    return static_cast<std::size_t>(tileRow) * kGridStepsPerDegree + (kGridStepsPerDegree - k);
}

// Big-endian samples in file order; a void takes the sample read before it
// (0 for the very first one).
void copyTerrainTile(const std::uint8_t* src, HeightGrid& g, int tileRow, int tileCol) {
    const std::size_t cols = static_cast<std::size_t>(g.colSpan) + 1;
    const std::size_t col0 = static_cast<std::size_t>(tileCol) * kGridStepsPerDegree;
    // Lives outside the row loop, so a void at the start of a row takes the last sample of the row
    // before it in the file. It starts anew for each tile.
    std::int16_t prev = 0;
    for (int k = 0; k < kTileSamples; ++k) {
        std::int16_t* dst = g.terrainHeight.data() + gridRow(tileRow, k) * cols + col0;
        const std::uint8_t* s = src + static_cast<std::size_t>(k) * 2 * kTileSamples;
        for (int c = 0; c < kTileSamples; ++c) {
            // Bytes 01 2C give 300. Going through uint16_t turns bit 15 into the sign: FF FE gives
            // -2.
            std::int16_t v = static_cast<std::int16_t>(static_cast<std::uint16_t>(s[2 * c] << 8 | s[2 * c + 1]));
            if (v == kVoid) v = prev;
            dst[c] = v;
            prev = v;
        }
    }
}

// Writes the same 1201 x 1201 footprint as the copy functions. Although the rasters start at zero,
// this is not redundant: tiles to the south and west may already have written the shared edges,
// and the later tile replaces them here too.
template <class T>
void fillTile(std::vector<T>& raster, const HeightGrid& g, int tileRow, int tileCol, T value) {
    const std::size_t cols = static_cast<std::size_t>(g.colSpan) + 1;
    const std::size_t col0 = static_cast<std::size_t>(tileCol) * kGridStepsPerDegree;
    for (int k = 0; k < kTileSamples; ++k) {
        T* dst = raster.data() + gridRow(tileRow, k) * cols + col0;
        std::fill(dst, dst + kTileSamples, value);
    }
}

// Square T of (n + 1)^2 codes resampled to 1201 x 1201: S[r][c] = T[<3r·k>][<3c·k>]
// with halves to even (n = 1200: identity, 3600: every third).
void copyLandCoverTile(const std::uint8_t* src, int n, HeightGrid& g, int tileRow, int tileCol) {
    std::array<int, kTileSamples> idx;
    for (int r = 0; r < kTileSamples; ++r) {
        // Each case maps 0..1200 onto 0..n, so both edges stay in place. For n = 360, r = 5 gives
        // 1.5 and index 2, while r = 15 gives 4.5 and index 4. For n = 120, r = 5 gives 0.5 and
        // index 0.
        switch (n) {
            case 1200: idx[r] = r; break;
            case 3600: idx[r] = 3 * r; break;
            case 360: idx[r] = static_cast<int>(roundHalfEven(3.0 * r / 10.0)); break;
            default: idx[r] = static_cast<int>(roundHalfEven(3.0 * r / 30.0)); break;
        }
    }
    const std::size_t side = static_cast<std::size_t>(n) + 1;
    const std::size_t cols = static_cast<std::size_t>(g.colSpan) + 1;
    const std::size_t col0 = static_cast<std::size_t>(tileCol) * kGridStepsPerDegree;
    for (int k = 0; k < kTileSamples; ++k) {
        std::uint8_t* dst = g.landCover.data() + gridRow(tileRow, k) * cols + col0;
        const std::uint8_t* s = src + static_cast<std::size_t>(idx[k]) * side;
        if (n == 1200) {
            std::copy(s, s + kTileSamples, dst);
        } else {
            // The tile is square, so the table that chose the source row also chooses the columns.
            for (int c = 0; c < kTileSamples; ++c) dst[c] = s[idx[c]];
        }
    }
}

int clampIndex(double v, int last) {
    // Written as a negated test so that NaN also ends at 0 and never reaches the cast.
    if (!(v > 0)) return 0;
    if (v > last) return last;
    return static_cast<int>(v);
}

// Nearest grid samples at the 513 x 513 pixels of the view, linear in
// latitude and longitude between the edges.
void fillView(HeightGrid& g) {
    const VisibleArea& a = g.area;
    // The factor is 1/512: 513 samples span 512 intervals, so y = 0 falls on the north edge and y
    // = 512 on the south edge.
    const double dLat = (a.visibleNorth - a.visibleSouth) * 0.001953125;
    const double dLon = (a.visibleEast - a.visibleWest) * 0.001953125;
    // Row depends only on y and column only on x, so 2 x 513 roundings serve all the pixels. With
    // gridSouth 55, latitude 55.5 gives row 600.
    std::array<int, kViewSize> row, col;
    for (int y = 0; y < kViewSize; ++y)
        row[y] = clampIndex(roundHalfEven((a.visibleNorth - y * dLat - g.gridSouth) * 1200), g.rowSpan);
    for (int x = 0; x < kViewSize; ++x)
        col[x] = clampIndex(roundHalfEven((x * dLon + a.visibleWest - g.gridWest) * 1200), g.colSpan);
    g.viewHeight.assign(static_cast<std::size_t>(kViewSize) * kViewSize, 0);
    g.viewLandCover.assign(static_cast<std::size_t>(kViewSize) * kViewSize, 0);
    for (int x = 0; x < kViewSize; ++x) {
        for (int y = 0; y < kViewSize; ++y) {
            const std::size_t v = static_cast<std::size_t>(x) * kViewSize + y;
            g.viewHeight[v] = g.height(row[y], col[x]);
            g.viewLandCover[v] = g.cover(row[y], col[x]);
        }
    }
    // Set only after the land-cover copy is filled, since viewLandCoverName trusts this flag.
    g.viewNamesValid = true;
}

}  // namespace

std::string terrainArchivePath(const std::string& geoDataPath, const std::string& tile) {
    return geoDataPath + "/SRTM3/" + tile + ".hgt" + ".zip";
}

std::string landCoverArchivePath(const std::string& geoDataPath, const std::string& tile) {
    return geoDataPath + "LCV/" + tile + ".lcv" + ".zip";
}

// The three known lengths are 130,321, 1,442,401 and 12,967,201 bytes. With the fallback of 120,
// readMember then asks for 14,641 bytes, so a shorter member is refused and a longer one is cut.
int landCoverResolution(std::size_t memberBytes) {
    switch (memberBytes) {
        case 361u * 361u: return 360;
        case 1201u * 1201u: return 1200;
        case 3601u * 3601u: return 3600;
        default: return 120;
    }
}

// The wanted size ignores the real length, so a longer member is accepted and its tail dropped.
// Voids are replaced only in copyTerrainTile, so they are still present here.
bool readTerrainTile(const std::string& archive, const std::string& tile, std::vector<std::uint8_t>& bytes) {
    return readMember(archive, tile + ".hgt", [](std::size_t) { return kHgtBytes; }, bytes);
}

bool readLandCoverTile(const std::string& archive, const std::string& tile, std::vector<std::uint8_t>& bytes,
                       int& n) {
    // Captures n by reference; when the archive does not exist this never runs and the caller's n
    // keeps its old value.
    auto wanted = [&n](std::size_t size) {
        n = landCoverResolution(size);
        return static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1);
    };
    return readMember(archive, tile + ".lcv", wanted, bytes);
}

void checkAreaNotAcross180(const VisibleArea& area) {
    // Equal edges pass. NaN would pass too, which is why loadHeightGrid tests for finite values
    // first.
    if (area.visibleWest > area.visibleEast) throw Error(kCrosses180);
}

HeightGrid loadHeightGrid(const VisibleArea& area, const std::string& geoDataPath, const ProgressFn& progress,
                  LoadReport* report, const LoadLimits& limits) {
    // The bound of 1000 keeps the casts after floor and the int products for the spans in range,
    // so the size check below works with exact numbers.
    const double edges[] = {area.visibleNorth, area.visibleSouth, area.visibleWest, area.visibleEast};
    for (double e : edges)
        if (!std::isfinite(e) || std::fabs(e) > 1000) throw Error("Недопустимая видимая область карты.");
    checkAreaNotAcross180(area);
    if (area.visibleSouth > area.visibleNorth) throw Error("Недопустимая видимая область карты.");

    HeightGrid g;
    g.area = area;
    // Floor, not truncation, finds the south-west corner: -0.5 belongs to tile -1. Edges 55.2 and
    // 56.1 give rows 55 and 56, so rowSpan is 2400.
    g.gridSouth = static_cast<std::int32_t>(std::floor(area.visibleSouth));
    g.gridNorth = static_cast<std::int32_t>(std::floor(area.visibleNorth));
    g.gridWest = static_cast<std::int32_t>(std::floor(area.visibleWest));
    g.gridEast = static_cast<std::int32_t>(std::floor(area.visibleEast));
    const int tileRows = g.gridNorth - g.gridSouth + 1;
    const int tileCols = g.gridEast - g.gridWest + 1;
    const std::int64_t tiles = std::int64_t{tileRows} * tileCols;
    g.rowSpan = tileRows * kGridStepsPerDegree;
    g.colSpan = tileCols * kGridStepsPerDegree;
    const std::uint64_t samples = (std::uint64_t(g.rowSpan) + 1) * (std::uint64_t(g.colSpan) + 1);
    // Each sample costs 3 bytes, two for height and one for cover. One tile needs 1201 x 1201 x 3
    // = 4,327,203 bytes.
    if (tiles > limits.maxTiles || samples * 3 > limits.maxBytes) throw Error(kTooLarge);

    g.terrainHeight.assign(samples, 0);
    const std::size_t total = static_cast<std::size_t>(tiles) * 2;
    std::size_t done = 0;
    // Runs after a tile is finished, whether read or missing. Throwing drops only the local grid.
    auto step = [&] {
        ++done;
        if (progress && !progress(done, total)) throw Error("Загрузка рельефа прервана.");
    };

    std::vector<std::uint8_t> buf;
    LoadReport rep;
    // Terrain pass; tiles further north and east overwrite the shared edges.
    for (int i = g.gridSouth; i <= g.gridNorth; ++i) {
        for (int j = g.gridWest; j <= g.gridEast; ++j) {
            const std::string tile = tileName(i, j);
            const std::string archive = terrainArchivePath(geoDataPath, tile);
            if (readMember(archive, tile + ".hgt", [](std::size_t) { return kHgtBytes; }, buf)) {
                copyTerrainTile(buf.data(), g, i - g.gridSouth, j - g.gridWest);
            } else {
                fillTile<std::int16_t>(g.terrainHeight, g, i - g.gridSouth, j - g.gridWest, 0);
                rep.missingTerrain.push_back(tile);
            }
            step();
        }
    }

    // Allocated after the terrain pass, so a load stopped or failing earlier never takes this
    // memory.
    g.landCover.assign(samples, 0);
    for (int i = g.gridSouth; i <= g.gridNorth; ++i) {
        for (int j = g.gridWest; j <= g.gridEast; ++j) {
            const std::string tile = tileName(i, j);
            const std::string archive = landCoverArchivePath(geoDataPath, tile);
            int n = 120;
            auto wanted = [&n](std::size_t size) {
                n = landCoverResolution(size);
                return static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1);
            };
            if (readMember(archive, tile + ".lcv", wanted, buf)) {
                copyLandCoverTile(buf.data(), n, g, i - g.gridSouth, j - g.gridWest);
            } else {
                fillTile<std::uint8_t>(g.landCover, g, i - g.gridSouth, j - g.gridWest, 0);
                rep.missingLandCover.push_back(tile);
            }
            step();
        }
    }

    // Needs both rasters complete, because it reads heights and codes together.
    fillView(g);
    g.missingTerrain = rep.missingTerrain;
    g.missingLandCover = rep.missingLandCover;
    // The lists were copied into the grid just above, so rep can be given away here.
    if (report) *report = std::move(rep);
    return g;
}

}  // namespace lks
