// Pieces shared by the GeoData import commands: ZIP reading, raster inputs
// through GDAL, folders and tile files.
#pragma once
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "terrain/geodata.hpp"

typedef void* GDALDatasetH;

namespace lks::geodata {

namespace fs = std::filesystem;

std::string inQuotes(const std::string& s);
std::string lower(std::string s);
bool endsWithNoCase(const std::string& s, const std::string& suffix);

// Creates geoData/<sub> and makes sure a file can be created there; throws
// lks::Error otherwise (before any work is done).
fs::path prepareFolder(const fs::path& geoData, const std::string& sub);

// An open ZIP archive, from a file or from bytes in memory.
class ZipArchive {
public:
    static ZipArchive open(const fs::path& file);
    static ZipArchive fromBytes(std::string bytes, const std::string& label);

    const std::string& label() const { return label_; }
    std::int64_t count() const;
    std::string name(std::int64_t index) const;
    std::uint64_t size(std::int64_t index) const;
    // The whole member; throws when it is larger than `limit` or unreadable.
    std::string read(std::int64_t index, std::uint64_t limit) const;

private:
    struct Closer {
        void operator()(zip_t* z) const { zip_discard(z); }
    };
    std::unique_ptr<zip_t, Closer> za_;
    std::shared_ptr<std::string> bytes_;  // the memory a fromBytes archive reads
    std::string label_;
};

// Samples of one tile in file order (row 0 northern edge).
std::vector<std::uint8_t> existingTile(const fs::path& geoData, bool terrain, const std::string& tile, int* n);

// A georeferenced raster opened through GDAL, with its footprint in degrees.
class Raster {
public:
    explicit Raster(const std::string& path);  // throws lks::Error
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    GDALDatasetH ds() const { return ds_; }
    const std::string& path() const { return path_; }
    double west = 0, east = 0, south = 0, north = 0;  // footprint, degrees
    int width = 0, height = 0;
    // True when pixel → lon/lat is the geotransform itself (a north-up raster
    // in WGS 84 degrees): lon = gt[0] + x·gt[1], lat = gt[3] + y·gt[5].
    bool lonLatGrid = false;
    double gt[6] = {0, 1, 0, 0, 0, 1};

    // Tiles whose inside the footprint reaches by more than `marginDeg`.
    TileRange tiles(double marginDeg) const;
    // Source pixel ↔ longitude/latitude (degrees), through GDAL's transformer.
    // Arrays of n points; `ok` per point. forward: pixel → lon/lat.
    void transform(bool forward, int n, double* x, double* y, int* ok) const;

private:
    GDALDatasetH ds_ = nullptr;
    std::string path_;
    void* exact_ = nullptr;   // GenImgProj transformer (georeferenced lon/lat)
    void* approx_ = nullptr;  // its linear approximation along rows
};

void initGdal();

}  // namespace lks::geodata
