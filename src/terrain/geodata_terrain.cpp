// Terrain tiles from SRTM .hgt files and from DEM rasters in any projection.
#include <gdal.h>
#include <gdal_alg.h>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "common/error.hpp"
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

struct Source {
    std::string label;
    TileRange covers;
    // An SRTM tile: a file, or a member of a ZIP archive.
    fs::path file;
    std::string member;
    int side = 0;  // 1201 or 3601
    std::unique_ptr<Raster> raster;
};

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
    return s;
}

bool isRasterName(const std::string& name) {
    return endsWithNoCase(name, ".tif") || endsWithNoCase(name, ".tiff") || endsWithNoCase(name, ".vrt");
}

std::vector<Source> openInputs(const std::vector<fs::path>& inputs) {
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
                    Source s;
                    s.raster = std::make_unique<Raster>("/vsizip/" + fs::absolute(in).string() + "/" + m);
                    s.label = in.string() + ":" + m;
                    s.covers = s.raster->tiles(1.0 / kGridStepsPerDegree);
                    out.push_back(std::move(s));
                }
            }
            if (out.size() == before) throw Error("В архиве " + inQuotes(in.string()) + " нет тайлов .hgt и растров GeoTIFF.");
        } else {
            Source s;
            s.raster = std::make_unique<Raster>(in.string());
            s.label = in.string();
            // A raster reaching less than one sample into a tile leaves that tile alone.
            s.covers = s.raster->tiles(1.0 / kGridStepsPerDegree);
            out.push_back(std::move(s));
        }
    }
    return out;
}

// Heights of an SRTM tile on the 3" grid: a 1" tile keeps every third sample.
void readHgt(const Source& s, std::vector<std::int16_t>& out) {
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
            out[static_cast<std::size_t>(k) * kSide + c] = static_cast<std::int16_t>(
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[o]) << 8 | static_cast<std::uint8_t>(bytes[o + 1])));
        }
    }
}

std::string wgs84Wkt() {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 4326);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    std::string s = wkt ? wkt : "";
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return s;
}

// The warper leaves the samples between the outermost pixel centres and the
// raster's edge (a raster exactly over a tile: its east and south edges)
// empty. Next to warped samples, those inside the raster's closed extent are
// interpolated here, the edge pixels repeated outwards.
void edgeSamples(const Source& s, int lat, int lon, std::vector<float>& v) {
    const Raster& r = *s.raster;
    std::vector<std::size_t> idx;
    auto valid = [&](int k, int c) {
        return k >= 0 && k < kSide && c >= 0 && c < kSide && !std::isnan(v[static_cast<std::size_t>(k) * kSide + c]);
    };
    for (int k = 0; k < kSide; ++k)
        for (int c = 0; c < kSide; ++c) {
            if (valid(k, c)) continue;
            bool near = false;
            for (int dk = -1; dk <= 1 && !near; ++dk)
                for (int dc = -1; dc <= 1 && !near; ++dc) near = valid(k + dk, c + dc);
            if (near) idx.push_back(static_cast<std::size_t>(k) * kSide + c);
        }
    if (idx.empty()) return;
    std::vector<double> xs(idx.size()), ys(idx.size());
    std::vector<int> ok(idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) {
        xs[i] = lon + double(idx[i] % kSide) / kGridStepsPerDegree;
        ys[i] = lat + 1 - double(idx[i] / kSide) / kGridStepsPerDegree;
    }
    r.transform(false, static_cast<int>(idx.size()), xs.data(), ys.data(), ok.data());
    GDALRasterBandH band = GDALGetRasterBand(r.ds(), 1);
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    constexpr double tol = 1e-6;
    for (std::size_t i = 0; i < idx.size(); ++i) {
        if (!ok[i] || !(xs[i] >= -tol && xs[i] <= r.width + tol && ys[i] >= -tol && ys[i] <= r.height + tol)) continue;
        const double fx = std::clamp(xs[i] - 0.5, 0.0, r.width - 1.0), fy = std::clamp(ys[i] - 0.5, 0.0, r.height - 1.0);
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const int x1 = std::min(x0 + 1, r.width - 1), y1 = std::min(y0 + 1, r.height - 1);
        double px[4];
        if (GDALRasterIO(band, GF_Read, x0, y0, x1 - x0 + 1, y1 - y0 + 1, px, 2, 2, GDT_Float64, 0, 0) != CE_None) continue;
        // px holds the window resampled to 2 x 2: for a 1-pixel side both entries are that pixel.
        const double wx = fx - x0, wy = fy - y0;
        const double w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
        double sum = 0, wsum = 0;
        for (int j = 0; j < 4; ++j) {
            if ((hasNoData && px[j] == noData) || std::isnan(px[j]) || w[j] == 0) continue;
            sum += w[j] * px[j];
            wsum += w[j];
        }
        if (wsum > 0) v[idx[i]] = static_cast<float>(sum / wsum);
    }
}

