// Pieces shared by the GeoData import commands: ZIP reading, raster inputs
// through GDAL, folders and tile files.
#pragma once
#include <cpl_error.h>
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

// The output folder geoData/<sub>, made (prepareFolder) only when the first
// file is about to be written: an import that fails before leaves no folder.
class OutputFolder {
public:
    OutputFolder(fs::path geoData, std::string sub) : geoData_(std::move(geoData)), sub_(std::move(sub)) {}
    const fs::path& get();

private:
    fs::path geoData_;
    std::string sub_;
    fs::path dir_;
};

// GDAL's own messages, held back while this lives (GDAL would print them on
// stderr as "ERROR 1: ..."): the first error is kept for LKS's one-line
// message. Handlers nest per thread; make one in the scope that calls GDAL.
class GdalMessages {
public:
    GdalMessages();
    ~GdalMessages();
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;
    void clear() { first_.clear(); }
    // The first error since clear(), else GDAL's last message, on one line.
    std::string reason() const;

private:
    static void CPL_STDCALL handler(CPLErr level, CPLErrorNum number, const char* message);
    std::string first_;
};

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
    int bands = 0;
    // Longitudes of the raster's own grid beyond ±180° (a 0–360° raster
    // wholly east of 180°): added to them to give −180…180°. The footprint
    // and gt already include it; transform() applies it.
    double lonShift = 0;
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
