// The link and its coverage zones as one GeoJSON FeatureCollection (RFC 7946:
// WGS 84, longitude before latitude) for GIS programs and web maps.
#pragma once
#include <filesystem>
#include <string>

#include "link/analysis.hpp"
#include "link/initial_data.hpp"
#include "link/zones.hpp"

namespace lks {

struct GeoJsonExport {
    const InitialData* id = nullptr;       // stations 1 and 2
    const LinkResults* results = nullptr;  // optional: path length and azimuths on the line
    const ZoneGrid* zones = nullptr;       // optional
    bool zone1 = false;                    // station 1's zone was computed
    bool zone2 = false;
};

// Features, in order: station 1 and station 2 (Point; "station", "name",
// "antHeightM", "freqGHz"), the path (LineString from station 1 to
// station 2; "kind": "path", with "lengthKm" and the azimuths when results
// are given), then every covered node (margin > 0) of the computed zones
// (Point; "station", "marginDb"), station 1's zone first.
std::string linkGeoJson(const GeoJsonExport& what);

// Writes linkGeoJson (with a final line end) through a temporary file.
// Throws lks::Error naming the file.
void writeLinkGeoJson(const std::filesystem::path& path, const GeoJsonExport& what);

}  // namespace lks