// The raster warped bilinearly onto the tile's 1201 x 1201 samples (the MEM
// grid's pixel centres are the sample points); no data → void.
void warpTile(const Source& s, int lat, int lon, std::vector<std::int16_t>& out) {
    static const std::string wkt = wgs84Wkt();
    GDALDatasetH dst = GDALCreate(GDALGetDriverByName("MEM"), "", kSide, kSide, 1, GDT_Float32, nullptr);
    if (!dst) throw Error("GDAL: не создаётся растр в памяти.");
    double gt[6] = {lon - 0.5 / kGridStepsPerDegree, 1.0 / kGridStepsPerDegree, 0,
                    lat + 1 + 0.5 / kGridStepsPerDegree, 0, -1.0 / kGridStepsPerDegree};
    GDALSetGeoTransform(dst, gt);
    GDALSetProjection(dst, wkt.c_str());
    GDALRasterBandH dstBand = GDALGetRasterBand(dst, 1);
    GDALSetRasterNoDataValue(dstBand, kVoid);

    GDALRasterBandH srcBand = GDALGetRasterBand(s.raster->ds(), 1);
    void* exact = GDALCreateGenImgProjTransformer2(s.raster->ds(), dst, nullptr);
    if (!exact) {
        GDALClose(dst);
        throw Error("Файл " + inQuotes(s.label) + ": не преобразуется в сетку тайла.");
    }
    void* approx = GDALCreateApproxTransformer(GDALGenImgProjTransform, exact, 0.125);

    GDALWarpOptions* wo = GDALCreateWarpOptions();
    wo->hSrcDS = s.raster->ds();
    wo->hDstDS = dst;
    wo->nBandCount = 1;
    wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    wo->panSrcBands[0] = wo->panDstBands[0] = 1;
    wo->eResampleAlg = GRA_Bilinear;
    wo->eWorkingDataType = GDT_Float32;
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(srcBand, &hasNoData);
    if (hasNoData) {
        wo->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        wo->padfSrcNoDataReal[0] = noData;
    }
    wo->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    wo->padfDstNoDataReal[0] = kVoid;
    wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "NO_DATA");
    wo->pfnTransformer = GDALApproxTransform;
    wo->pTransformerArg = approx;

    GDALWarpOperationH op = GDALCreateWarpOperation(wo);
    CPLErr err = op ? GDALChunkAndWarpImage(op, 0, 0, kSide, kSide) : CE_Failure;
    std::vector<float> v(kSamples);
    if (err == CE_None)
        err = GDALRasterIO(dstBand, GF_Read, 0, 0, kSide, kSide, v.data(), kSide, kSide, GDT_Float32, 0, 0);
    const std::string gdalMsg = CPLGetLastErrorMsg();
    if (op) GDALDestroyWarpOperation(op);
    GDALDestroyWarpOptions(wo);
    GDALDestroyApproxTransformer(approx);
    GDALDestroyGenImgProjTransformer(exact);
    GDALClose(dst);
    if (err != CE_None) throw Error("Файл " + inQuotes(s.label) + " не читается: " + gdalMsg);

    int hasScale = 0, hasOffset = 0;
    double scale = GDALGetRasterScale(srcBand, &hasScale), offset = GDALGetRasterOffset(srcBand, &hasOffset);
    if (!hasScale) scale = 1;
    if (!hasOffset) offset = 0;
    for (float& x : v)
        if (x == kVoid) x = NAN;
    edgeSamples(s, lat, lon, v);
    out.resize(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
        const double h = v[i] * scale + offset;
        out[i] = std::isfinite(h) ? static_cast<std::int16_t>(std::clamp(std::lround(h), -32767L, 32767L)) : kVoid;
    }
}

}  // namespace

std::vector<TileWritten> importTerrain(const std::vector<fs::path>& inputs, const fs::path& geoData,
                                       const WriteFileFn& write, const ImportOptions& options) {
    if (inputs.empty()) throw Error("Не заданы входные файлы рельефа.");
    initGdal();
    std::vector<Source> sources = openInputs(inputs);
    const fs::path dir = prepareFolder(geoData, "SRTM3");

    // Every tile an input covers, south to north and west to east.
    std::map<std::pair<int, int>, std::vector<const Source*>> tiles;
    for (const Source& s : sources)
        for (int lat = s.covers.latMin; lat <= s.covers.latMax; ++lat)
            for (int lon = s.covers.lonMin; lon <= s.covers.lonMax; ++lon)
                if (!options.only || options.only->contains(lat, lon)) tiles[{lat, lon}].push_back(&s);

    std::vector<TileWritten> written;
    std::vector<std::int16_t> tile(kSamples), part;
    std::string be(2 * kSamples, '\0');
    std::size_t done = 0;
    for (const auto& [corner, srcs] : tiles) {
        const std::string name = tileName(corner.first, corner.second);
        const std::vector<std::uint8_t> old = existingTile(geoData, true, name, nullptr);
        for (std::size_t i = 0; i < kSamples; ++i)
            tile[i] = old.empty() ? kVoid : static_cast<std::int16_t>(static_cast<std::uint16_t>(old[2 * i] << 8 | old[2 * i + 1]));
        bool any = false;
        for (const Source* s : srcs) {
            if (s->raster)
                warpTile(*s, corner.first, corner.second, part);
            else
                readHgt(*s, part);
            for (std::size_t i = 0; i < kSamples; ++i) {
                if (part[i] == kVoid) continue;
                tile[i] = part[i];
                any = true;
            }
        }
        if (any) {
            TileWritten w{name, 0, 0};
            for (std::size_t i = 0; i < kSamples; ++i) {
                const auto u = static_cast<std::uint16_t>(tile[i]);
                be[2 * i] = static_cast<char>(u >> 8);
                be[2 * i + 1] = static_cast<char>(u & 0xFF);
                if (tile[i] == kVoid) ++w.voids;
            }
            write(dir / (name + ".hgt.zip"), zipOneMember(name + ".hgt", be));
            written.push_back(w);
        }
        if (options.progress && !options.progress(++done, tiles.size())) throw Error("Импорт рельефа прерван.");
    }
    return written;
}

}  // namespace lks
