// Terrain tiles from SRTM .hgt files and from DEM rasters in any projection.
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "terrain/geodata_detail.hpp"
#include "terrain/hgt_map.hpp"

namespace lks {

using namespace geodata;

namespace {

constexpr int kSide = kTileSamples;  // 1201
constexpr std::size_t kSamples = std::size_t{kSide} * kSide;
constexpr std::int16_t kVoid = -32768;
constexpr std::uint64_t kHgt3Bytes = 2ull * 1201 * 1201;
constexpr std::uint64_t kHgt1Bytes = 2ull * 3601 * 3601;
// A tile with fewer valid samples than this (per cent) is not written.
constexpr std::size_t kMinValidPct = 1;

struct Source {
    std::string label;
    TileRange covers;   // tiles it reaches into by more than one 3" step: written
    TileRange touches;  // tiles its pixel centres reach, edges included: sampled
    // An SRTM tile: a file, or a member of a ZIP archive.
    fs::path file;
    std::string member;
    int side = 0;  // 1201 or 3601
    std::unique_ptr<Raster> raster;
    double metresPerUnit = 1;  // raster heights: the declared unit in metres
    bool unitDeclared = false;
};

// Heights beyond kMinHeightM…kMaxHeightM an input gives a tile: how many, and
// the one farthest out.
struct OutOfRange {
    std::size_t count = 0;
    double extreme = 0;
    void add(double h) {
        const double beyond = h < kMinHeightM ? kMinHeightM - h : h - kMaxHeightM;
        if (std::nearbyint(h) >= kMinHeightM && std::nearbyint(h) <= kMaxHeightM) return;
        const double was = extreme < kMinHeightM ? kMinHeightM - extreme : extreme - kMaxHeightM;
        if (count++ == 0 || beyond > was) extreme = h;
    }
};

constexpr double kFootM = 0.3048;               // international foot
constexpr double kUsSurveyFootM = 1200.0 / 3937; // US survey foot

// A unit's name as GDAL or a GIS writes it, reduced: lower case, single spaces.
std::string unitKey(const std::string& name) {
    std::string out;
    for (char ch : lower(name)) {
        const char c = ch == '_' || ch == '-' || ch == '.' || ch == '(' || ch == ')' ? ' ' : ch;
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Metres per unit for a unit's name; 0 for a unit that is not a length LKS knows.
double metresOfUnitName(const std::string& name) {
    const std::string k = unitKey(name);
    for (const char* m : {"m", "metre", "metres", "meter", "meters", "metro", "метр", "м"})
        if (k == m) return 1;
    for (const char* f : {"ft", "foot", "feet", "international foot", "international feet", "foot international",
                          "ft international", "intl foot", "int foot"})
        if (k == f) return kFootM;
    for (const char* f : {"us survey foot", "us survey feet", "u s survey foot", "u s survey feet", "survey foot",
                          "survey feet", "us foot", "us feet", "us ft", "ftus", "ft us", "foot us", "foot us survey",
                          "us survey ft", "usft"})
        if (k == f) return kUsSurveyFootM;
    return 0;
}

// The unit of a DEM's heights: its band's unit, or the unit of its vertical
// coordinate system (a compound CRS such as EPSG:4326+6360). Both may be
// given, as GDAL reports a GeoTIFF's vertical unit as the band's; they must
// agree. Throws lks::Error for a unit other than metre, foot or US survey foot.
void heightUnit(Source& s) {
    const Raster& r = *s.raster;
    const std::string bandUnit = GDALGetRasterUnitType(GDALGetRasterBand(r.ds(), 1));
    double fromBand = 0, fromCrs = 0;
    std::string crsUnit;
    if (!unitKey(bandUnit).empty()) {
        fromBand = metresOfUnitName(bandUnit);
        if (fromBand == 0)
            throw Error("Файл " + inQuotes(s.label) + ": высоты в единицах " + inQuotes(bandUnit) +
                        ", а понятны метры, футы и футы США (US survey foot).");
    }
    OGRSpatialReferenceH srs = GDALGetSpatialRef(r.ds());
    if (srs && OSRIsVertical(srs)) {
        char* name = nullptr;
        const double f = OSRGetTargetLinearUnits(srs, "VERT_CS", &name);
        crsUnit = name ? name : "";
        if (std::fabs(f - 1) < 1e-9)
            fromCrs = 1;
        else if (std::fabs(f - kFootM) < 1e-9)
            fromCrs = kFootM;
        else if (std::fabs(f - kUsSurveyFootM) < 1e-9)
            fromCrs = kUsSurveyFootM;
        else
            throw Error("Файл " + inQuotes(s.label) + ": высотная система координат в единицах " + inQuotes(crsUnit) +
                        ", а понятны метры, футы и футы США (US survey foot).");
    }
    if (fromBand != 0 && fromCrs != 0 && fromBand != fromCrs)
        throw Error("Файл " + inQuotes(s.label) + ": единица высот канала " + inQuotes(bandUnit) +
                    " не совпадает с единицей высотной системы координат " + inQuotes(crsUnit) + ".");
    s.unitDeclared = fromBand != 0 || fromCrs != 0;
    s.metresPerUnit = fromBand != 0 ? fromBand : fromCrs != 0 ? fromCrs : 1;
}

// A raster input: units, and what the notes should say about it.
Source rasterSource(const std::string& gdalPath, const std::string& label, std::vector<std::string>* notes) {
    Source s;
    s.raster = std::make_unique<Raster>(gdalPath);
    s.label = label;
    heightUnit(s);
    if (!notes) return s;
    const Raster& r = *s.raster;
    if (s.metresPerUnit != 1)
        notes->push_back("Файл " + inQuotes(label) + ": высоты в " +
                         (s.metresPerUnit == kFootM ? "футах (0,3048 м)" : "футах США (1200/3937 м)") +
                         " переведены в метры.");
    if (r.bands > 1)
        notes->push_back("Файл " + inQuotes(label) + ": каналов " + std::to_string(r.bands) +
                         ", высоты взяты из первого.");
    if (r.lonShift != 0)
        notes->push_back("Файл " + inQuotes(label) + ": долготы " + formatGeneral(r.west - r.lonShift) + "…" +
                         formatGeneral(r.east - r.lonShift) + "° прочитаны как " + formatGeneral(r.west) + "…" +
                         formatGeneral(r.east) + "°.");
    return s;
}

int hgtSide(std::uint64_t bytes, const std::string& label) {
    if (bytes == kHgt3Bytes) return 1201;
    if (bytes == kHgt1Bytes) return 3601;
    throw Error("Файл " + inQuotes(label) + " не является тайлом SRTM: " + std::to_string(bytes) +
                " байт, а нужно 2884802 (1201 x 1201) или 25934402 (3601 x 3601).");
}

Source hgtSource(const fs::path& file, const std::string& member, std::uint64_t bytes) {
    Source s;
    s.file = file;
    s.member = member;
    s.label = member.empty() ? file.string() : file.string() + ":" + member;
    const auto tile = tileFromName(member.empty() ? file.filename().string() : member);
    if (!tile) throw Error("По имени " + inQuotes(s.label) + " не понять тайл: оно должно начинаться с N55E037 и т. п.");
    s.side = hgtSide(bytes, s.label);
    s.covers = {tile->first, tile->first, tile->second, tile->second};
    s.touches = s.covers;
    return s;
}

// Half a source pixel in degrees (the smaller side, near enough for a
// projected raster): how far beyond its outermost pixel centres a raster reaches.
double halfPixelDeg(const Raster& r) {
    if (r.lonLatGrid) return 0.5 * std::min(std::fabs(r.gt[1]), std::fabs(r.gt[5]));
    return 0.5 * std::min((r.east - r.west) / r.width, (r.north - r.south) / r.height);
}

bool isRasterName(const std::string& name) {
    return endsWithNoCase(name, ".tif") || endsWithNoCase(name, ".tiff") || endsWithNoCase(name, ".vrt");
}

std::vector<Source> openInputs(const std::vector<fs::path>& inputs, std::vector<std::string>* notes) {
    std::vector<Source> out;
    for (const fs::path& in : inputs) {
        std::error_code ec;
        if (!fs::is_regular_file(in, ec)) throw Error("Нет файла " + inQuotes(in.string()) + ".");
        const std::string name = in.filename().string();
        if (endsWithNoCase(name, ".hgt")) {
            out.push_back(hgtSource(in, "", fs::file_size(in, ec)));
        } else if (endsWithNoCase(name, ".zip")) {
            const ZipArchive z = ZipArchive::open(in);
            const std::size_t before = out.size();
            for (std::int64_t i = 0; i < z.count(); ++i) {
                const std::string m = z.name(i);
                if (endsWithNoCase(m, ".hgt")) out.push_back(hgtSource(in, m, z.size(i)));
            }
            if (out.size() == before) {
                for (std::int64_t i = 0; i < z.count(); ++i) {
                    const std::string m = z.name(i);
                    if (!isRasterName(m)) continue;
                    Source s = rasterSource("/vsizip/" + fs::absolute(in).string() + "/" + m, in.string() + ":" + m, notes);
                    s.covers = s.raster->tiles(1.0 / kGridStepsPerDegree);
                    s.touches = s.raster->tiles(halfPixelDeg(*s.raster) - 1e-9);
                    out.push_back(std::move(s));
                }
            }
            if (out.size() == before) throw Error("В архиве " + inQuotes(in.string()) + " нет тайлов .hgt и растров GeoTIFF.");
        } else {
            Source s = rasterSource(in.string(), in.string(), notes);
            // A raster reaching less than one sample into a tile leaves that tile alone.
            s.covers = s.raster->tiles(1.0 / kGridStepsPerDegree);
            s.touches = s.raster->tiles(halfPixelDeg(*s.raster) - 1e-9);
            out.push_back(std::move(s));
        }
    }
    return out;
}

// Heights of an SRTM tile on the 3" grid: a 1" tile keeps every third sample.
void readHgt(const Source& s, std::vector<std::int16_t>& out, OutOfRange& beyond) {
    std::string bytes;
    if (s.member.empty()) {
        std::ifstream f(s.file, std::ios::binary);
        bytes.resize(static_cast<std::size_t>(2) * s.side * s.side);
        if (!f.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            throw Error("Файл " + inQuotes(s.label) + " не читается.");
    } else {
        const ZipArchive z = ZipArchive::open(s.file);
        std::int64_t found = -1;
        for (std::int64_t i = 0; i < z.count() && found < 0; ++i)
            if (z.name(i) == s.member) found = i;
        if (found < 0) throw Error("В архиве " + inQuotes(s.file.string()) + " нет " + inQuotes(s.member) + ".");
        bytes = z.read(found, kHgt1Bytes);
        if (bytes.size() != static_cast<std::size_t>(2) * s.side * s.side)
            throw Error("Файл " + inQuotes(s.label) + " изменился во время чтения.");
    }
    const int step = s.side == 3601 ? 3 : 1;
    out.resize(kSamples);
    for (int k = 0; k < kSide; ++k) {
        const std::size_t row = static_cast<std::size_t>(k) * step * s.side;
        for (int c = 0; c < kSide; ++c) {
            const std::size_t o = 2 * (row + static_cast<std::size_t>(c) * step);
            const auto h = static_cast<std::int16_t>(
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[o]) << 8 | static_cast<std::uint8_t>(bytes[o + 1])));
            out[static_cast<std::size_t>(k) * kSide + c] = h;
            if (h != kVoid) beyond.add(h);
        }
    }
}

// Heights of a georeferenced raster at the tile's 1201 x 1201 nodes. A node
// on a pixel centre (within 1e-6 of a pixel) takes that pixel; any other node
// is interpolated bilinearly between the four pixel centres around it, the
// voids left out while the valid pixels hold at least half the weight (a void
// otherwise). No kernel wider than those four pixels is used, so a source
// finer than 3" is sampled, never smoothed. Nodes between the outermost pixel
// centres and the raster's edge take the edge pixels; nodes outside the raster
// are voids. Source nodata, NaN and -32768 (the void of SRTM-family data,
// also in a raster that declares no nodata) are voids.
// `edge` marks the nodes taken from the edge pixels outwards.
// Heights are in metres (the declared unit converted); those beyond
// kMinHeightM…kMaxHeightM are counted in `beyond` and left void.
void sampleTile(const Source& s, int lat, int lon, std::vector<std::int16_t>& out, std::vector<std::uint8_t>* edge,
                OutOfRange& beyond, GdalMessages& gdal) {
    const Raster& r = *s.raster;
    GDALRasterBandH band = GDALGetRasterBand(r.ds(), 1);
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    int hasScale = 0, hasOffset = 0;
    double scale = GDALGetRasterScale(band, &hasScale), offset = GDALGetRasterOffset(band, &hasOffset);
    if (!hasScale) scale = 1;
    if (!hasOffset) offset = 0;
    auto isVoid = [&](double v) { return std::isnan(v) || v == double{kVoid} || (hasNoData && v == noData); };

    out.assign(kSamples, kVoid);
    edge->assign(kSamples, 0);
    constexpr int kBand = 64;  // node rows per source window
    constexpr double kOnCentre = 1e-6;
    constexpr double kTol = 1e-6;
    std::vector<double> xs, ys, buf;
    std::vector<int> ok;
    for (int k0 = 0; k0 < kSide; k0 += kBand) {
        const int k1 = std::min(kSide, k0 + kBand);
        const std::size_t n = static_cast<std::size_t>(k1 - k0) * kSide;
        xs.resize(n);
        ys.resize(n);
        ok.assign(n, 1);
        for (int k = k0; k < k1; ++k)
            for (int c = 0; c < kSide; ++c) {
                const std::size_t i = static_cast<std::size_t>(k - k0) * kSide + c;
                xs[i] = lon + double(c) / kGridStepsPerDegree;
                ys[i] = lat + 1 - double(k) / kGridStepsPerDegree;
            }
        if (r.lonLatGrid) {
            for (std::size_t i = 0; i < n; ++i) {
                xs[i] = (xs[i] - r.gt[0]) / r.gt[1];
                ys[i] = (ys[i] - r.gt[3]) / r.gt[5];
            }
        } else {
            r.transform(false, static_cast<int>(n), xs.data(), ys.data(), ok.data());
        }
        // Source window of the band: the pixels around every node inside the raster.
        int wx0 = r.width, wx1 = -1, wy0 = r.height, wy1 = -1;
        for (std::size_t i = 0; i < n; ++i) {
            if (!ok[i] || !(xs[i] >= -kTol && xs[i] <= r.width + kTol && ys[i] >= -kTol && ys[i] <= r.height + kTol)) {
                ok[i] = 0;
                continue;
            }
            const double fx = xs[i] - 0.5, fy = ys[i] - 0.5;
            xs[i] = std::clamp(fx, 0.0, r.width - 1.0);
            ys[i] = std::clamp(fy, 0.0, r.height - 1.0);
            if (std::fabs(xs[i] - fx) > kOnCentre || std::fabs(ys[i] - fy) > kOnCentre)
                (*edge)[static_cast<std::size_t>(k0) * kSide + i] = 1;
            const int x0 = static_cast<int>(std::floor(xs[i])), y0 = static_cast<int>(std::floor(ys[i]));
            wx0 = std::min(wx0, x0);
            wy0 = std::min(wy0, y0);
            wx1 = std::max(wx1, std::min(x0 + 1, r.width - 1));
            wy1 = std::max(wy1, std::min(y0 + 1, r.height - 1));
        }
        if (wx1 < wx0 || wy1 < wy0) continue;
        const int ww = wx1 - wx0 + 1, wh = wy1 - wy0 + 1;
        buf.resize(static_cast<std::size_t>(ww) * wh);
        gdal.clear();
        if (GDALRasterIO(band, GF_Read, wx0, wy0, ww, wh, buf.data(), ww, wh, GDT_Float64, 0, 0) != CE_None)
            throw Error("Файл " + inQuotes(s.label) + " не читается (повреждён или обрезан?): " + gdal.reason() + ".");
        auto pixel = [&](int x, int y) { return buf[static_cast<std::size_t>(y - wy0) * ww + (x - wx0)]; };
        for (std::size_t i = 0; i < n; ++i) {
            if (!ok[i]) continue;
            double v;
            const double rx = std::nearbyint(xs[i]), ry = std::nearbyint(ys[i]);
            if (std::fabs(xs[i] - rx) <= kOnCentre && std::fabs(ys[i] - ry) <= kOnCentre) {
                v = pixel(static_cast<int>(rx), static_cast<int>(ry));
                if (isVoid(v)) continue;
            } else {
                const int x0 = static_cast<int>(std::floor(xs[i])), y0 = static_cast<int>(std::floor(ys[i]));
                const int x1 = std::min(x0 + 1, r.width - 1), y1 = std::min(y0 + 1, r.height - 1);
                const double wx = xs[i] - x0, wy = ys[i] - y0;
                const double w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
                const double p[4] = {pixel(x0, y0), pixel(x1, y0), pixel(x0, y1), pixel(x1, y1)};
                double sum = 0, wsum = 0;
                for (int j = 0; j < 4; ++j) {
                    if (w[j] == 0 || isVoid(p[j])) continue;
                    sum += w[j] * p[j];
                    wsum += w[j];
                }
                if (wsum < 0.5) continue;
                v = sum / wsum;
            }
            const double h = (v * scale + offset) * s.metresPerUnit;
            if (!std::isfinite(h)) continue;
            // Halves to even; the bounds hold for the whole metres written.
            const double m = std::nearbyint(h);
            if (m < kMinHeightM || m > kMaxHeightM) {
                beyond.add(h);
                continue;
            }
            out[static_cast<std::size_t>(k0) * kSide + i] = static_cast<std::int16_t>(m);
        }
    }
}

}  // namespace

std::vector<TileWritten> importTerrain(const std::vector<fs::path>& inputs, const fs::path& geoData,
                                       const WriteFileFn& write, const ImportOptions& options) {
    if (inputs.empty()) throw Error("Не заданы входные файлы рельефа.");
    initGdal();
    GdalMessages gdal;
    std::vector<Source> sources = openInputs(inputs, options.notes);
    OutputFolder dir(geoData, "SRTM3");

    // Every tile an input covers, south to north and west to east, with every
    // input whose pixel centres reach it (in input order): a raster whose
    // outermost centres lie on a tile's edge gives that tile its edge exactly.
    std::map<std::pair<int, int>, std::vector<const Source*>> tiles;
    for (const Source& s : sources)
        for (int lat = s.covers.latMin; lat <= s.covers.latMax; ++lat)
            for (int lon = s.covers.lonMin; lon <= s.covers.lonMax; ++lon)
                if (!options.only || options.only->contains(lat, lon)) tiles[{lat, lon}];
    for (auto& [corner, srcs] : tiles)
        for (const Source& s : sources)
            if (s.touches.contains(corner.first, corner.second)) srcs.push_back(&s);

    std::vector<TileWritten> written;
    std::vector<std::int16_t> tile(kSamples), part;
    std::vector<std::uint8_t> partEdge(kSamples);
    std::string be(2 * kSamples, '\0');
    std::size_t done = 0;
    for (const auto& [corner, srcs] : tiles) {
        const std::string name = tileName(corner.first, corner.second);
        const std::vector<std::uint8_t> old = existingTile(geoData, true, name, nullptr);
        for (std::size_t i = 0; i < kSamples; ++i)
            tile[i] = old.empty() ? kVoid : static_cast<std::int16_t>(static_cast<std::uint16_t>(old[2 * i] << 8 | old[2 * i + 1]));
        bool any = false;
        std::string refusal;
        // A value carried out from a raster's edge pixels only fills a void:
        // it never replaces a height (so tiles of a 1" DEM without their east
        // column and south row meet exactly, in any order).
        for (const Source* s : srcs) {
            OutOfRange beyond;
            if (s->raster)
                sampleTile(*s, corner.first, corner.second, part, &partEdge, beyond, gdal);
            else {
                readHgt(*s, part, beyond);
                std::fill(partEdge.begin(), partEdge.end(), 0);
            }
            if (beyond.count) {
                // A height out of range is a wrong unit or a broken raster:
                // the tile is not written rather than written clamped.
                refusal = "Файл " + inQuotes(s->label) + ": тайл " + name + " не записан: высота вне " +
                          formatGeneral(kMinHeightM) + "…" + formatGeneral(kMaxHeightM) +
                          " м (узлов: " + std::to_string(beyond.count) + ", крайняя " +
                          formatGeneral(std::round(beyond.extreme * 100) / 100) + " м)" +
                          (s->raster && !s->unitDeclared ? "; единица высот не указана, взяты метры" : "") + ".";
                break;
            }
            for (std::size_t i = 0; i < kSamples; ++i) {
                if (part[i] == kVoid || (partEdge[i] && tile[i] != kVoid)) continue;
                tile[i] = part[i];
                any = true;
            }
        }
        std::size_t valid = 0;
        for (std::size_t i = 0; i < kSamples; ++i) valid += tile[i] != kVoid;
        if (!refusal.empty()) {
            if (!options.refused) throw Error(refusal);
            options.refused->push_back(refusal);
        } else if (any && valid * 100 < kSamples * kMinValidPct) {
            // A tile the inputs barely touch would read as made-up terrain (the
            // loader fills voids from the previous sample): it is not written.
            if (options.skipped) options.skipped->push_back(name);
        } else if (any) {
            TileWritten w{name, kSamples - valid, 0, kSamples, {}};
            if (w.voids) {
                std::vector<bool> isVoid(kSamples);
                for (std::size_t i = 0; i < kSamples; ++i) isVoid[i] = tile[i] == kVoid;
                w.voidLines = voidLinesText(isVoid, kSide);
            }
            for (std::size_t i = 0; i < kSamples; ++i) {
                const auto u = static_cast<std::uint16_t>(tile[i]);
                be[2 * i] = static_cast<char>(u >> 8);
                be[2 * i + 1] = static_cast<char>(u & 0xFF);
            }
            write(dir.get() / (name + ".hgt.zip"), zipOneMember(name + ".hgt", be));
            written.push_back(w);
        }
        if (options.progress && !options.progress(++done, tiles.size())) throw Error("Импорт рельефа прерван.");
    }
    return written;
}

}  // namespace lks
