// Files of a coverage raster: a Float32 GeoTIFF (EPSG:4326, DEFLATE) through
// GDAL, and a KMZ for Google Earth (KML ground overlay with a PNG of the
// margin in a colour ramp and a legend) zipped with libzip. Written
// atomically: a failed write leaves the previous file as it was.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/coverage.hpp"
#include "link/initial_data.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

using MetadataList = std::vector<std::pair<std::string, std::string>>;

// The station and the parameters of a coverage raster as name/value pairs
// (GeoTIFF metadata items and the KML description).
MetadataList coverageMetadata(const CoverageRaster& raster, const InitialData& id);
// The same with the tiles the grid's loading did not find, when there are
// any: LKS_MISSING_TILES (terrain taken as sea level) and
// LKS_MISSING_LANDCOVER_TILES (land cover taken as water), each a list of
// tile names separated by commas.
MetadataList coverageMetadata(const CoverageRaster& raster, const InitialData& id, const HeightGrid& grid);

// Colour of a margin in the overlay: transparent at or below 0 dB and for
// nodata, red through yellow and green to blue at kRampTopDb and above.
constexpr double kRampTopDb = 40;
std::array<std::uint8_t, 4> marginColour(float marginDb);

// The bytes of the GeoTIFF: one Float32 band "margin_dB" in dB, nodata
// kCoverageNoData, EPSG:4326, north-up, pixel-is-area, DEFLATE.
std::string coverageGeoTiff(const CoverageRaster& raster, const MetadataList& metadata);
void writeCoverageGeoTiff(const std::filesystem::path& path, const CoverageRaster& raster,
                          const MetadataList& metadata);

// The RGBA PNG of the margins in the colour ramp (GDAL PNG driver).
std::string coveragePng(const CoverageRaster& raster);
// The legend: the colour ramp with its dB marks.
std::string coverageLegendPng();
// doc.kml: ground overlay "margin.png", screen overlay "legend.png", the
// station; the overlay's description holds the warnings of the run (one
// paragraph each) and the metadata.
std::string coverageKml(const CoverageRaster& raster, const InitialData& id, const MetadataList& metadata,
                        const std::vector<std::string>& warnings = {});
// The KMZ: doc.kml, margin.png and legend.png, each dated 1980-01-01 00:00
// (the earliest ZIP date), so that equal rasters give equal bytes.
std::string coverageKmz(const CoverageRaster& raster, const InitialData& id, const MetadataList& metadata,
                        const std::vector<std::string>& warnings = {});
void writeCoverageKmz(const std::filesystem::path& path, const CoverageRaster& raster, const InitialData& id,
                      const MetadataList& metadata, const std::vector<std::string>& warnings = {});
// The GeoTIFF and, when asked for, the KMZ of one run, committed together:
// on any failure neither old file changes.
void writeCoverageFiles(const std::filesystem::path& geoTiff, const std::optional<std::filesystem::path>& kmz,
                        const CoverageRaster& raster, const InitialData& id, const MetadataList& metadata,
                        const std::vector<std::string>& warnings = {});

}  // namespace lks
