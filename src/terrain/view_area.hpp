// Web-mercator geometry of the 512 x 512 map view (256-pixel tiles).
// The map widget and the core use these same functions for every
// pixel/position conversion.
#pragma once
#include <cstdint>
#include <string>

#include "terrain/height_grid.hpp"

namespace lks {

constexpr int kViewPixels = 512;
// Zoom levels of the map.
constexpr int kMinMapZoom = 1;
constexpr int kMaxMapZoom = 19;
// A stored zoom (a file keeps any integer) brought within the map's levels,
// as the map view takes it.
int clampMapZoom(std::int64_t zoom);
// One line for a stored zoom outside the levels, naming the level taken;
// empty within them.
std::string mapZoomWarning(std::int64_t zoom);

// Latitude of the top and bottom edges of the web-mercator world.
constexpr double kMercatorMaxLatDeg = 85.05112877980659;

struct WorldPixel {
    double x = 0;
    double y = 0;
};

// World width in pixels at an integer zoom: 256 * 2^zoom.
double worldPixels(int zoom);
// Position → world pixel at a zoom; x = (lon + 180) / 360 * W,
// y = (1 - ln(tan φ + sec φ) / π) / 2 * W. Latitudes beyond the mercator
// limit are taken at the limit (y stays within 0 .. W).
WorldPixel toWorldPixel(int zoom, double latDeg, double lonDeg);
// World pixel → position (inverse of the above). Not wrapped: x beyond the
// world gives longitudes beyond ±180, y above or below it latitudes beyond
// the mercator limit (still short of the poles).
void fromWorldPixel(int zoom, const WorldPixel& p, double& latDeg, double& lonDeg);

// Longitude brought into [-180, 180).
double wrapLongitude(double lonDeg);

// Visible area of the 512 x 512 view centred on (lat, lon) at a zoom: the
// positions of its top-left pixel (cx - 256, cy - 256) and of its
// bottom-right corner (cx + 256, cy + 256). The centre latitude is held
// within the mercator limit; the longitudes of the edges are wrapped into
// -180 .. 180, so a view across the 180th meridian has visibleWest east of
// visibleEast; a view as wide as the world or wider gives -180 and 180.
VisibleArea visibleArea(int zoom, double centerLatDeg, double centerLonDeg);

// Great-circle distance, km, on the sphere of the map's projection (the
// WGS 84 equatorial radius): what the window's cursor read-outs measure.
double mapDistanceKm(double lat1Deg, double lon1Deg, double lat2Deg, double lon2Deg);

// The position of pixel (x, y) of the height map drawn over `area`: the
// kViewPixels-square picture is linear in degrees, as the loaded grid is
// (y = 0 at visibleNorth, y = kViewPixels at visibleSouth).
GeoPosition heightMapPosition(const VisibleArea& area, double x, double y);

}  // namespace lks
