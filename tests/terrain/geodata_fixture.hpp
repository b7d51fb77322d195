// Synthetic inputs for the GeoData import tests: GeoTIFFs written with GDAL,
// ITU grids and plain files.
#pragma once
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::testgeo {

namespace fs = std::filesystem;

// A one-band GeoTIFF: pixel (col, row) gets value(col, row); gt is GDAL's
// geotransform; epsg 0 writes no coordinate system.
inline void writeGeoTiff(const fs::path& path, int w, int h, const double gt[6], int epsg, GDALDataType type,
                         const std::function<double(int col, int row)>& value,
                         std::optional<double> noData = std::nullopt, bool withGeoTransform = true) {
    // Drivers must be registered before GTiff can be looked up by name; repeating the call in each
    // helper is harmless.
    GDALAllRegister();
    // GDALCreate does not make missing folders.
    fs::create_directories(path.parent_path());
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), w, h, 1, type, nullptr);
    if (!ds) throw std::runtime_error("GDALCreate failed: " + path.string());
    // The cast only satisfies GDAL's C signature; the six numbers are read, not changed.
    if (withGeoTransform) GDALSetGeoTransform(ds, const_cast<double*>(gt));
    if (epsg) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, epsg);
        char* wkt = nullptr;
        OSRExportToWkt(srs, &wkt);
        GDALSetProjection(ds, wkt);
        // The WKT string is allocated by GDAL and has to be released with CPLFree, not free or
        // delete.
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    if (noData) GDALSetRasterNoDataValue(b, *noData);
    // One row of doubles whatever the band type: GDAL converts on writing, so for integer bands
    // fractions are rounded and values out of range clamped.
    std::vector<double> row(static_cast<std::size_t>(w));
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) row[c] = value(c, r);
        if (GDALRasterIO(b, GF_Write, 0, r, w, 1, row.data(), w, 1, GDT_Float64, 0, 0) != CE_None)
            throw std::runtime_error("GDALRasterIO failed");
    }
    // Closing flushes the blocks still cached; before this the file may be incomplete for a
    // reader.
    GDALClose(ds);
}

// A GeoTIFF in EPSG:4326 of `bands` bands: pixel (col, row) of band b (1…)
// gets value(b, col, row).
inline void writeBands(const fs::path& path, int w, int h, const double gt[6], int bands, GDALDataType type,
                       const std::function<double(int band, int col, int row)>& value) {
    GDALAllRegister();
    fs::create_directories(path.parent_path());
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), w, h, bands, type, nullptr);
    if (!ds) throw std::runtime_error("GDALCreate failed: " + path.string());
    GDALSetGeoTransform(ds, const_cast<double*>(gt));
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 4326);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    std::vector<double> row(static_cast<std::size_t>(w));
    // GDAL counts bands from 1, and value() gets the same number: with 100 * b, band 1 holds 100
    // and band 3 holds 300.
    for (int b = 1; b <= bands; ++b)
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) row[c] = value(b, c, r);
            if (GDALRasterIO(GDALGetRasterBand(ds, b), GF_Write, 0, r, w, 1, row.data(), w, 1, GDT_Float64, 0, 0) != CE_None)
                throw std::runtime_error("GDALRasterIO failed");
        }
    GDALClose(ds);
}

// Easting/northing of a position in a UTM zone (north), and back.
inline void utmFromLonLat(int epsg, double lon, double lat, double& e, double& n, bool inverse = false) {
    // With inverse set, e and n are input as well as output: they bring easting and northing in
    // and return longitude and latitude, while the lon and lat arguments are ignored.
    OGRSpatialReferenceH ll = OSRNewSpatialReference(nullptr), utm = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(ll, 4326);
    OSRImportFromEPSG(utm, epsg);
    // EPSG:4326 itself puts latitude first, and GDAL 3 follows that; this keeps x as longitude.
    // Without it 38.5 E 55.5 N would be taken as 38.5 N 55.5 E.
    OSRSetAxisMappingStrategy(ll, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH t = inverse ? OCTNewCoordinateTransformation(utm, ll) : OCTNewCoordinateTransformation(ll, utm);
    // OCTTransform overwrites its arguments, so it works on copies.
    double x = inverse ? e : lon, y = inverse ? n : lat;
    OCTTransform(t, 1, &x, &y, nullptr);
    OCTDestroyCoordinateTransformation(t);
    OSRDestroySpatialReference(ll);
    OSRDestroySpatialReference(utm);
    e = x;
    n = y;
}

// A grid of (180/Δ + 1) x (360/Δ + 1) numbers: value(row, col).
inline std::string ituGrid(double spacingDeg, const std::function<double(int, int)>& value) {
    // Both ends are nodes, hence the + 1: a spacing of 1.5 gives 121 rows and 241 columns, 1.125
    // gives 161 and 321. Rounding keeps a quotient just below a whole number from losing a row.
    const int rows = static_cast<int>(std::lround(180 / spacingDeg)) + 1;
    const int cols = static_cast<int>(std::lround(360 / spacingDeg)) + 1;
    // Default stream precision is six significant digits: 2304.01 survives, 2304.017 is written as
    // 2304.02. Expected values in tests have to fit that.
    std::ostringstream s;
    for (int r = 0; r < rows; ++r) {
        // Tabs stand only between numbers; the last one in a row is followed by CRLF.
        for (int c = 0; c < cols; ++c) s << value(r, c) << (c + 1 < cols ? "\t" : "\r\n");
    }
    return s.str();
}

// Creates the parent folders and replaces an existing file. Binary mode and the explicit length
// keep CRLF and zero bytes as given, so it serves for archives and cut GeoTIFFs as well as text.
inline void writeText(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Returns the bytes unchanged; a file that cannot be opened gives an empty string, the same as an
// empty file.
inline std::string readText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace lks::testgeo
